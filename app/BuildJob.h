#pragma once
// One build of a map from flight logs, run on a thread of its own with the builder's library so
// that the window stays responsive. What it reports (progress, each growing map, the end) comes
// back on the thread the job was made on, through its event loop; nothing arrives once the job
// is destroyed.

#include "app/BuildChoices.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct BuildStatus {
    double fraction = 0.0; // of the work, never going back
    std::size_t logsDone = 0;
    std::size_t logsTotal = 0;
    std::int64_t bytesRead = 0;
    std::int64_t fixes = 0; // of the logs analysed
    double seconds = 0.0;   // since the build started
};

struct BuildOutcome {
    bool cancelled = false;
    bool written = false; // the map file was written
    QStringList summary;  // what vyl-build prints for the same build
    QString error;        // why no map was written; empty when it was or the build was cancelled
    double seconds = 0.0;
};

class BuildJob : public QObject {
public:
    explicit BuildJob(BuildRequest request, QObject* parent = nullptr);
    // Cancels the build and waits for its thread.
    ~BuildJob() override;
    BuildJob(const BuildJob&) = delete;
    BuildJob& operator=(const BuildJob&) = delete;

    // Called on this object's thread. progress comes every 50 ms or so; liveMap when the map
    // built so far has been written to liveMapPath() (a few times a second once the map is
    // placed); finished once, when the build is over and the map written or not.
    std::function<void(const BuildStatus&)> onProgress;
    std::function<void()> onLiveMap;
    std::function<void()> onFinished;
    // Runs on the build's threads before each log is read: tests slow the build down with it to
    // watch it grow.
    std::function<void()> pacing;
    std::chrono::milliseconds liveMapInterval{250};

    void start();
    // Stops the build: no more logs are read and no map is written. False when it came too late:
    // the map is being written (the build then ends as if no cancel had come).
    bool cancel();

    const BuildRequest& request() const { return request_; }
    // A temporary file, removed with the job.
    QString liveMapPath() const;
    const BuildOutcome& outcome() const { return outcome_; }

private:
    void run();
    // Queues f to run on this object's thread.
    void post(std::function<void()> f);

    BuildRequest request_;
    QTemporaryDir liveDir_;
    std::string livePath_;
    std::thread thread_;
    std::mutex mutex_; // guards cancelled_ against writing_
    bool cancelled_ = false;
    bool writing_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> progressQueued_{false};
    std::atomic<bool> liveMapQueued_{false};
    BuildOutcome outcome_;
    std::chrono::steady_clock::time_point started_;
};
