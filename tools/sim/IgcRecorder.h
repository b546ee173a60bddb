#pragma once
// The flight recorder of the simulated flights: it takes the aircraft's true position every
// second, adds the receiver's noise and the altimeters' offsets, keeps the fixes its interval
// asks for, and writes the log with its header lines. Standard C++ only.

#include "tools/sim/FlightSim.h"
#include "tools/sim/SimSupport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What each B record carries beyond position and altitudes.
enum class Extensions { None, FxaSiu, FxaSiuEnl, FxaSiuEnlMop };

// The header of a log: its A record, the form of its date, and the H records that name the
// pilot, the aircraft, the class (none if empty) and the recorder ("maker,model").
struct IgcHeader {
    std::string aRecord;
    bool newDateForm = false; // HFDTEDATE:ddmmyy,01 rather than HFDTEddmmyy
    std::string pilot, gliderType, gliderId, competitionClass, recorder;
    Extensions extensions = Extensions::FxaSiu;
};

class IgcRecorder {
public:
    // gps wanders the position by a few metres and the GNSS altitude by a few more; the
    // altimeters read pressureOffset and gnssOffset metres high. Fixes are counted from epoch
    // (seconds since 1970).
    IgcRecorder(const Sky& sky, Wobble gps, double pressureOffset, double gnssOffset,
                std::int64_t epoch)
        : sky_(sky), gps_(gps), pressureOffset_(pressureOffset), gnssOffset_(gnssOffset),
          epoch_(epoch) {}

    // A fix every `seconds` only, counted from the epoch.
    void setInterval(int seconds) { interval_ = seconds; }
    int interval() const { return interval_; }
    std::int64_t epoch() const { return epoch_; }
    // No fix is written from `from` to before `to` (seconds since 1970).
    void addGap(std::int64_t from, std::int64_t to) { gaps_.push_back({from, to}); }

    // The aircraft at time t, at (x, y) in the sky's local frame and z m above sea level, its
    // engine noise and motor channel as the recorder's sensors read them.
    void record(double t, double x, double y, double z, int enl = 0, int mop = 0);
    int fixes() const { return static_cast<int>(fixes_.size()); }

    // The whole log, CR LF line ends; times of day count from dayStart (seconds since 1970).
    std::string write(const IgcHeader& header, std::int64_t dayStart) const;

private:
    struct Fix {
        std::int64_t utc;
        double lat, lon, pressureAlt, gnssAlt;
        int accuracy, satellites, enl, mop;
    };

    const Sky& sky_;
    Wobble gps_;
    double pressureOffset_, gnssOffset_;
    std::int64_t epoch_;
    int interval_ = 1;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps_;
    std::vector<Fix> fixes_;
};

} // namespace sim
