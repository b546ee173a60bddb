#pragma once
// A vertical pair of arrow buttons with a position of its own. clicked() fires with the
// direction only when a press changes that position, so at its limits a press does nothing.

#include <QWidget>

class QToolButton;

namespace platform {

// The arrow pressed: btNext raises the position (the upper arrow), btPrev lowers it.
enum TUDBtnType { btNext = 0, btPrev = 1 };

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int position() const { return position_; }
    int min() const { return min_; }
    int max() const { return max_; }
    // Presses one arrow as the user does (used by auto-repeat and by tools).
    void press(TUDBtnType button);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void clicked(platform::TUDBtnType button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
};

} // namespace platform
