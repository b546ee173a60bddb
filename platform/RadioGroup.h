#pragma once
// A titled group of mutually exclusive items with an item index, like the classic radio
// group: it starts with no item selected, and clicked() fires only when the index changes,
// whether by the user or by setItemIndex.

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace platform {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return index_; }
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.buttons().size()); }
    QAbstractButton* button(int index) const { return buttons_.button(index); }

signals:
    void clicked();

private:
    QButtonGroup buttons_;
    int index_ = -1;
};

} // namespace platform
