#include "cup/Cup.h"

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

} // namespace cup
