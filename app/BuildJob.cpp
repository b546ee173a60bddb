/*
 * Runs one map build on a worker thread and hands its reports to the thread the job lives on. The
 * builder calls the event functions set up in run(), which pass on copies through post(). Flags
 * limit the queue to one waiting progress report and one waiting live map. A mutex settles whether
 * a cancel or the final write comes first.
 */
#include "app/BuildJob.h"

#include "mapbuild/Report.h"

#include <QFile>
#include <QMetaObject>

#include <utility>

namespace {

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

} // namespace

// livePath_ is made from liveDir_, so liveDir_ must stay declared before it: members are
// initialised in the order of their declaration.
BuildJob::BuildJob(BuildRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)),
      livePath_(
          QFile::encodeName(liveDir_.filePath(QStringLiteral("building.vyl"))).toStdString()) {}

BuildJob::~BuildJob() {
    {
        // Unlike cancel(), this does not ask whether writing has begun; the join then waits for
        // the thread, which uses the members until it ends. Calls still queued are dropped with
        // the QObject.
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

QString BuildJob::liveMapPath() const {
    return QFile::decodeName(livePath_.c_str());
}

// May be called once, with the callbacks and the interval already set, since the thread reads some
// of them without a lock.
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
    const mapbuild::BuildRequest& r = request_.request;
    QStringList summary, logLines;
    mapbuild::BuildEvents events;
    events.heading = [&](const std::string& text) { summary << Text(text); };
    events.line = [&](const std::string& text) { summary << Text(text); };
    events.logDone = [&](const mapbuild::LogReport& log) {
        for (const std::string& line : mapbuild::LogLines(log))
            logLines << Text(line);
    };
    auto lastProgress = std::chrono::steady_clock::time_point{};
    events.progress = [&](const mapbuild::BuildProgress& p) {
        // Ten a second are enough to watch; one waits at a time, so that a window busy elsewhere
        // gets the latest, not a queue.
        const auto now = std::chrono::steady_clock::now();
        // The time is tested first, so a report that comes too early leaves the flag alone. One
        // refused by the flag does not move lastProgress, so the next can go as soon as the
        // waiting one is delivered.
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
    events.cancelled = [this] {
        if (pacing) pacing();
        return stop_.load();
    };
    events.snapshotInterval = liveMapInterval;
    events.snapshot = [&](const mapbuild::Accumulator& acc, const mapbuild::Placement& placement) {
        // The live map is only for the screen: one that cannot be written is skipped.
        if (liveMapQueued_.load() || acc.flights().empty() ||
            !mapbuild::WriteMapSoFar(livePath_, r, request_.opened, acc, placement))
            return;
        // While this is set the live file is not rewritten, so a waiting notice still finds the
        // map it announces.
        liveMapQueued_ = true;
        post([this] {
            liveMapQueued_ = false;
            if (onLiveMap) onLiveMap();
        });
    };
    // Once the logs are read: a cancel that comes later is too late, the map is written.
    events.writing = [this] {
        std::lock_guard lock(mutex_);
        writing_ = !cancelled_;
        return writing_;
    };

    const mapbuild::BuildReport report = mapbuild::RunBuild(r, request_.opened, events);

    BuildOutcome out;
    out.cancelled = report.cancelled;
    out.written = report.written;
    // A cancelled build keeps an empty summary and error. Otherwise the airport file's problems,
    // the lines of each log and the error follow the builder's own lines.
    if (!out.cancelled) {
        out.summary = summary;
        if (request_.opened.airports)
            for (const std::string& problem : request_.opened.airports->problems)
                out.summary << Text(r.airports + " " + problem);
        out.summary << logLines;
        out.error = Text(report.error);
        if (!out.error.isEmpty()) out.summary << out.error;
    }
    out.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // outcome_ is assigned on the job's thread just before onFinished, so its readers there need
    // no lock.
    post([this, out = std::move(out)]() mutable {
        outcome_ = std::move(out);
        if (onFinished) onFinished();
    });
}
