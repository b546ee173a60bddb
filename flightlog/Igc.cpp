#include "flightlog/Igc.h"

#include "flightlog/Calendar.h"
#include "mapfile/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace flightlog {
namespace {

// A B record as read, before the altitude is chosen.
struct Fix {
    UtcSeconds time = 0; // the second of the day as read, until the times are resolved
    double lat = 0.0;
    double lon = 0.0;
    int pressureAlt = 0;
    int gnssAlt = 0;
    int line = 0;
    std::int16_t engineNoise = -1;
    std::int16_t enginePower = -1;
    bool valid = true;
};

// A valid HFDTE record: the fixes from `firstFix` on were logged on this day (days since
// 1970-01-01), until the next. The first also holds for fixes before it.
struct DateChange {
    std::size_t firstFix = 0;
    std::int64_t day = 0;
};

// Buffers of one log kept per thread, so that reading many logs does not allocate.
struct Scratch {
    std::vector<Fix> fixes;
    std::vector<DateChange> dates;
    std::vector<int> altitudes;
};

// The fixes of one log before they become the track.
struct RawLog {
    Scratch& scratch;
    std::vector<Fix>& fixes;
    std::vector<DateChange>& dates;
    std::int64_t& records;
    std::string& aircraftType;
    std::string& competitionClass;
    std::string& recorder;
    bool stepsBack = false; // some fix's second of the day is before the one before it
};

// What can be wrong with a record; consecutive problems of one kind are merged into one entry.
enum class Trouble {
    NotARecord,
    ShortB,
    TimeNotNumber,
    TimeOutOfRange,
    LatNotNumber,
    LatMinutes,
    LatOver90,
    LatHemisphere,
    LonNotNumber,
    LonMinutes,
    LonOver180,
    LonHemisphere,
    Validity,
    AltNotNumber,
    NoPosition,
    NoAltitude,
    TimeSame,
    TimeBack,
    TimeAhead,
    TimeRestart,
    BadDate,
    BadExtensions,
    AltitudeJump,
    PositionJump,
    TrackRestart,
    PressureStuck,
    Count
};

const char* Text(Trouble t) {
    switch (t) {
    case Trouble::NotARecord:
        return "not an IGC record (line does not start with a record letter)";
    case Trouble::ShortB:
        return "B record too short (35 characters needed)";
    case Trouble::TimeNotNumber:
        return "B record: the time is not a number";
    case Trouble::TimeOutOfRange:
        return "B record: the time is out of range (hours over 23 or minutes or seconds over 59)";
    case Trouble::LatNotNumber:
        return "B record: the latitude is not a number";
    case Trouble::LatMinutes:
        return "B record: latitude minutes over 59";
    case Trouble::LatOver90:
        return "B record: latitude over 90 degrees";
    case Trouble::LatHemisphere:
        return "B record: latitude is neither N nor S";
    case Trouble::LonNotNumber:
        return "B record: the longitude is not a number";
    case Trouble::LonMinutes:
        return "B record: longitude minutes over 59";
    case Trouble::LonOver180:
        return "B record: longitude over 180 degrees";
    case Trouble::LonHemisphere:
        return "B record: longitude is neither E nor W";
    case Trouble::Validity:
        return "B record: validity is neither A nor V";
    case Trouble::AltNotNumber:
        return "B record: an altitude is not a number";
    case Trouble::NoPosition:
        return "B record: no position (0 N 0 E); fix dropped";
    case Trouble::NoAltitude:
        return "B record: void fix without altitude (V, 00000); fix dropped";
    case Trouble::TimeSame:
        return "time does not advance; fix dropped";
    case Trouble::TimeBack:
        return "time goes backwards; fix dropped";
    case Trouble::TimeAhead:
        return "time jumps ahead of the fixes around; fix dropped";
    case Trouble::TimeRestart:
        return "time goes back by hours and carries on: the fixes from here are taken to be on "
               "the next day";
    case Trouble::BadDate:
        return "HFDTE record: no valid date ddmmyy";
    case Trouble::BadExtensions:
        return "I record malformed; fix extensions ignored";
    case Trouble::AltitudeJump:
        return "absurd climb or sink from a broken altitude; fix dropped";
    case Trouble::PositionJump:
        return "position jumps at an absurd speed; fix dropped";
    case Trouble::TrackRestart:
        return "track broken by a jump in altitude or position; a new stretch starts here";
    case Trouble::PressureStuck: // worded with its altitude where it is listed
    case Trouble::Count:
        break;
    }
    return "";
}

// Gathers problems without growing without bound on hostile input.
class Problems {
public:
    explicit Problems(std::vector<LogProblem>& out) : out_(out) {}

    void add(Trouble t, int line, int value = 0) {
        if (t == last_ && !entries_.empty()) {
            Entry& e = entries_.back();
            ++e.count;
            e.lastLine = line;
            return;
        }
        last_ = t;
        if (entries_.size() >= kMaxEntries) {
            ++dropped_;
            return;
        }
        entries_.push_back({t, line, line, 1, value});
    }

    // Fix dropping happens in a second pass; its problems must not merge with the first's.
    void breakRun() { last_ = Trouble::Count; }

    void finish() {
        for (const Entry& e : entries_) {
            LogProblem p;
            p.line = e.firstLine;
            p.reason = e.trouble == Trouble::PressureStuck
                           ? "pressure altitude stuck at " + std::to_string(e.value) +
                                 " m while the GNSS altitude moves: GNSS altitude used"
                           : Text(e.trouble);
            if (e.count > 1) {
                p.reason += " (" + std::to_string(e.count) + " records, lines " +
                            std::to_string(e.firstLine) + "-" + std::to_string(e.lastLine) + ")";
            }
            out_.push_back(std::move(p));
        }
        if (dropped_ > 0) {
            out_.push_back({0, std::to_string(dropped_) + " further problems not listed"});
        }
    }

private:
    struct Entry {
        Trouble trouble;
        int firstLine;
        int lastLine;
        int count;
        int value;
    };
    static constexpr std::size_t kMaxEntries = 200;
    std::vector<LogProblem>& out_;
    std::vector<Entry> entries_;
    Trouble last_ = Trouble::Count;
    std::int64_t dropped_ = 0;
};

// n decimal digits at p, or -1 if any is not a digit.
inline int Digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
        if (d > 9) return -1;
        v = v * 10 + static_cast<int>(d);
    }
    return v;
}

// Whether the 8 bytes at p are all decimal digits, tested at once.
inline bool EightDigits(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
    return (x & kHigh) == kZeros && ((x + 0x0606060606060606ULL) & kHigh) == kZeros;
}

// Whether every number column of a B record (at least 35 characters) holds a digit, with
// both altitudes positive: then no column needs checking on its own.
inline bool CleanB(const char* p) {
    return EightDigits(p + 1) && EightDigits(p + 6) && EightDigits(p + 15) && EightDigits(p + 25) &&
           EightDigits(p + 27);
}

// A 5-character altitude: "01234" or "-0123". False if it is neither.
inline bool Altitude(const char* p, int& out) {
    if (p[0] == '-') {
        const int v = Digits(p + 1, 4);
        if (v < 0) return false;
        out = -v;
        return true;
    }
    const int v = Digits(p, 5);
    if (v < 0) return false;
    out = v;
    return true;
}

struct Extension {
    int start = 0; // 0-based column
    int length = 0;
};

// An engine sensor from an extension, scaled to 0..999 whatever its width; -1 when the
// record holds no digits there.
inline std::int16_t Sensor(std::string_view s, const Extension& x) {
    if (x.length == 0 || s.size() < static_cast<std::size_t>(x.start + x.length)) return -1;
    const int v = Digits(s.data() + x.start, x.length);
    if (v < 0) return -1;
    if (x.length == 3) return static_cast<std::int16_t>(v);
    std::int64_t top = 1;
    for (int i = 0; i < x.length; ++i)
        top *= 10;
    --top;
    return static_cast<std::int16_t>((v * std::int64_t{999} + top / 2) / top);
}

bool SpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

struct Reader {
    RawLog& log;
    Problems problems;
    Extension lad, lod;           // extra digits of the minutes of latitude and longitude
    Extension enl, mop;           // engine noise level, means of propulsion
    bool sensors = false;         // the current I record declares ENL or MOP
    bool sensorsDeclared = false; // some I record did
    int lastSecond = -1;          // second of the day of the fix read before, on the current date
    int aRecords = 0, hRecords = 0;

    explicit Reader(RawLog& l, std::vector<LogProblem>& out) : log(l), problems(out) {}

    void header(std::string_view s, int line) {
        if (s.size() < 5) return;
        // The source letter (F, O, P) may vary.
        const std::string_view key = s.substr(2, 3);
        if (key == "DTE") date(s, line);
        if (key == "GTY") HeaderText(s.substr(5), "GLIDERTYPE", log.aircraftType);
        if (key == "CCL") HeaderText(s.substr(5), "COMPETITIONCLASS", log.competitionClass);
        if (key == "FTY") HeaderText(s.substr(5), "FRTYPE", log.recorder);
    }

    // HFDTEddmmyy, HFDTEDATE:ddmmyy,nn and HFDTEDATE: ddmmyy. A log written over two days may
    // hold a second one: the fixes after it were logged on its date.
    void date(std::string_view s, int line) {
        std::size_t p = 5;
        if (s.substr(p, 4) == "DATE") p += 4;
        while (p < s.size() && (s[p] == ':' || s[p] == ' '))
            ++p;
        if (s.size() - p < 6 || (s.size() - p > 6 && s[p + 6] >= '0' && s[p + 6] <= '9')) {
            problems.add(Trouble::BadDate, line);
            return;
        }
        const int dd = Digits(s.data() + p, 2), mm = Digits(s.data() + p + 2, 2),
                  yy = Digits(s.data() + p + 4, 2);
        const int year = yy < 80 ? 2000 + yy : 1900 + yy;
        if (dd < 0 || mm < 0 || yy < 0 || !ValidDate(year, mm, dd)) {
            problems.add(Trouble::BadDate, line);
            return;
        }
        const std::int64_t day = DaysFromCivil(year, mm, dd);
        if (!log.dates.empty() && log.dates.back().day == day) return;
        log.dates.push_back({log.dates.empty() ? 0 : log.fixes.size(), day});
        lastSecond = -1;
    }

    // The text of a header field: "HFGTYGLIDERTYPE:ASW 28", "HFGTY:ASW 28", older recorders'
    // "HFGTY Glider type       :Ventus 2cxM" and "HFCCLCOMPETITION CLASS: Club" all give the
    // text after the colon; without a colon, what follows the field's long name
    // ("HFGTYGLIDERTYPE ASW 28"). The first line that names something wins.
    static void HeaderText(std::string_view v, std::string_view word, std::string& out) {
        if (!out.empty()) return;
        if (const std::size_t colon = v.find(':'); colon != std::string_view::npos) {
            v.remove_prefix(colon + 1);
        } else {
            // The long name, its letters in any case, spaces between them allowed.
            std::size_t i = 0, w = 0;
            while (i < v.size() && w < word.size()) {
                if (SpaceOrTab(v[i])) {
                    ++i;
                } else if ((v[i] & ~0x20) == word[w]) {
                    ++i;
                    ++w;
                } else {
                    break;
                }
            }
            if (w == word.size()) v.remove_prefix(i);
        }
        while (!v.empty() && SpaceOrTab(v.front()))
            v.remove_prefix(1);
        while (!v.empty() && SpaceOrTab(v.back()))
            v.remove_suffix(1);
        out.assign(v);
    }

    void extensions(std::string_view s, int line) {
        lad = lod = enl = mop = Extension{};
        sensors = false;
        const int n = s.size() >= 3 ? Digits(s.data() + 1, 2) : -1;
        if (n < 0 || s.size() < 3 + 7 * static_cast<std::size_t>(n)) {
            problems.add(Trouble::BadExtensions, line);
            return;
        }
        int previousEnd = 35;
        for (int i = 0; i < n; ++i) {
            const char* e = s.data() + 3 + 7 * i;
            const int start = Digits(e, 2), end = Digits(e + 2, 2);
            // Extensions follow the 35 fixed columns in order, without overlap.
            if (start < 0 || end < 0 || start <= previousEnd || end < start) {
                lad = lod = enl = mop = Extension{};
                problems.add(Trouble::BadExtensions, line);
                return;
            }
            previousEnd = end;
            const std::string_view code(e + 4, 3);
            const Extension x{start - 1, end - start + 1};
            if (code == "LAD" && x.length <= 4) lad = x;
            if (code == "LOD" && x.length <= 4) lod = x;
            // Up to nine digits fit an int.
            if (code == "ENL" && x.length <= 9) enl = x;
            if (code == "MOP" && x.length <= 9) mop = x;
        }
        sensors = enl.length > 0 || mop.length > 0;
        sensorsDeclared |= sensors;
    }

    // The decimal digits of minutes past the thousandths that an extension (LAD, LOD) adds, as
    // a fraction of a thousandth.
    static double FinerThousandths(std::string_view s, const Extension& x) {
        if (x.length == 0 || s.size() < static_cast<std::size_t>(x.start + x.length)) return 0.0;
        const int v = Digits(s.data() + x.start, x.length);
        if (v < 0) return 0.0;
        return v / std::pow(10.0, x.length);
    }

    void fix(std::string_view s, int line) {
        ++log.records;
        if (s.size() < 35) return problems.add(Trouble::ShortB, line);
        // Nearly every record is clean; the rest go the way that names what is wrong.
        if (CleanB(s.data()))
            fixFields<&Unchecked>(s, line);
        else
            fixFields<&Digits>(s, line);
    }

    static int Unchecked(const char* p, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 10 + (p[i] - '0');
        return v;
    }

    template <int (*Number)(const char*, int)> void fixFields(std::string_view s, int line) {
        const char* p = s.data();
        const int hh = Number(p + 1, 2), mi = Number(p + 3, 2), ss = Number(p + 5, 2);
        if (hh < 0 || mi < 0 || ss < 0) return problems.add(Trouble::TimeNotNumber, line);
        if (hh > 23 || mi > 59 || ss > 59) return problems.add(Trouble::TimeOutOfRange, line);

        const int latDeg = Number(p + 7, 2), latMin = Number(p + 9, 5);
        if (latDeg < 0 || latMin < 0) return problems.add(Trouble::LatNotNumber, line);
        if (latMin >= 60000) return problems.add(Trouble::LatMinutes, line);
        if (p[14] != 'N' && p[14] != 'S') return problems.add(Trouble::LatHemisphere, line);
        const int lonDeg = Number(p + 15, 3), lonMin = Number(p + 18, 5);
        if (lonDeg < 0 || lonMin < 0) return problems.add(Trouble::LonNotNumber, line);
        if (lonMin >= 60000) return problems.add(Trouble::LonMinutes, line);
        if (p[23] != 'E' && p[23] != 'W') return problems.add(Trouble::LonHemisphere, line);
        // Thousandths of minutes; the reciprocal spares a division per coordinate.
        constexpr double kPerThousandth = 1.0 / 60000.0;
        double lat = (latDeg * 60000 + latMin) * kPerThousandth;
        double lon = (lonDeg * 60000 + lonMin) * kPerThousandth;
        if (lad.length > 0) lat += FinerThousandths(s, lad) * kPerThousandth;
        if (lod.length > 0) lon += FinerThousandths(s, lod) * kPerThousandth;
        if (lat > 90.0) return problems.add(Trouble::LatOver90, line);
        if (lon > 180.0) return problems.add(Trouble::LonOver180, line);
        if (p[24] != 'A' && p[24] != 'V') return problems.add(Trouble::Validity, line);
        int pressure = 0, gnss = 0;
        if constexpr (Number == &Unchecked) {
            pressure = Unchecked(p + 25, 5);
            gnss = Unchecked(p + 30, 5);
        } else if (!Altitude(p + 25, pressure) || !Altitude(p + 30, gnss)) {
            return problems.add(Trouble::AltNotNumber, line);
        }
        if (latDeg == 0 && latMin == 0 && lonDeg == 0 && lonMin == 0)
            return problems.add(Trouble::NoPosition, line);
        // A recorder without a fix writes its last position with no altitude at all.
        if ((pressure | gnss) == 0 && p[24] == 'V') return problems.add(Trouble::NoAltitude, line);
        if (p[14] == 'S') lat = -lat;
        if (p[23] == 'W') lon = -lon;

        // Whether the time goes on is settled once all fixes are read (ResolveTimes): a fix
        // out of line shows only by the fixes after it.
        const int secondOfDay = hh * 3600 + mi * 60 + ss;
        if (secondOfDay <= lastSecond) {
            if (secondOfDay == lastSecond) return problems.add(Trouble::TimeSame, line);
            log.stepsBack = true;
        }
        lastSecond = secondOfDay;

        // Filled where it lies in the vector, field by field: no whole Fix is copied per record.
        Fix& f = log.fixes.emplace_back();
        f.time = secondOfDay;
        f.lat = lat;
        f.lon = lon;
        f.pressureAlt = pressure;
        f.gnssAlt = gnss;
        f.line = line;
        f.valid = p[24] == 'A';
        if (sensors) {
            f.engineNoise = Sensor(s, enl);
            f.enginePower = Sensor(s, mop);
        }
    }

    void line(std::string_view s, int number) {
        if (s.empty()) return;
        switch (s[0]) {
        case 'B':
            fix(s, number);
            break;
        case 'A':
            ++aRecords;
            break;
        case 'H':
            ++hRecords;
            header(s, number);
            break;
        case 'I':
            extensions(s, number);
            break;
        default:
            if (s[0] < 'A' || s[0] > 'Z') problems.add(Trouble::NotARecord, number);
            break;
        }
    }
};

bool LooksBinary(std::string_view bytes) {
    const std::size_t n = bytes.size() < 4096 ? bytes.size() : 4096;
    std::size_t control = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) return true;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') ++control;
    }
    return control * 20 > n;
}

bool Blank(std::string_view bytes) {
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Gives each fix its time from its date and second of the day, keeping the time strictly
// rising. Where the time steps back, the fixes on either side of the step decide what is out
// of line:
//  - a short run of fixes behind the step, after which the time carries on from before it,
//    is dropped (a lone fix behind);
//  - a short run of fixes before the step, ahead of the fixes after it, is dropped (a lone
//    fix ahead: otherwise every fix after it would be behind it), and so is a run of a few
//    minutes that the fixes on both sides of it follow closely;
//  - a step back of over 12 h is midnight: the day goes on;
//  - a step back of hours after which the time carries on rising is a restart on a later
//    day without a new date: the fixes from there go on the next day;
//  - any other step back drops the fixes behind it until the time has caught up.
void ResolveTimes(RawLog& log, Problems& problems) {
    constexpr std::size_t kShortRun = 5; // fixes, the longest run of wrong times dropped
    constexpr std::int64_t kDay = 86400;
    constexpr std::int64_t kMidnightStep = 12 * 3600;
    constexpr std::int64_t kRestartStep = 2 * 3600;
    constexpr std::size_t kRestartFixes = 10; // a restart rises for at least this many fixes
    std::vector<Fix>& fixes = log.fixes;
    const std::vector<DateChange>& dates = log.dates;
    const std::size_t n = fixes.size();
    std::size_t kept = 0, date = 0;
    std::size_t dateEnd = dates.size() > 1 ? dates[1].firstFix : n;
    std::int64_t base = dates[0].day * kDay; // the start of the day the fixes are on
    problems.breakRun();
    const auto drop = [&](std::size_t from, std::size_t to, Trouble why) {
        for (std::size_t j = from; j < to; ++j)
            problems.add(why, fixes[j].line);
    };
    for (std::size_t i = 0; i < n; ++i) {
        while (i >= dateEnd) {
            ++date;
            base = dates[date].day * kDay;
            dateEnd = date + 1 < dates.size() ? dates[date + 1].firstFix : n;
        }
        // Fixes before `kept` hold their times; from i on they still hold the second of day.
        Fix& f = fixes[i];
        std::int64_t t = base + f.time;
        for (;;) {
            if (kept == 0 || t > fixes[kept - 1].time) {
                f.time = t;
                if (kept != i) fixes[kept] = f;
                ++kept;
                break;
            }
            const std::int64_t last = fixes[kept - 1].time;
            if (t == last) {
                problems.add(Trouble::TimeSame, f.line);
                break;
            }
            const std::int64_t step = last - t;
            // The run behind the step: fixes rising from i while still behind `last`.
            std::size_t end = i + 1;
            std::int64_t runLast = t;
            while (end < dateEnd && base + fixes[end].time < last &&
                   base + fixes[end].time > runLast)
                runLast = base + fixes[end++].time;
            const std::size_t run = end - i;
            const std::int64_t after = end < dateEnd ? base + fixes[end].time : -1;
            // The time carries on just after `last`: the run was out of line (a long run only
            // when the time jumps back to where it was, not when it rises to there).
            if (after > last && after - last <= kMaxGapSeconds &&
                (run <= kShortRun || after - runLast > kMaxGapSeconds)) {
                drop(i, end, Trouble::TimeBack);
                i = end - 1;
                break;
            }
            // The fixes kept ahead of this one are out of line if few, or if they span a few
            // minutes that fit between the fix before them and this one (a run logged with a
            // wrong time). A run longer than that is searched no further.
            std::size_t first = kept, ahead = 0;
            while (first > 0 && fixes[first - 1].time > t &&
                   (ahead <= kShortRun || last - fixes[first - 1].time <= kMaxGapSeconds)) {
                --first;
                ++ahead;
            }
            const bool fitsBefore = first > 0 && fixes[first - 1].time <= t;
            const bool shortRun = ahead <= kShortRun && (first > 0 || run > ahead);
            // The run must fit between the fixes around it: as long as it lasts, and not over
            // the time they repeat (a recorder that logs again what it logged before).
            const bool shortSpan = fitsBefore && last - fixes[first].time <= kMaxGapSeconds &&
                                   t - fixes[first - 1].time <= kMaxGapSeconds &&
                                   t - fixes[first - 1].time > last - fixes[first].time;
            if ((shortRun && (first > 0 || step <= kMidnightStep)) || shortSpan) {
                drop(first, kept, Trouble::TimeAhead);
                kept = first;
                continue;
            }
            if (step > kMidnightStep && t + kDay > last) {
                base += kDay;
                t += kDay;
                continue;
            }
            if (step >= kRestartStep && run >= kRestartFixes && t + kDay > last) {
                problems.add(Trouble::TimeRestart, f.line);
                base += kDay;
                t += kDay;
                continue;
            }
            drop(i, end, Trouble::TimeBack);
            i = end - 1;
            break;
        }
    }
    fixes.resize(kept);
}

// The altitude a fix's height is taken from, the same source all log.
struct AltitudeSource {
    bool gnss = false;
    double offset = 0.0; // GNSS less pressure altitude, usually, in this log

    // A single pressure altitude of 0 is a gap in it: the GNSS altitude stands in.
    double of(const Fix& f) const {
        if (gnss) return f.gnssAlt;
        return f.pressureAlt != 0 ? f.pressureAlt : f.gnssAlt - offset;
    }
};

// Whether the GNSS altitude over a run of fixes spreads over tens of metres, as in flight,
// rather than wandering a few metres, as on the ground.
bool GnssMoves(const Fix* fixes, std::size_t n, std::vector<int>& altitudes) {
    constexpr int kMinSpread = 30; // m, between the 10th and the 90th percentile
    altitudes.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (fixes[i].valid) altitudes.push_back(fixes[i].gnssAlt);
    if (altitudes.size() < 10) return false;
    const auto low = altitudes.begin() + static_cast<std::ptrdiff_t>(altitudes.size() / 10);
    const auto high = altitudes.begin() + static_cast<std::ptrdiff_t>(altitudes.size() * 9 / 10);
    std::nth_element(altitudes.begin(), low, altitudes.end());
    const int lowValue = *low;
    std::nth_element(altitudes.begin(), high, altitudes.end());
    return *high - lowValue >= kMinSpread;
}

// The longest run of fixes with one pressure altitude, if it spans a third of the log or
// more: such a run holds one of the fixes at every sixth of the log, so only the runs through
// those are measured, which in flight are a few fixes long. Gives its first fix and length.
std::size_t LongPressureRun(const std::vector<Fix>& fixes, std::size_t& first) {
    const std::size_t n = fixes.size();
    std::size_t best = 0;
    for (std::size_t k = 1; k <= 5; ++k) {
        const std::size_t at = n * k / 6;
        if (at >= first && at < first + best) continue; // in the run found before
        const int value = fixes[at].pressureAlt;
        std::size_t from = at, to = at + 1;
        while (from > 0 && fixes[from - 1].pressureAlt == value)
            --from;
        while (to < n && fixes[to].pressureAlt == value)
            ++to;
        if (to - from > best) {
            best = to - from;
            first = from;
        }
    }
    return best * 3 >= n ? best : 0;
}

// Chooses where the altitude comes from: pressure altitude, unless the log has none (all or
// most fixes at 0), or it is stuck: one value over a third of the log or more while the GNSS
// altitude moves (a failed sensor; on the ground both stay flat). Then GNSS.
AltitudeSource ChooseAltitude(RawLog& log, Problems& problems) {
    constexpr std::size_t kMinStuckFixes = 20;
    const std::vector<Fix>& fixes = log.fixes;
    std::size_t zeroPressure = 0, both = 0;
    double difference = 0.0;
    for (const Fix& f : fixes) {
        if (f.pressureAlt == 0) {
            ++zeroPressure;
        } else if (f.gnssAlt != 0 && f.valid) {
            ++both;
            difference += f.gnssAlt - f.pressureAlt;
        }
    }
    AltitudeSource source;
    source.gnss = zeroPressure * 2 > fixes.size();
    source.offset = both > 0 ? difference / static_cast<double>(both) : 0.0;
    if (source.gnss) return source;
    std::size_t stuck = 0;
    const std::size_t length = LongPressureRun(fixes, stuck);
    if (length >= kMinStuckFixes && fixes[stuck].pressureAlt != 0 &&
        GnssMoves(&fixes[stuck], length, log.scratch.altitudes)) {
        problems.breakRun();
        problems.add(Trouble::PressureStuck, fixes[stuck].line, fixes[stuck].pressureAlt);
        source.gnss = true;
    }
    return source;
}

// Makes the track of the fixes: drops those whose altitude or position jumps at a speed no
// glider reaches, and marks where the track starts anew: at the first fix, after a long gap,
// and where a jump persists. `start` is added to the fixes' times.
void MakeTrack(const std::vector<Fix>& fixes, std::int64_t start, const AltitudeSource& altitude,
               Problems& problems, std::vector<TrackPoint>& points) {
    constexpr double kMaxVerticalSpeed = 50.0; // m/s
    constexpr double kMaxGroundSpeed = 150.0;  // m/s
    constexpr int kMaxDroppedInARow = 5;
    int droppedInARow = 0;
    double cosLat = 1.0, cosLatAt = 1000.0; // the cosine changes slowly: recomputed per 0.1 degree
    problems.breakRun();
    points.resize(fixes.size()); // and cut to the points kept
    std::size_t kept = 0;
    for (const Fix& f : fixes) {
        const double alt = altitude.of(f);
        bool newSegment = kept == 0;
        if (!newSegment) {
            const TrackPoint& prev = points[kept - 1];
            const double dt = static_cast<double>(f.time + start - prev.time);
            newSegment = dt > kMaxGapSeconds;
            if (!newSegment) {
                const double dy = (f.lat - prev.lat) * mapfile::kMetresPerDegree;
                double dLon = f.lon - prev.lon;
                if (dLon > 180.0) dLon -= 360.0;
                if (dLon < -180.0) dLon += 360.0;
                if (std::abs(f.lat - cosLatAt) > 0.1) {
                    cosLatAt = f.lat;
                    cosLat = std::cos(f.lat * (std::numbers::pi / 180.0));
                }
                const double dx = dLon * mapfile::kMetresPerDegree * cosLat;
                const bool altitudeJump = std::abs(alt - prev.alt) > kMaxVerticalSpeed * dt + 5.0;
                const bool positionJump = dx * dx + dy * dy > (kMaxGroundSpeed * dt + 20.0) *
                                                                  (kMaxGroundSpeed * dt + 20.0);
                if (altitudeJump || positionJump) {
                    if (droppedInARow < kMaxDroppedInARow) {
                        ++droppedInARow;
                        problems.add(altitudeJump ? Trouble::AltitudeJump : Trouble::PositionJump,
                                     f.line);
                        continue;
                    }
                    // The jump persists: it is the fixes before it that may be wrong, so the
                    // track goes on from here unconnected to them.
                    problems.add(Trouble::TrackRestart, f.line);
                    newSegment = true;
                }
            }
        }
        droppedInARow = 0;
        TrackPoint& q = points[kept++];
        q.time = f.time + start;
        q.lat = f.lat;
        q.lon = f.lon;
        q.alt = alt;
        q.engineNoise = f.engineNoise;
        q.enginePower = f.enginePower;
        q.line = f.line;
        q.newSegment = newSegment;
    }
    points.resize(kept);
}

// Satellite altitude, unlike pressure altitude, scatters by metres from fix to fix and now and
// then jumps by tens of metres for one or two fixes, within any limit of climb: to the analysis
// such a spike is a pull-up. A point further from the median of the five about it (in its
// stretch of track) than kGnssSpike plus kGnssRate per second to the farther of them is
// taken at that median: the noise stays, the spikes go.
void SmoothGnssSpikes(std::vector<TrackPoint>& points, std::vector<int>& scratch) {
    constexpr double kGnssSpike = 6.0; // m
    constexpr double kGnssRate = 3.0;  // m/s
    const std::size_t n = points.size();
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        scratch[i] = static_cast<int>(std::lround(points[i].alt));
    std::size_t segment = 0; // first point of the current stretch
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i].newSegment) segment = i;
        std::size_t end = i + 1;
        while (end < n && end < i + 3 && !points[end].newSegment)
            ++end;
        const std::size_t from = std::max(segment, i >= 2 ? i - 2 : 0);
        if (end - from < 5) continue;
        int window[5];
        std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(from),
                  scratch.begin() + static_cast<std::ptrdiff_t>(end), window);
        std::nth_element(window, window + 2, window + 5);
        const double span = static_cast<double>(
            std::max(points[end - 1].time - points[i].time, points[i].time - points[from].time));
        if (std::abs(scratch[i] - window[2]) > kGnssSpike + kGnssRate * span)
            points[i].alt = window[2];
    }
}

// The track of the fixes read. Kept out of line: inlined into ReadIgc, it left no room for
// the compiler to inline the reading of B records there, which cost a tenth of the speed.
[[gnu::noinline]] void BuildTrack(RawLog& log, Problems& problems, Track& track,
                                  bool sensorsDeclared) {
    // Times rising on one date need no more than that date added.
    std::int64_t start = 0;
    if (log.stepsBack || log.dates.size() > 1)
        ResolveTimes(log, problems);
    else
        start = log.dates[0].day * 86400;
    const AltitudeSource altitude = ChooseAltitude(log, problems);
    MakeTrack(log.fixes, start, altitude, problems, track.points);
    if (altitude.gnss) SmoothGnssSpikes(track.points, log.scratch.altitudes);
    track.gnssAltitude = altitude.gnss;
    track.heightOffset = altitude.gnss ? 0.0 : altitude.offset;
    if (sensorsDeclared)
        for (const TrackPoint& q : track.points)
            track.engineSensor |= q.engineNoise >= 0 || q.enginePower >= 0;
}

} // namespace

void ReadIgc(std::string_view bytes, Track& track) {
    thread_local Scratch scratch;
    scratch.fixes.clear();
    scratch.dates.clear();
    track.points.clear();
    track.problems.clear();
    track.skipped.clear();
    track.records = 0;
    track.aircraftType.clear();
    track.competitionClass.clear();
    track.recorder.clear();
    track.gnssAltitude = false;
    track.heightOffset = 0.0;
    track.engineSensor = false;

    if (Blank(bytes)) {
        track.skipped = "empty file";
        return;
    }
    if (LooksBinary(bytes)) {
        track.skipped = "binary file, not an IGC log";
        return;
    }

    RawLog log{scratch,       scratch.fixes,      scratch.dates,
               track.records, track.aircraftType, track.competitionClass,
               track.recorder};
    Reader reader(log, track.problems);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    int number = 0;
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* lineEnd = nl ? static_cast<const char*>(nl) : end;
        const char* next = nl ? lineEnd + 1 : end;
        if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
        if (number < 2147483647) ++number;
        reader.line(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), number);
        p = next;
    }

    if (track.records == 0) {
        track.skipped = reader.aRecords == 0 && reader.hRecords == 0
                            ? "not an IGC file: no A, H or B record"
                            : "no B records: the log holds no fixes";
    } else if (log.fixes.empty()) {
        track.skipped =
            "no usable B record: all " + std::to_string(track.records) + " are malformed";
    } else if (log.dates.empty()) {
        track.skipped = "no date: the HFDTE header is missing or malformed";
    }
    if (track.skipped.empty()) BuildTrack(log, reader.problems, track, reader.sensorsDeclared);
    reader.problems.finish();
}

} // namespace flightlog
