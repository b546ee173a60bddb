// TForm1 and the mouse over the map: the cell readout in a tooltip, dragging the view, and
// zooming with the wheel about the pointer. All of it goes through the handlers of the
// controls a user would use.
#include "app/Unit1.h"

#include "mapview/MapArea.h"
#include "platform/Surface.h"

#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

QString TForm1::CellTipAt(QPoint pos) {
    if (!drawnView_ || !ViewState.mapLoaded()) return {};
    const std::optional<std::int64_t> offset = mapview::CellOffsetAt(*drawnView_, pos.x(), pos.y());
    if (!offset) return {};
    // One byte from the file, as a redraw would read it.
    const std::optional<std::uint8_t> byte = mapview::ReadCell(ViewState.MapFileName, *offset);
    if (!byte) return {};
    return QString::fromStdString(mapview::DescribeCell(ViewState, *drawnView_, *offset, *byte));
}

void TForm1::MapMouseMove(QPoint pos, Qt::MouseButtons buttons) {
    if (drag_ && (buttons & Qt::LeftButton)) {
        // The map follows the hand: dragging right brings western cells into view. The scroll
        // bars' handlers keep their redraw rule; the picture follows in any case, once.
        const int zoom = std::max(1, ViewState.Zoom);
        const bool asked = batchRedraws([&] {
            ScrollBar1->setValue(drag_->col - (pos.x() - drag_->start.x()) / zoom);
            ScrollBar2->setValue(drag_->row - (pos.y() - drag_->start.y()) / zoom);
        });
        if (ViewState.mapLoaded() && (asked || !showsCurrentView())) DrawMap();
        return;
    }
    const QString tip = CellTipAt(pos);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(surface_->mapToGlobal(pos), tip, surface_);
}

void TForm1::MapMousePress(QPoint pos, Qt::MouseButton button) {
    const bool inMap = mapview::MapArea(ClientWidth(), ClientHeight()).contains(pos.x(), pos.y());
    if (button != Qt::LeftButton || !inMap) return;
    drag_ = Drag{pos, ScrollBar1->value(), ScrollBar2->value()};
    QToolTip::hideText();
    surface_->setCursor(Qt::ClosedHandCursor);
}

void TForm1::MapMouseRelease(QPoint, Qt::MouseButton button) {
    if (button != Qt::LeftButton || !drag_) return;
    drag_.reset();
    surface_->unsetCursor();
}

void TForm1::MapWheel(QPoint pos, int notches) {
    if (!UpDown1->isEnabled()) return; // as the zoom control: only once a map is open
    // The cell under the pointer, in the picture the user sees, stays under the pointer.
    const TViewState& s = ViewState;
    const mapview::DrawnView seen =
        drawnView_ ? *drawnView_
                   : mapview::DrawnView{s.CentreCol,   s.CentreRow,   s.Zoom,
                                        s.VisibleCols, s.VisibleRows, CurrentOptions()};
    const auto under =
        mapview::ViewCellAt(seen.zoom, seen.visibleCols, seen.visibleRows, pos.x(), pos.y());
    const mapview::GridCell first = mapview::FirstVisibleCell(seen.centreCol, seen.centreRow,
                                                              seen.visibleCols, seen.visibleRows);
    const bool onCells = under.has_value();
    const std::int64_t col = first.col + (onCells ? under->col : 0);
    const std::int64_t row = first.row + (onCells ? under->row : 0);
    const int dx = pos.x() - mapview::kMapLeft, dy = pos.y() - mapview::kMapTop;
    const int zoomBefore = s.Zoom;
    const bool asked = batchRedraws([&] {
        for (int i = 0; i < std::abs(notches); ++i)
            UpDown1Click(notches > 0 ? platform::btNext : platform::btPrev);
        if (onCells && s.Zoom != zoomBefore) {
            ScrollBar1->setValue(static_cast<int>(col - dx / s.Zoom + s.VisibleCols / 2));
            ScrollBar2->setValue(static_cast<int>(row - dy / s.Zoom + s.VisibleRows / 2));
        }
    });
    // As dragging: the picture follows the wheel at once, whatever "Auto Redraw" says; the
    // zoom arrows keep their redraw rule.
    if (ViewState.mapLoaded() && (asked || !showsCurrentView())) DrawMap();
}

bool TForm1::showsCurrentView() const {
    const TViewState& s = ViewState;
    return drawnView_ && drawnView_->zoom == s.Zoom && drawnView_->centreCol == s.CentreCol &&
           drawnView_->centreRow == s.CentreRow;
}
