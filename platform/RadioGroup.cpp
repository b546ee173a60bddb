#include "platform/RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace platform {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(0);
    buttons_.setExclusive(false); // so that no item needs to be selected at start
    // The groups have fixed widths; a tighter indicator gap keeps the longest captions whole.
    setStyleSheet(QStringLiteral("QRadioButton { spacing: 3px; }"));
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setFocusPolicy(Qt::ClickFocus);
        buttons_.addButton(b, i);
        layout->addWidget(b);
    }
    connect(&buttons_, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the selected item changes nothing; keep it checked.
        if (id == index_) {
            buttons_.button(id)->setChecked(true);
            return;
        }
        setItemIndex(id);
    });
}

void RadioGroup::setItemIndex(int index) {
    if (index == index_ || index < -1 || index >= count()) return;
    index_ = index;
    for (auto* b : buttons_.buttons()) {
        b->setChecked(buttons_.id(b) == index);
        // The keyboard reaches the group on its selected item only.
        b->setFocusPolicy(buttons_.id(b) == index ? Qt::StrongFocus : Qt::ClickFocus);
    }
    emit clicked();
}

} // namespace platform
