#include "flightlog/RawTrack.h"

namespace flightlog {

void ProblemList::add(const char* reason, int line, int value, const char* after) {
    if (reason == last_ && !entries_.empty()) {
        Entry& e = entries_.back();
        ++e.count;
        e.lastLine = line;
        return;
    }
    last_ = reason;
    if (entries_.size() >= kMaxEntries) {
        ++dropped_;
        return;
    }
    entries_.push_back({reason, after, line, line, 1, value});
}

void ProblemList::clear() {
    entries_.clear();
    last_ = nullptr;
    dropped_ = 0;
}

void ProblemList::finish(std::vector<LogProblem>& out) const {
    for (const Entry& e : entries_) {
        LogProblem p;
        p.line = e.firstLine;
        p.reason = e.reason;
        if (e.after) p.reason += std::to_string(e.value) + e.after;
        if (e.count > 1) {
            p.reason += " (" + std::to_string(e.count) + " records, lines " +
                        std::to_string(e.firstLine) + "-" + std::to_string(e.lastLine) + ")";
        }
        out.push_back(std::move(p));
    }
    if (dropped_ > 0) out.push_back({0, std::to_string(dropped_) + " further problems not listed"});
}

void RawTrack::clear() {
    fixes.clear();
    dates.clear();
    stepsBack = false;
    records = 0;
    aircraftType.clear();
    competitionClass.clear();
    recorder.clear();
    sensorsDeclared = false;
    skipped.clear();
    problems.clear();
}

} // namespace flightlog
