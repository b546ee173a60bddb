#include "flightlog/Gpx.h"

#include "flightlog/Calendar.h"
#include "flightlog/TrackRepair.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace flightlog {
namespace {

constexpr char kNoPosition[] = "GPX track point: no valid lat and lon; point dropped";
constexpr char kZeroPosition[] = "GPX track point: no position (0 N 0 E); point dropped";
constexpr char kNoTime[] = "GPX track point: no valid time (yyyy-mm-ddThh:mm:ssZ); point dropped";
constexpr char kNoElevation[] = "GPX track point: no valid elevation (ele); point dropped";
constexpr std::size_t kMaxNameLength = 200;

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && Blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && Blank(v.back()))
        v.remove_suffix(1);
    return v;
}

// A tag as the scan meets it: its name without a namespace prefix, its attributes' text.
struct Tag {
    std::string_view name;
    std::string_view attributes;
    bool closing = false;     // </name>
    bool selfClosing = false; // <name ... />
    int line = 0;
};

// Walks the tags of the text in order, keeping the line; comments, declarations and CDATA are
// passed over.
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    bool next(Tag& tag) {
        for (;;) {
            const std::size_t open = s_.find('<', pos_);
            if (open == std::string_view::npos) return false;
            advance(open);
            if (skip("<!--", "-->") || skip("<![CDATA[", "]]>") || skip("<?", "?>") ||
                skip("<!", ">"))
                continue;
            const std::size_t close = s_.find('>', pos_);
            if (close == std::string_view::npos) return false;
            std::string_view body = s_.substr(pos_ + 1, close - pos_ - 1);
            tag = Tag{};
            tag.line = line_;
            advance(close + 1);
            if (!body.empty() && body.front() == '/') {
                tag.closing = true;
                body.remove_prefix(1);
            }
            if (!body.empty() && body.back() == '/') {
                tag.selfClosing = true;
                body.remove_suffix(1);
            }
            std::size_t end = 0;
            while (end < body.size() && !Blank(body[end]))
                ++end;
            tag.name = body.substr(0, end);
            tag.attributes = body.substr(end);
            if (const std::size_t colon = tag.name.rfind(':'); colon != std::string_view::npos)
                tag.name.remove_prefix(colon + 1);
            return true;
        }
    }

    // The text up to the next tag.
    std::string_view text() {
        std::size_t end = s_.find('<', pos_);
        if (end == std::string_view::npos) end = s_.size();
        const std::string_view t = s_.substr(pos_, end - pos_);
        advance(end);
        return t;
    }

private:
    void advance(std::size_t to) {
        line_ += static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                             s_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        pos_ = to;
    }

    bool skip(std::string_view start, std::string_view end) {
        if (s_.substr(pos_, start.size()) != start) return false;
        const std::size_t at = s_.find(end, pos_ + start.size());
        advance(at == std::string_view::npos ? s_.size() : at + end.size());
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// The value of an attribute (name="value" or name='value'), or empty.
std::string_view Attribute(std::string_view attributes, std::string_view name) {
    for (std::size_t at = attributes.find(name); at != std::string_view::npos;
         at = attributes.find(name, at + 1)) {
        if (at == 0 || !Blank(attributes[at - 1])) continue;
        std::size_t p = at + name.size();
        while (p < attributes.size() && Blank(attributes[p]))
            ++p;
        if (p >= attributes.size() || attributes[p] != '=') continue;
        ++p;
        while (p < attributes.size() && Blank(attributes[p]))
            ++p;
        if (p >= attributes.size() || (attributes[p] != '"' && attributes[p] != '\'')) continue;
        const std::size_t end = attributes.find(attributes[p], p + 1);
        if (end == std::string_view::npos) return {};
        return attributes.substr(p + 1, end - p - 1);
    }
    return {};
}

bool Number(std::string_view text, double& out) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

int Digits(std::string_view s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// An ISO 8601 time as GPX writes it, "2019-07-15T11:01:35Z", with or without fractions of a
// second (dropped) and with a zone "Z", "+02:00", "+0200" or none (UTC). Seconds since 1970.
bool UtcTime(std::string_view text, std::int64_t& out) {
    const std::string_view t = Trimmed(text);
    if (t.size() < 19) return false;
    const int year = Digits(t, 0, 4), month = Digits(t, 5, 2), day = Digits(t, 8, 2);
    const int hour = Digits(t, 11, 2), minute = Digits(t, 14, 2), second = Digits(t, 17, 2);
    if (year < 1980 || year > 2100 || t[4] != '-' || t[7] != '-' ||
        (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':' ||
        !ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    std::size_t p = 19;
    if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9')
            ++p;
    }
    std::int64_t offset = 0;
    if (p < t.size()) {
        if (t[p] == 'Z' && p + 1 == t.size()) {
            ++p;
        } else if (t[p] == '+' || t[p] == '-') {
            const int oh = Digits(t, p + 1, 2);
            const std::size_t m = p + 3 < t.size() && t[p + 3] == ':' ? p + 4 : p + 3;
            const int om = Digits(t, m, 2);
            if (oh < 0 || oh > 14 || om < 0 || om > 59 || m + 2 != t.size()) return false;
            offset = (t[p] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
            p = t.size();
        } else {
            return false;
        }
    }
    if (p != t.size()) return false;
    out = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return true;
}

// One track point as read, until its end tag.
struct Point {
    bool open = false;
    bool position = false;
    double lat = 0.0, lon = 0.0;
    bool timed = false;
    std::int64_t time = 0;
    bool elevated = false;
    double ele = 0.0;
    int line = 0;
};

class Reader {
public:
    explicit Reader(RawTrack& raw) : raw_(raw) {}

    void start(const Tag& tag) {
        point_ = Point{};
        point_.open = true;
        point_.line = tag.line;
        point_.position = Number(Attribute(tag.attributes, "lat"), point_.lat) &&
                          Number(Attribute(tag.attributes, "lon"), point_.lon) &&
                          std::abs(point_.lat) <= 90.0 && std::abs(point_.lon) <= 180.0;
        if (tag.selfClosing) finish();
    }

    void field(const Tag& tag, Scanner& scan) {
        if (!point_.open || tag.closing || tag.selfClosing) return;
        if (tag.name == "ele") point_.elevated = Number(scan.text(), point_.ele);
        if (tag.name == "time") point_.timed = UtcTime(scan.text(), point_.time);
    }

    void finish() {
        if (!point_.open) return;
        point_.open = false;
        ++raw_.records;
        const Point& p = point_;
        if (!p.position) return raw_.problems.add(kNoPosition, p.line);
        if (p.lat == 0.0 && p.lon == 0.0) return raw_.problems.add(kZeroPosition, p.line);
        if (!p.timed) return raw_.problems.add(kNoTime, p.line);
        if (!p.elevated || std::abs(p.ele) > 99999.0)
            return raw_.problems.add(kNoElevation, p.line);
        if (p.time <= lastTime_) {
            if (p.time == lastTime_) return raw_.problems.add(kTimeSame, p.line);
            raw_.stepsBack = true;
        }
        lastTime_ = p.time;
        const std::int64_t day = p.time >= 0 ? p.time / 86400 : (p.time - 86399) / 86400;
        if (raw_.dates.empty() || raw_.dates.back().day != day)
            raw_.dates.push_back({raw_.fixes.size(), day});
        RawFix& f = raw_.fixes.emplace_back();
        f.time = p.time - day * 86400;
        f.lat = p.lat;
        f.lon = p.lon;
        f.pressureAlt = 0; // GPX holds the satellites' altitude only
        f.gnssAlt = static_cast<int>(std::lround(p.ele));
        f.line = p.line;
    }

private:
    RawTrack& raw_;
    Point point_;
    std::int64_t lastTime_ = INT64_MIN;
};

} // namespace

bool LooksLikeGpx(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::size_t p = 0;
    while (p < bytes.size() && Blank(bytes[p]))
        ++p;
    bytes.remove_prefix(p);
    if (bytes.substr(0, 5) != "<?xml" && bytes.substr(0, 4) != "<gpx") return false;
    return bytes.substr(0, 4096).find("<gpx") != std::string_view::npos;
}

void ReadGpxRecords(std::string_view bytes, RawTrack& raw) {
    Scanner scan(bytes);
    Reader reader(raw);
    Tag tag;
    bool gpx = false;
    while (scan.next(tag)) {
        if (tag.name == "gpx" && !tag.closing) {
            gpx = true;
            const std::string_view creator = Trimmed(Attribute(tag.attributes, "creator"));
            raw.recorder.assign(creator.substr(0, kMaxNameLength));
        } else if (tag.name == "trkpt") {
            if (tag.closing)
                reader.finish();
            else
                reader.start(tag);
        } else if (tag.name == "trkseg" || tag.name == "trk") {
            reader.finish(); // a point left open ends with its segment
        } else {
            reader.field(tag, scan);
        }
    }
    reader.finish();
    if (!gpx) {
        raw.skipped = "not a GPX file: no gpx element";
    } else if (raw.records == 0) {
        raw.skipped = "no track points: the GPX file holds no trk/trkseg/trkpt";
    } else if (raw.fixes.empty()) {
        raw.skipped = "no usable track point: all " + std::to_string(raw.records) +
                      " lack a position, a time or an elevation";
    }
}

} // namespace flightlog
