/*
 * Turns the aircraft's true positions into an IGC log in two stages. record() drops the seconds
 * its interval does not ask for and stores the rest with noise and offsets already added; write()
 * formats the stored fixes after the header lines. Gaps are applied in write() alone, so fixes()
 * also counts fixes that the log leaves out.
 */
#include "tools/sim/IgcRecorder.h"

#include <algorithm>
#include <cstdio>

namespace sim {

void IgcRecorder::record(double t, double x, double y, double z, int enl, int mop) {
    // The fraction is cut off before the interval test: with epoch 1000 and interval 4, t = 1008.7
    // counts as 1008 and is kept, 1009.2 is dropped.
    const auto utc = static_cast<std::int64_t>(t);
    if ((utc - epoch_) % interval_ != 0) return;
    double lat = 0, lon = 0;
    // A little noise of the receiver: a few metres, wandering slowly.
    sky_.toLatLon(x + 1.5 * gps_.at(t), y + 1.5 * gps_.at(t + 77.0), lat, lon);
    Fix f;
    f.utc = utc;
    f.lat = lat;
    f.lon = lon;
    f.pressureAlt = z + pressureOffset_;
    f.gnssAlt = z + gnssOffset_ + 3.0 * gps_.at(t * 1.3);
    f.accuracy = 5 + static_cast<int>(3 * (1 + gps_.at(t * 0.5)));
    f.satellites = 8 + static_cast<int>(3 * (1 + gps_.at(t * 0.2)));
    f.enl = enl;
    f.mop = mop;
    fixes_.push_back(f);
}

std::string IgcRecorder::write(const IgcHeader& header, std::int64_t dayStart) const {
    int year = 0, month = 0, dom = 0;
    // dayStart has to be a midnight, as it both dates the log and is the zero of the B records'
    // times.
    CivilFromDays(dayStart / 86400, year, month, dom);
    std::string s;
    char line[160];
    auto put = [&](const std::string& text) {
        s += text;
        s += "\r\n";
    };
    put(header.aRecord);
    // Both forms of the date that recorders write.
    if (header.newDateForm)
        std::snprintf(line, sizeof line, "HFDTEDATE:%02d%02d%02d,01", dom, month, year % 100);
    else
        std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d", dom, month, year % 100);
    put(line);
    put("HFFXA035");
    put("HFPLTPILOTINCHARGE:" + header.pilot);
    put("HFGTYGLIDERTYPE:" + header.gliderType);
    put("HFGIDGLIDERID:" + header.gliderId);
    put("HFDTMGPSDATUM:WGS84");
    if (!header.competitionClass.empty()) put("HFCCLCOMPETITIONCLASS:" + header.competitionClass);
    put("HFFTYFRTYPE:" + header.recorder);
    const Extensions ext = header.extensions;
    const bool enl = ext == Extensions::FxaSiuEnl || ext == Extensions::FxaSiuEnlMop;
    const bool mop = ext == Extensions::FxaSiuEnlMop;
    if (ext != Extensions::None)
        put(mop   ? "I043638FXA3940SIU4143ENL4446MOP"
            : enl ? "I033638FXA3940SIU4143ENL"
                  : "I023638FXA3940SIU");
    for (const Fix& f : fixes_) {
        if (std::any_of(gaps_.begin(), gaps_.end(),
                        [&](const auto& g) { return f.utc >= g.first && f.utc < g.second; }))
            continue;
        std::string b = BRecord(f.utc - dayStart, f.lat, f.lon, f.pressureAlt, f.gnssAlt);
        if (ext != Extensions::None) {
            std::snprintf(line, sizeof line, "%03d%02d", f.accuracy, f.satellites);
            b += line;
        }
        if (enl) {
            std::snprintf(line, sizeof line, "%03d", f.enl);
            b += line;
        }
        if (mop) {
            std::snprintf(line, sizeof line, "%03d", f.mop);
            b += line;
        }
        put(b);
    }
    return s;
}

} // namespace sim
