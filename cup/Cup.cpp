#include "cup/Cup.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cup {

namespace {

std::string DegreesMinutes(double value, int degreeDigits, char positive, char negative) {
    const long long thousandths = std::llround(std::fabs(value) * 60000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%03lld%c", degreeDigits, thousandths / 60000,
                  thousandths % 60000 / 1000, thousandths % 1000, value < 0 ? negative : positive);
    return text;
}

std::string Quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

// Quoted when asked to and not empty, or when the field could not be read back without.
std::string Field(const std::string& s, bool quote) {
    if ((quote && !s.empty()) || s.find_first_of(",\"") != std::string::npos) return Quoted(s);
    return s;
}

} // namespace

std::string FormatLatitude(double lat) {
    return DegreesMinutes(lat, 2, 'N', 'S');
}

std::string FormatLongitude(double lon) {
    return DegreesMinutes(lon, 3, 'E', 'W');
}

std::string FormatCup(const std::vector<Waypoint>& waypoints, const WriteOptions& options) {
    std::string text = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
    for (const Waypoint& w : waypoints)
        text += Field(w.name, true) + "," + Field(w.code, options.quoteCodes) + "," +
                Field(w.country, false) + "," + FormatLatitude(w.lat) + "," +
                FormatLongitude(w.lon) + "," + Field(w.elevation, false) + "," +
                std::to_string(w.style) + ",,,," + Field(w.description, true) + "\r\n";
    return text;
}

// Reading.

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// DD(D)MM.mmm followed by one of the two hemisphere letters.
bool ParseAngle(std::string_view s, int degreeDigits, int maxDegrees, char positive, char negative,
                double& out) {
    s = Trim(s);
    if (s.size() < static_cast<std::size_t>(degreeDigits) + 3) return false;
    const char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    if (hemi != positive && hemi != negative) return false;
    s.remove_suffix(1);
    const std::size_t intDigits = static_cast<std::size_t>(degreeDigits) + 2;
    for (std::size_t i = 0; i < intDigits; ++i)
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    int degrees = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(degreeDigits); ++i)
        degrees = degrees * 10 + (s[i] - '0');
    double minutes = (s[intDigits - 2] - '0') * 10 + (s[intDigits - 1] - '0');
    std::string_view frac = s.substr(intDigits);
    if (!frac.empty()) {
        if (frac.front() != '.') return false;
        frac.remove_prefix(1);
        double scale = 0.1;
        for (char c : frac) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            minutes += (c - '0') * scale;
            scale /= 10.0;
        }
    }
    if (minutes >= 60.0) return false;
    const double value = degrees + minutes / 60.0;
    if (value > maxDegrees) return false;
    out = hemi == positive ? value : -value;
    return true;
}

std::string LinePrefix(int line) {
    return "line " + std::to_string(line) + ": ";
}

} // namespace

std::vector<std::string> SplitCupLine(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back(Trim(field));
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    fields.emplace_back(Trim(field));
    return fields;
}

bool ParseCupLatitude(std::string_view s, double& degrees) {
    return ParseAngle(s, 2, 90, 'N', 'S', degrees);
}

bool ParseCupLongitude(std::string_view s, double& degrees) {
    return ParseAngle(s, 3, 180, 'E', 'W', degrees);
}

CupFile ReadCup(std::string_view text) {
    CupFile out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        if (Trim(line).substr(0, 5) == "-----") {
            if (Trim(line).find("Related Tasks") != std::string_view::npos) break;
        }
        const std::vector<std::string> f = SplitCupLine(line);
        if (lineNo == 1 && IEquals(f[0], "name")) continue;
        Waypoint w;
        w.line = lineNo;
        if (f.size() < 5) {
            if (lineNo == 1) continue; // some other header
            out.problems.push_back(LinePrefix(lineNo) + "fewer than five fields, left out");
            continue;
        }
        if (!ParseCupLatitude(f[3], w.lat)) {
            if (lineNo == 1) continue;
            out.problems.push_back(LinePrefix(lineNo) + "latitude \"" + f[3] +
                                   "\" is not of the form DDMM.mmmN, left out");
            continue;
        }
        if (!ParseCupLongitude(f[4], w.lon)) {
            out.problems.push_back(LinePrefix(lineNo) + "longitude \"" + f[4] +
                                   "\" is not of the form DDDMM.mmmE, left out");
            continue;
        }
        w.name = f[0];
        w.code = f[1];
        w.country = f[2];
        if (f.size() > 5) w.elevation = f[5];
        if (f.size() > 6 && !f[6].empty()) {
            const std::string& s = f[6];
            const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), w.style);
            if (ec != std::errc{} || p != s.data() + s.size()) {
                out.problems.push_back(LinePrefix(lineNo) + "style \"" + s +
                                       "\" is not a number, taken as 0");
                w.style = 0;
            }
        }
        if (f.size() > 10) w.description = f[10];
        out.waypoints.push_back(std::move(w));
    }
    return out;
}

} // namespace cup
