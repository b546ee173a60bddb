// Dragging the view in the real window: the main window at the largest client in a real X
// server, the map open and "Auto Redraw" checked, the horizontal scroll bar moved across its
// whole range one position at a time. Every position is redrawn from the file, painted and
// on the screen before the next one, as the thumb under a user's hand goes. Prints redraws
// per second for each sweep, checks that nothing is left to redraw once the thumb stops and
// that the screen then shows the final position, and exits with 1 when a sweep misses.
#include "bench/BenchMap.h"
#include "bench/RealWindow.h"

#include "app/Unit1.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1300; // the largest client
constexpr int kHeight = 1100;
constexpr double kMinRedrawsPerSecond = 100.0;

// Counts the paint events of the drawing surface.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A part of the client area as the X server shows it. A grab is a round trip: everything
// sent before it has reached the screen when it returns.
QImage ScreenArea(TForm1& form, int x, int y, int w, int h) {
    const QPoint at = form.surface()->mapTo(&form, QPoint(x, y));
    return form.screen()
        ->grabWindow(form.winId(), at.x(), at.y(), w, h)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The map area with its frames: no control lies over it.
QRect FramedMapArea(const TForm1& form) {
    return QRect(QPoint(7, 7), QPoint(form.ClientWidth() - 188, form.ClientHeight() - 38));
}

bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

struct Sweep {
    std::string name;
    int positions = 0;
    double seconds = 0;
    bool ok = true;
};

Sweep Drag(TForm1& form, PaintCounter& paints, const std::string& name, int& draws) {
    Sweep s{name};
    QScrollBar* bar = form.ScrollBar1;
    bar->setValue(bar->minimum());
    QApplication::processEvents();
    ScreenArea(form, 0, 0, 1, 1);

    const int drawsBefore = draws, paintsBefore = paints.paints;
    QElapsedTimer timer;
    timer.start();
    for (int v = bar->minimum() + 1; v <= bar->maximum(); ++v) {
        bar->setValue(v);
        QApplication::processEvents();
        ScreenArea(form, 0, 0, 1, 1);
        ++s.positions;
    }
    s.seconds = double(timer.nsecsElapsed()) * 1e-9;

    const int drawn = draws - drawsBefore, painted = paints.paints - paintsBefore;
    if (drawn != s.positions || painted < s.positions) {
        std::printf("%s: %d positions, but %d redraws and %d paints\n", name.c_str(), s.positions,
                    drawn, painted);
        s.ok = false;
    }
    // Once the thumb stops, nothing more may be redrawn...
    const int drawsAtStop = draws;
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    if (draws != drawsAtStop) {
        std::printf("%s: %d stale redraws after the last position\n", name.c_str(),
                    draws - drawsAtStop);
        s.ok = false;
    }
    // ...and the screen shows what a fresh redraw of the final position draws.
    QImage fresh = form.Canvas().image().copy();
    platform::Canvas canvas(&fresh);
    mapview::TViewState view = form.ViewState;
    std::string error;
    mapview::GridRenderer().DrawMap(canvas, view, form.CurrentOptions(), error);
    const QRect area = FramedMapArea(form);
    const QImage shown = ScreenArea(form, area.x(), area.y(), area.width(), area.height());
    if (view.CentreCol != bar->maximum() || shown != fresh.copy(area) ||
        form.Canvas().image() != fresh) {
        std::printf("%s: the screen does not show the final position\n", name.c_str());
        s.ok = false;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool boxShown = false;
    bench::SetUpRealWindow(app, boxShown);

    bench::BenchMapFile map;
    if (map.path().empty()) {
        std::printf("cannot write the benchmark map\n");
        return 2;
    }
    TForm1 form(nullptr); // silent
    int draws = 0;
    form.OnDrawMap = [&] { ++draws; };
    PaintCounter paints;
    form.surface()->installEventFilter(&paints);
    form.show();
    if (!WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); })) {
        std::printf("the window was never shown\n");
        return 2;
    }
    form.UserResize(kWidth, kHeight);
    if (!WaitFor([&] { return form.surface()->size() == QSize(kWidth, kHeight); }) ||
        form.ClientWidth() != kWidth || form.ClientHeight() != kHeight) {
        std::printf("the client is %d x %d, not %d x %d\n", form.surface()->width(),
                    form.surface()->height(), kWidth, kHeight);
        return 2;
    }
    if (!form.OpenMapFile(map.path())) return 2;
    form.CheckBox3->setChecked(true);
    QApplication::processEvents();

    std::vector<Sweep> sweeps;
    sweeps.push_back(Drag(form, paints, "scroll/z1/plain", draws));
    form.RadioGroup3->setItemIndex(mapview::kLatLonGrid);
    form.CheckBox2->setChecked(true);
    sweeps.push_back(Drag(form, paints, "scroll/z1/latlon+airports", draws));
    for (int zoom = 2; zoom <= 4; ++zoom) {
        form.UpDown1->press(platform::btNext);
        sweeps.push_back(
            Drag(form, paints, "scroll/z" + std::to_string(zoom) + "/latlon+airports", draws));
    }

    bool missed = boxShown;
    for (const Sweep& s : sweeps) {
        const double rate = s.positions / s.seconds;
        const bool ok = s.ok && rate >= kMinRedrawsPerSecond;
        missed |= !ok;
        std::printf("%s: %.0f redraws/s  (%d positions in %.3f s, limit %.0f)%s\n", s.name.c_str(),
                    rate, s.positions, s.seconds, kMinRedrawsPerSecond, ok ? "" : "  MISSED");
    }
    return missed ? 1 : 0;
}
