#include "app/BuildJob.h"

#include "mapbuild/Build.h"
#include "mapbuild/BuiltMap.h"
#include "mapbuild/Report.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

} // namespace

BuildJob::BuildJob(BuildRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)),
      livePath_(
          QFile::encodeName(liveDir_.filePath(QStringLiteral("building.vyl"))).toStdString()) {}

BuildJob::~BuildJob() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

QString BuildJob::liveMapPath() const {
    return QFile::decodeName(livePath_.c_str());
}

void BuildJob::start() {
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
}

bool BuildJob::cancel() {
    std::lock_guard lock(mutex_);
    if (writing_) return false;
    cancelled_ = true;
    stop_ = true;
    return true;
}

void BuildJob::post(std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void BuildJob::run() {
    const BuildRequest& r = request_;
    mapbuild::BuildOptions b;
    b.logs = r.logs;
    b.centre = r.centre;
    b.polar = r.polar;
    b.timeFilter = r.timeFilter;
    b.terrain = r.terrain;
    b.triggerPoints = r.triggerPoints;
    b.jobs = std::max(1u, std::thread::hardware_concurrency());
    b.listThermals = false;
    b.keepLogReports = false; // memory stays flat however many logs there are
    QStringList logLines;
    b.logDone = [&](const mapbuild::LogReport& log) {
        for (const std::string& line : mapbuild::LogLines(log))
            logLines << Text(line);
    };
    auto lastProgress = std::chrono::steady_clock::time_point{};
    b.progress = [&](const mapbuild::BuildProgress& p) {
        // Ten a second are enough to watch; one waits at a time, so that a window busy elsewhere
        // gets the latest, not a queue.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress < std::chrono::milliseconds(100) || progressQueued_.exchange(true))
            return;
        lastProgress = now;
        BuildStatus s{p.fraction, p.logsDone, p.logsTotal, p.bytesRead, p.fixesRead, 0.0};
        s.seconds = std::chrono::duration<double>(now - started_).count();
        post([this, s] {
            progressQueued_ = false;
            if (onProgress) onProgress(s);
        });
    };
    b.cancelled = [this] {
        if (pacing) pacing();
        return stop_.load();
    };
    const std::string polarSetting = flightlog::PolarSetting(r.polar);
    // What the information text says the map holds, as vyl-build words it.
    const std::string selection = mapbuild::SelectionOf(b);
    const std::vector<cup::Waypoint>* airfields = r.airports ? &r.airports->waypoints : nullptr;
    b.snapshotInterval = liveMapInterval;
    b.snapshot = [&](const mapbuild::Accumulator& acc, const mapbuild::Placement& placement) {
        if (liveMapQueued_.load() || acc.flights().empty()) return;
        mapbuild::BuiltMap written;
        fileio::Error error;
        // The live map is only for the screen: one that cannot be written is skipped.
        if (!mapbuild::WriteBuiltMap(livePath_, placement, acc, polarSetting, selection, airfields,
                                     written, error))
            return;
        liveMapQueued_ = true;
        post([this] {
            liveMapQueued_ = false;
            if (onLiveMap) onLiveMap();
        });
    };

    const mapbuild::BuildResult result = mapbuild::BuildFromLogs(b);

    BuildOutcome out;
    {
        std::lock_guard lock(mutex_);
        out.cancelled = cancelled_;
        writing_ = !cancelled_;
    }
    if (!out.cancelled) {
        for (const std::string& line : mapbuild::SummaryLines(result, r.polar, r.polarName))
            out.summary << Text(line);
        if (r.airports)
            for (const std::string& problem : r.airports->problems)
                out.summary << Text(r.airportsPath + " " + problem);
        const auto counted = result.acc.flights().size();
        if (!result.placement) {
            out.error = Text("no map written: " + result.error);
        } else {
            if (!r.centre)
                out.summary << QString::asprintf(
                    "centre: %.3f,%.3f, the 300 x 300 km square with the most time",
                    result.centre.first, result.centre.second);
            if (!result.placement->note.empty())
                out.summary << Text("placement: " + result.placement->note);
            if (counted == 0) {
                out.error = QStringLiteral("no usable flight on the map: no map written");
            } else {
                mapbuild::BuiltMap written;
                fileio::Error error;
                out.written =
                    mapbuild::WriteBuiltMap(r.output, *result.placement, result.acc, polarSetting,
                                            selection, airfields, written, error);
                auto lines = mapbuild::MapWrittenLines(r.output, *result.placement, written,
                                                       r.airports ? r.airportsPath : std::string());
                // The airports' lines whether or not the map could be written.
                if (!out.written) {
                    lines.pop_back();
                    out.error = Text(error.message());
                }
                for (const std::string& line : lines)
                    out.summary << Text(line);
            }
        }
        out.summary << logLines;
        if (!out.error.isEmpty()) out.summary << out.error;
    }
    out.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    post([this, out = std::move(out)]() mutable {
        outcome_ = std::move(out);
        if (onFinished) onFinished();
    });
}
