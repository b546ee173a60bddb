#include "platform/UpDown.h"

#include <QToolButton>

namespace platform {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (auto* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { press(btNext); });
    connect(down_, &QToolButton::clicked, this, [this] { press(btPrev); });
}

void UpDown::press(TUDBtnType button) {
    const int next = button == btNext ? position_ + 1 : position_ - 1;
    if (next < min_ || next > max_) return;
    position_ = next;
    emit clicked(button);
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace platform
