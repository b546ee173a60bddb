// vyl-window-build-bench: the window stays responsive while it builds a map. Thousands of flight
// logs (copies of the real ones, each moved a few metres so that each is a distinct flight) are
// built through the window's own build path in a real X server, the map growing in the map area
// at the largest client with "Auto Redraw" checked, while synthetic paint requests (the window
// system's expose) and scroll steps (the arrow key on the horizontal scroll bar) arrive every
// few milliseconds. Each one's latency runs from the moment it is posted to the end of the
// paint that puts its result on the screen. Prints the worst and the 99th percentile, and the
// window's build time against vyl-build's for the same logs and choices (medians of a few runs,
// alternated); exits with 1 when a limit is missed, 2 when the benchmark cannot run.
//
// usage: vyl-window-build-bench VYL-BUILD IGC-DIR [LOGS]
#include "app/BuildChoices.h"
#include "app/BuildDialog.h"
#include "app/Unit1.h"
#include "bench/RealWindow.h"
#include "platform/Platform.h"
#include "platform/Surface.h"
#include "tools/sim/MovedLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMaxLatencyMs = 50.0;
constexpr double kMaxWindowOverTool = 1.2;
constexpr int kRuns = 3;
constexpr int kEventEveryMs = 16;
constexpr int kWidth = 1300; // the largest client: the most to redraw
constexpr int kHeight = 1100;
constexpr const char* kOrigin = "41.55,13.0"; // over the longest of the real flights

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The events the benchmark sends, from posting to the end of the paint that shows them. Once an
// event has been handled, a marker is posted behind it at the low priority of Qt's own repaint
// requests: it arrives after the repaint the event asked for, if any, so its arrival ends the
// event's latency.
class Probe {
public:
    QElapsedTimer clock;
    std::vector<double>* recordInto = nullptr; // none: answered, not recorded

    // From any thread.
    void post(QObject* receiver, QEvent* event) {
        {
            std::lock_guard lock(mutex_);
            sent_.push_back({event, clock.nsecsElapsed()});
        }
        QCoreApplication::postEvent(receiver, event);
    }
    bool idle() {
        std::lock_guard lock(mutex_);
        return sent_.empty() && markers_ == 0;
    }

    // Around the delivery of every event, on the window's thread.
    std::optional<qint64> delivering(const QEvent* event) {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(sent_.begin(), sent_.end(),
                                     [&](const Sent& s) { return s.event == event; });
        if (it == sent_.end()) return std::nullopt;
        const qint64 posted = it->postedNs;
        sent_.erase(it);
        return posted;
    }
    void delivered(qint64 postedNs) {
        {
            std::lock_guard lock(mutex_);
            ++markers_;
        }
        QCoreApplication::postEvent(&marker_, new Marker(postedNs), Qt::LowEventPriority);
    }

private:
    struct Sent {
        const QEvent* event;
        qint64 postedNs;
    };
    struct Marker : QEvent {
        explicit Marker(qint64 posted) : QEvent(QEvent::User), postedNs(posted) {}
        qint64 postedNs;
    };
    class MarkerTarget : public QObject {
    public:
        explicit MarkerTarget(Probe& probe) : probe_(probe) {}
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            const auto* m = static_cast<const Marker*>(e);
            {
                std::lock_guard lock(probe_.mutex_);
                --probe_.markers_;
            }
            if (probe_.recordInto)
                probe_.recordInto->push_back(double(probe_.clock.nsecsElapsed() - m->postedNs) /
                                             1e6);
            return true;
        }

    private:
        Probe& probe_;
    };

    std::mutex mutex_;
    std::vector<Sent> sent_;
    int markers_ = 0;
    MarkerTarget marker_{*this};
};

Probe* probe = nullptr;

class App : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const std::optional<qint64> posted = probe ? probe->delivering(event) : std::nullopt;
        const bool result = QApplication::notify(receiver, event);
        if (posted && probe) probe->delivered(*posted);
        return result;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(p * double(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Paint requests (the window system's expose of the whole window) and scroll steps (the arrow
// keys on the horizontal scroll bar, forty one way, forty back), by turns, every kEventEveryMs,
// from a thread of their own: as a user's input does, they keep coming while the window is busy,
// and wait for it.
class EventStream {
public:
    explicit EventStream(TForm1& form)
        : window_(form.windowHandle()), bar_(form.ScrollBar1), size_(form.size()) {}
    ~EventStream() { stop(); }

    void start(std::vector<double>& latencies) {
        probe->recordInto = &latencies;
        running_ = true;
        thread_ = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; running_; ++n) {
                next += std::chrono::milliseconds(kEventEveryMs);
                std::this_thread::sleep_until(next);
                if (n % 2 == 0) {
                    probe->post(window_, new QExposeEvent(QRegion(QRect(QPoint(), size_))));
                } else {
                    const bool right = (n / 2) % 80 < 40;
                    probe->post(bar_, new QKeyEvent(QEvent::KeyPress,
                                                    right ? Qt::Key_Right : Qt::Key_Left,
                                                    Qt::NoModifier));
                }
            }
        });
    }
    // Stops sending; what was sent last is still answered.
    void stop() {
        if (!thread_.joinable()) return;
        running_ = false;
        thread_.join();
        WaitFor([] { return probe->idle(); }, 5000);
        probe->recordInto = nullptr;
    }

private:
    QWindow* window_;
    QScrollBar* bar_;
    QSize size_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// One build through the window with the events coming; returns its seconds from the start to
// the summary shown, or < 0.
double WindowBuild(TForm1& form, const BuildChoices& choices, std::vector<double>& latencies) {
    bool ended = false;
    form.OnBuildEnded = [&] { ended = true; };
    EventStream events(form);
    QElapsedTimer timer;
    timer.start();
    events.start(latencies);
    if (!form.StartBuild(choices)) return -1.0;
    if (!WaitFor([&] { return ended; }, 600000)) return -1.0;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    events.stop();
    if (form.buildSummary()) form.buildSummary()->close();
    QApplication::processEvents();
    return seconds;
}

// The same events for a while with no build: what the machine gives the window anyway.
void WithoutBuild(TForm1& form, int ms, std::vector<double>& latencies) {
    EventStream events(form);
    events.start(latencies);
    WaitFor([] { return false; }, ms);
    events.stop();
}

double ToolBuild(const std::string& tool, const std::string& logs, const std::string& out) {
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QString::fromStdString(tool),
            {QString::fromStdString(logs), "-o", QString::fromStdString(out), "--origin", kOrigin,
             "--quiet"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1.0;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vyl-window-build-bench VYL-BUILD IGC-DIR [LOGS]\n");
        return 2;
    }
    const std::string tool = argv[1];
    const int wantedLogs = argc > 3 ? std::atoi(argv[3]) : 2000;
    // What the viewer keeps between runs goes to a folder of this run, not the user's.
    QTemporaryDir work;
    if (!work.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));
    App app(argc, argv);
    bool boxShown = false;
    bench::SetUpRealWindow(app, boxShown);

    std::vector<std::string> originals;
    for (const auto& e : fs::directory_iterator(argv[2]))
        if (e.path().extension() == ".igc") originals.push_back(Slurp(e.path()));
    if (originals.empty()) {
        std::printf("no logs in %s\n", argv[2]);
        return 2;
    }
    const fs::path logs = fs::path(work.path().toStdString()) / "logs";
    fs::create_directories(logs);
    std::int64_t bytes = 0;
    for (int i = 0; i < wantedLogs; ++i) {
        const int copy = i / static_cast<int>(originals.size()) + 1;
        const std::string data = sim::MovedLog(originals[i % originals.size()], copy);
        std::ofstream(logs / ("copy" + std::to_string(i) + ".igc"), std::ios::binary) << data;
        bytes += static_cast<std::int64_t>(data.size());
    }
    std::printf("%d logs, %.0f MB, centre %s, %d x %d client, an event every %d ms\n", wantedLogs,
                double(bytes) / 1e6, kOrigin, kWidth, kHeight, kEventEveryMs);

    TForm1 form(nullptr);
    form.show();
    if (!WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 5000))
        return 2;
    form.UserResize(kWidth, kHeight);
    WaitFor([&] { return form.surface()->size() == QSize(kWidth, kHeight); }, 5000);
    Probe events;
    events.clock.start();
    probe = &events;

    BuildChoices choices;
    choices.logs = {QString::fromStdString(logs.string())};
    choices.automaticPlacement = false;
    choices.centre = QString::fromLatin1(kOrigin);
    choices.output = work.filePath("window.vyl");
    const std::string toolOutput = (fs::path(work.path().toStdString()) / "tool.vyl").string();

    // Each scroll step redraws the map.
    form.CheckBox3->setChecked(true);
    std::vector<double> windowSeconds, toolSeconds, latencies, baseline;
    bool sameBytes = true;
    for (int run = 0; run < kRuns; ++run) {
        const double t = ToolBuild(tool, logs.string(), toolOutput);
        // A map shown before the build, as a user's would be.
        if (t >= 0 && !form.OpenMapFile(toolOutput)) return 2;
        WithoutBuild(form, 1000, baseline);
        const double w = WindowBuild(form, choices, latencies);
        if (t < 0 || w < 0) {
            std::printf("run %d: a build failed (vyl-build %.3f s, window %.3f s)\n", run, t, w);
            return 2;
        }
        toolSeconds.push_back(t);
        windowSeconds.push_back(w);
        sameBytes &= Slurp(toolOutput) == Slurp(choices.output.toStdString());
        std::printf("run %d: vyl-build %.3f s, window %.3f s\n", run + 1, t, w);
    }
    probe = nullptr;

    const auto worstOf = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    const double worst = worstOf(latencies);
    const double p99 = Percentile(latencies, 0.99);
    const double ratio = Median(windowSeconds) / Median(toolSeconds);
    const bool latencyOk = worst <= kMaxLatencyMs && p99 <= kMaxLatencyMs;
    const bool ratioOk = ratio <= kMaxWindowOverTool;
    std::printf("events while building: %zu paint and scroll events; median %.1f ms, 99th "
                "percentile %.1f ms, worst %.1f ms (limit %.0f ms)%s\n",
                latencies.size(), Median(latencies), p99, worst, kMaxLatencyMs,
                latencyOk ? "" : "  MISSED");
    std::printf("the same without a build (1 s before each): %zu events; median %.1f ms, 99th "
                "percentile %.1f ms, worst %.1f ms\n",
                baseline.size(), Median(baseline), Percentile(baseline, 0.99), worstOf(baseline));
    std::printf("build: window %.3f s against vyl-build %.3f s (medians of %d): %.2f x (limit "
                "%.1f x)%s\n",
                Median(windowSeconds), Median(toolSeconds), kRuns, ratio, kMaxWindowOverTool,
                ratioOk ? "" : "  MISSED");
    if (!sameBytes) std::printf("the window's map differs from vyl-build's\n");
    const bool ok = latencyOk && ratioOk && sameBytes && !boxShown && !latencies.empty();
    if (ok) std::printf("All cases within limits\n");
    return ok ? 0 : 1;
}
