#include "flightlog/Igc.h"

#include "flightlog/Calendar.h"
#include "flightlog/TrackRepair.h"

#include <cmath>
#include <cstring>

namespace flightlog {
namespace {

// What can be wrong with a record.
constexpr char kNotARecord[] = "not an IGC record (line does not start with a record letter)";
constexpr char kShortB[] = "B record too short (35 characters needed)";
constexpr char kTimeNotNumber[] = "B record: the time is not a number";
constexpr char kTimeOutOfRange[] =
    "B record: the time is out of range (hours over 23 or minutes or seconds over 59)";
constexpr char kLatNotNumber[] = "B record: the latitude is not a number";
constexpr char kLatMinutes[] = "B record: latitude minutes over 59";
constexpr char kLatOver90[] = "B record: latitude over 90 degrees";
constexpr char kLatHemisphere[] = "B record: latitude is neither N nor S";
constexpr char kLonNotNumber[] = "B record: the longitude is not a number";
constexpr char kLonMinutes[] = "B record: longitude minutes over 59";
constexpr char kLonOver180[] = "B record: longitude over 180 degrees";
constexpr char kLonHemisphere[] = "B record: longitude is neither E nor W";
constexpr char kValidity[] = "B record: validity is neither A nor V";
constexpr char kAltNotNumber[] = "B record: an altitude is not a number";
constexpr char kNoPosition[] = "B record: no position (0 N 0 E); fix dropped";
constexpr char kNoAltitude[] = "B record: void fix without altitude (V, 00000); fix dropped";
constexpr char kBadDate[] = "HFDTE record: no valid date ddmmyy";
constexpr char kBadExtensions[] = "I record malformed; fix extensions ignored";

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
    RawTrack& log;
    ProblemList& problems;
    Extension lad, lod;   // extra digits of the minutes of latitude and longitude
    Extension enl, mop;   // engine noise level, means of propulsion
    bool sensors = false; // the current I record declares ENL or MOP
    int lastSecond = -1;  // second of the day of the fix read before, on the current date
    int aRecords = 0, hRecords = 0;

    explicit Reader(RawTrack& l) : log(l), problems(l.problems) {}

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
            problems.add(kBadDate, line);
            return;
        }
        const int dd = Digits(s.data() + p, 2), mm = Digits(s.data() + p + 2, 2),
                  yy = Digits(s.data() + p + 4, 2);
        const int year = yy < 80 ? 2000 + yy : 1900 + yy;
        if (dd < 0 || mm < 0 || yy < 0 || !ValidDate(year, mm, dd)) {
            problems.add(kBadDate, line);
            return;
        }
        const std::int64_t day = DaysFromCivil(year, mm, dd);
        if (!log.dates.empty() && log.dates.back().day == day) return;
        // The first date holds for the fixes before it too, so the seconds read so far stay the
        // ones the next fix must follow; a later date starts its day afresh.
        if (!log.dates.empty()) lastSecond = -1;
        log.dates.push_back({log.dates.empty() ? 0 : log.fixes.size(), day});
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
            problems.add(kBadExtensions, line);
            return;
        }
        int previousEnd = 35;
        for (int i = 0; i < n; ++i) {
            const char* e = s.data() + 3 + 7 * i;
            const int start = Digits(e, 2), end = Digits(e + 2, 2);
            // Extensions follow the 35 fixed columns in order, without overlap.
            if (start < 0 || end < 0 || start <= previousEnd || end < start) {
                lad = lod = enl = mop = Extension{};
                problems.add(kBadExtensions, line);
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
        log.sensorsDeclared |= sensors;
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
        if (s.size() < 35) return problems.add(kShortB, line);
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
        if (hh < 0 || mi < 0 || ss < 0) return problems.add(kTimeNotNumber, line);
        if (hh > 23 || mi > 59 || ss > 59) return problems.add(kTimeOutOfRange, line);

        const int latDeg = Number(p + 7, 2), latMin = Number(p + 9, 5);
        if (latDeg < 0 || latMin < 0) return problems.add(kLatNotNumber, line);
        if (latMin >= 60000) return problems.add(kLatMinutes, line);
        if (p[14] != 'N' && p[14] != 'S') return problems.add(kLatHemisphere, line);
        const int lonDeg = Number(p + 15, 3), lonMin = Number(p + 18, 5);
        if (lonDeg < 0 || lonMin < 0) return problems.add(kLonNotNumber, line);
        if (lonMin >= 60000) return problems.add(kLonMinutes, line);
        if (p[23] != 'E' && p[23] != 'W') return problems.add(kLonHemisphere, line);
        // Thousandths of minutes; the reciprocal spares a division per coordinate.
        constexpr double kPerThousandth = 1.0 / 60000.0;
        double lat = (latDeg * 60000 + latMin) * kPerThousandth;
        double lon = (lonDeg * 60000 + lonMin) * kPerThousandth;
        if (lad.length > 0) lat += FinerThousandths(s, lad) * kPerThousandth;
        if (lod.length > 0) lon += FinerThousandths(s, lod) * kPerThousandth;
        if (lat > 90.0) return problems.add(kLatOver90, line);
        if (lon > 180.0) return problems.add(kLonOver180, line);
        if (p[24] != 'A' && p[24] != 'V') return problems.add(kValidity, line);
        int pressure = 0, gnss = 0;
        if constexpr (Number == &Unchecked) {
            pressure = Unchecked(p + 25, 5);
            gnss = Unchecked(p + 30, 5);
        } else if (!Altitude(p + 25, pressure) || !Altitude(p + 30, gnss)) {
            return problems.add(kAltNotNumber, line);
        }
        if (latDeg == 0 && latMin == 0 && lonDeg == 0 && lonMin == 0)
            return problems.add(kNoPosition, line);
        // A recorder without a fix writes its last position with no altitude at all.
        if ((pressure | gnss) == 0 && p[24] == 'V') return problems.add(kNoAltitude, line);
        if (p[14] == 'S') lat = -lat;
        if (p[23] == 'W') lon = -lon;

        // Whether the time goes on is settled once all fixes are read (ResolveTimes): a fix
        // out of line shows only by the fixes after it.
        const int secondOfDay = hh * 3600 + mi * 60 + ss;
        if (secondOfDay <= lastSecond) {
            if (secondOfDay == lastSecond) return problems.add(kTimeSame, line);
            log.stepsBack = true;
        }
        lastSecond = secondOfDay;

        // Filled where it lies in the vector, field by field: no whole Fix is copied per record.
        RawFix& f = log.fixes.emplace_back();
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
            if (s[0] < 'A' || s[0] > 'Z') problems.add(kNotARecord, number);
            break;
        }
    }
};

} // namespace

void ReadIgcRecords(std::string_view bytes, RawTrack& raw) {
    Reader reader(raw);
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

    if (raw.records == 0) {
        raw.skipped = reader.aRecords == 0 && reader.hRecords == 0
                          ? "not an IGC file: no A, H or B record"
                          : "no B records: the log holds no fixes";
    } else if (raw.fixes.empty()) {
        raw.skipped = "no usable B record: all " + std::to_string(raw.records) + " are malformed";
    } else if (raw.dates.empty()) {
        raw.skipped = "no date: the HFDTE header is missing or malformed";
    }
}

} // namespace flightlog
