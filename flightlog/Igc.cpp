#include "flightlog/Igc.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace flightlog {
namespace {

// A B record as read, before the altitude is chosen.
struct Fix {
    UtcSeconds time = 0;
    double lat = 0.0;
    double lon = 0.0;
    double alt = 0.0;
    int pressureAlt = 0;
    int gnssAlt = 0;
    int line = 0;
    bool valid = true;
    bool newSegment = false;
};

// The fixes of one log before they become the track, kept per thread.
struct RawLog {
    std::vector<Fix> fixes;
    std::vector<LogProblem>& problems;
    std::int64_t& records;
    int year = 0, month = 0, day = 0;
    bool gnssAltitude = false;
    int extensions = 0;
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
    TimeSame,
    TimeBack,
    BadDate,
    BadExtensions,
    AltitudeJump,
    PositionJump,
    TrackRestart,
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
    case Trouble::TimeSame:
        return "time does not advance; fix dropped";
    case Trouble::TimeBack:
        return "time goes backwards; fix dropped";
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
    case Trouble::Count:
        break;
    }
    return "";
}

// Gathers problems without growing without bound on hostile input.
class Problems {
public:
    explicit Problems(std::vector<LogProblem>& out) : out_(out) {}

    void add(Trouble t, int line) {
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
        entries_.push_back({t, line, line, 1});
    }

    // Fix dropping happens in a second pass; its problems must not merge with the first's.
    void breakRun() { last_ = Trouble::Count; }

    void finish() {
        for (const Entry& e : entries_) {
            LogProblem p;
            p.line = e.firstLine;
            p.reason = Text(e.trouble);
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

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

bool ValidDate(int y, int m, int d) {
    if (m < 1 || m > 12 || d < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

struct Extension {
    int start = 0; // 0-based column
    int length = 0;
};

struct Reader {
    RawLog& log;
    Problems problems;
    Extension lad, lod; // extra digits of the minutes of latitude and longitude
    std::int64_t dayOffset = 0;
    std::int64_t lastTime = -1;
    int aRecords = 0, hRecords = 0;
    bool dateSeen = false;

    explicit Reader(RawLog& l) : log(l), problems(l.problems) {}

    void header(std::string_view s, int line) {
        // HFDTEddmmyy, HFDTEDATE:ddmmyy,nn and HFDTEDATE: ddmmyy; the source letter may vary.
        if (s.size() < 5 || s.substr(2, 3) != "DTE" || dateSeen) return;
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
        log.year = year;
        log.month = mm;
        log.day = dd;
        dateSeen = true;
    }

    void extensions(std::string_view s, int line) {
        lad = lod = Extension{};
        log.extensions = 0;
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
                lad = lod = Extension{};
                problems.add(Trouble::BadExtensions, line);
                return;
            }
            previousEnd = end;
            const std::string_view code(e + 4, 3);
            const Extension x{start - 1, end - start + 1};
            if (code == "LAD" && x.length <= 4) lad = x;
            if (code == "LOD" && x.length <= 4) lod = x;
        }
        log.extensions = n;
    }

    // Extra decimal digits of minutes from an extension, as a fraction of a thousandth.
    static double Extra(std::string_view s, const Extension& x) {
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
        if (lad.length > 0) lat += Extra(s, lad) * kPerThousandth;
        if (lod.length > 0) lon += Extra(s, lod) * kPerThousandth;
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
        if (p[14] == 'S') lat = -lat;
        if (p[23] == 'W') lon = -lon;

        // Time of day from the log's date; past midnight the day goes on.
        const std::int64_t secondOfDay = hh * 3600 + mi * 60 + ss;
        std::int64_t t = dayOffset * 86400 + secondOfDay;
        if (lastTime >= 0 && t <= lastTime) {
            if (t == lastTime) return problems.add(Trouble::TimeSame, line);
            if (lastTime - t > 12 * 3600) {
                ++dayOffset;
                t += 86400;
            } else {
                return problems.add(Trouble::TimeBack, line);
            }
        }
        lastTime = t;

        // Filled in place: a Fix built aside and copied in stalled on store forwarding.
        Fix& f = log.fixes.emplace_back();
        f.time = t;
        f.lat = lat;
        f.lon = lon;
        f.pressureAlt = pressure;
        f.gnssAlt = gnss;
        f.line = line;
        f.valid = p[24] == 'A';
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

// Chooses the altitude of each fix: pressure altitude, unless the log has none (all or most
// fixes at 0), then GNSS; a single pressure altitude stuck at 0 is replaced by GNSS altitude
// shifted by the usual difference between the two in this log.
void ChooseAltitude(RawLog& log) {
    std::size_t zeroPressure = 0, both = 0;
    double difference = 0.0;
    for (const Fix& f : log.fixes) {
        if (f.pressureAlt == 0) {
            ++zeroPressure;
        } else if (f.gnssAlt != 0 && f.valid) {
            ++both;
            difference += f.gnssAlt - f.pressureAlt;
        }
    }
    log.gnssAltitude = zeroPressure * 2 > log.fixes.size();
    const double offset = both > 0 ? difference / static_cast<double>(both) : 0.0;
    for (Fix& f : log.fixes) {
        if (log.gnssAltitude)
            f.alt = f.gnssAlt;
        else
            f.alt = f.pressureAlt != 0 ? f.pressureAlt : f.gnssAlt - offset;
    }
}

// Drops fixes whose altitude or position jumps at a speed no glider reaches, and marks where
// the track starts anew: at the first fix, after a long gap, and where a jump persists.
void FilterJumps(RawLog& log, Problems& problems) {
    constexpr double kMaxVerticalSpeed = 50.0; // m/s
    constexpr double kMaxGroundSpeed = 150.0;  // m/s
    constexpr int kMaxDroppedInARow = 5;
    constexpr double kMetresPerDegree = 111195.0; // on the mean Earth radius
    std::vector<Fix>& fixes = log.fixes;
    std::size_t kept = 0;
    int droppedInARow = 0;
    double cosLat = 1.0, cosLatAt = 1000.0; // the cosine changes slowly: recomputed per 0.1 degree
    problems.breakRun();
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        Fix& f = fixes[i]; // fixes[kept] is never beyond it
        if (kept == 0) {
            f.newSegment = true;
            if (kept != i) fixes[kept] = f;
            ++kept;
            continue;
        }
        const Fix& prev = fixes[kept - 1];
        const double dt = static_cast<double>(f.time - prev.time);
        if (dt > kMaxGapSeconds) {
            f.newSegment = true;
            droppedInARow = 0;
            if (kept != i) fixes[kept] = f;
            ++kept;
            continue;
        }
        const double dy = (f.lat - prev.lat) * kMetresPerDegree;
        double dLon = f.lon - prev.lon;
        if (dLon > 180.0) dLon -= 360.0;
        if (dLon < -180.0) dLon += 360.0;
        if (std::abs(f.lat - cosLatAt) > 0.1) {
            cosLatAt = f.lat;
            cosLat = std::cos(f.lat * (std::numbers::pi / 180.0));
        }
        const double dx = dLon * kMetresPerDegree * cosLat;
        const bool altitudeJump = std::abs(f.alt - prev.alt) > kMaxVerticalSpeed * dt + 5.0;
        const bool positionJump =
            dx * dx + dy * dy > (kMaxGroundSpeed * dt + 20.0) * (kMaxGroundSpeed * dt + 20.0);
        if (altitudeJump || positionJump) {
            if (droppedInARow < kMaxDroppedInARow) {
                ++droppedInARow;
                problems.add(altitudeJump ? Trouble::AltitudeJump : Trouble::PositionJump, f.line);
                continue;
            }
            // The jump persists: it is the fixes before it that may be wrong, so the track
            // goes on from here unconnected to them.
            problems.add(Trouble::TrackRestart, f.line);
            f.newSegment = true;
        }
        droppedInARow = 0;
        if (kept != i) fixes[kept] = f;
        ++kept;
    }
    fixes.resize(kept);
}

} // namespace

void ReadIgc(std::string_view bytes, Track& track) {
    thread_local std::vector<Fix> fixes;
    fixes.clear();
    track.points.clear();
    track.problems.clear();
    track.skipped.clear();
    track.records = 0;
    track.aircraftType.clear();
    track.gnssAltitude = false;
    track.engineSensor = false;
    RawLog log{std::move(fixes), track.problems, track.records};

    if (Blank(bytes)) {
        track.skipped = "empty file";
        fixes = std::move(log.fixes);
        return;
    }
    if (LooksBinary(bytes)) {
        track.skipped = "binary file, not an IGC log";
        fixes = std::move(log.fixes);
        return;
    }

    Reader reader(log);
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
    } else if (!reader.dateSeen) {
        track.skipped = "no date: the HFDTE header is missing or malformed";
    }
    if (track.skipped.empty()) {
        ChooseAltitude(log);
        FilterJumps(log, reader.problems);
        const std::int64_t epoch = DaysFromCivil(log.year, log.month, log.day) * 86400;
        track.points.resize(log.fixes.size());
        for (std::size_t i = 0; i < log.fixes.size(); ++i) {
            const Fix& f = log.fixes[i];
            TrackPoint& q = track.points[i];
            q.time = f.time + epoch;
            q.lat = f.lat;
            q.lon = f.lon;
            q.alt = f.alt;
            q.line = f.line;
            q.newSegment = f.newSegment;
        }
        track.gnssAltitude = log.gnssAltitude;
    }
    reader.problems.finish();
    fixes = std::move(log.fixes);
}

} // namespace flightlog
