#include "flightlog/TimeFilter.h"

#include "flightlog/Calendar.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace flightlog {
namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The local solar day of a moment at a longitude, as days since 1970-01-01.
std::int64_t SolarDay(double utcSeconds, double lon) {
    return static_cast<std::int64_t>(std::floor((utcSeconds + lon / 360.0 * 86400.0) / 86400.0));
}

bool Number(std::string_view text, double& out) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

bool Date(std::string_view text, std::int64_t& day) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto field = [&](std::size_t at, std::size_t n, int& v) {
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + n, v);
        return ec == std::errc() && ptr == text.data() + at + n;
    };
    if (!field(0, 4, y) || !field(5, 2, m) || !field(8, 2, d) || !ValidDate(y, m, d)) return false;
    day = DaysFromCivil(y, m, d);
    return true;
}

std::string Hours(double h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", h);
    return buf;
}

} // namespace

bool TimeFilter::keep(double utcSeconds, double lat, double lon, SunCache& cache) const {
    const std::int64_t day = SolarDay(utcSeconds, lon);
    if (firstDay && (day < *firstDay || day > *lastDay)) return false;
    if (months != 0xFFF) {
        int y = 0, m = 0, d = 0;
        CivilFromDays(day, y, m, d);
        if (!(months >> (m - 1) & 1u)) return false;
    }
    if (!hoursFrom) return true;
    const int latKey = static_cast<int>(std::lround(lat * 20.0));
    const int lonKey = static_cast<int>(std::lround(lon * 20.0));
    if (cache.day != day || cache.latKey != latKey || cache.lonKey != lonKey) {
        cache.day = day;
        cache.latKey = latKey;
        cache.lonKey = lonKey;
        cache.sunrise = SunriseOfDay(static_cast<UtcSeconds>(std::floor(utcSeconds)), lat, lon);
    }
    if (cache.sunrise.kind == DayKind::PolarNight) return false;
    const double hours = (utcSeconds - static_cast<double>(cache.sunrise.time)) / 3600.0;
    return hours >= *hoursFrom && hours < *hoursTo;
}

std::string TimeFilter::describe() const {
    std::string out;
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (months != 0xFFF && months != 0) {
        // The months kept as one run, wrapping through the new year if need be.
        int first = 0;
        while (first < 12 && ((months >> first & 1u) == 0 || (months >> ((first + 11) % 12) & 1u)))
            ++first;
        int last = first;
        while ((months >> ((last + 1) % 12) & 1u) && (last + 1) % 12 != first)
            last = (last + 1) % 12;
        add(first == last ? std::string(kMonthNames[first])
                          : std::string(kMonthNames[first]) + "-" + kMonthNames[last]);
    }
    if (hoursFrom) add(Hours(*hoursFrom) + "-" + Hours(*hoursTo) + " h after sunrise");
    if (firstDay) {
        int y = 0, m = 0, d = 0;
        char buf[48];
        CivilFromDays(*firstDay, y, m, d);
        int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        CivilFromDays(*lastDay, y, m, d);
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " to %04d-%02d-%02d", y, m,
                      d);
        add(buf);
    }
    return out;
}

bool ParseMonths(std::string_view text, TimeFilter& filter, std::string& error) {
    const std::size_t dash = text.find('-');
    double a = 0, b = 0;
    const bool ok = dash == std::string_view::npos
                        ? Number(text, a) && (b = a, true)
                        : Number(text.substr(0, dash), a) && Number(text.substr(dash + 1), b);
    if (!ok || a != std::floor(a) || b != std::floor(b) || a < 1 || a > 12 || b < 1 || b > 12) {
        error = "months: expected FROM-TO with months 1 to 12, e.g. 5-7 or 11-2";
        return false;
    }
    filter.months = 0;
    for (int m = static_cast<int>(a) - 1;; m = (m + 1) % 12) {
        filter.months |= 1u << m;
        if (m == static_cast<int>(b) - 1) break;
    }
    return true;
}

bool ParseHoursAfterSunrise(std::string_view text, TimeFilter& filter, std::string& error) {
    const std::size_t dash = text.find('-', 1);
    double a = 0, b = 0;
    if (dash == std::string_view::npos || !Number(text.substr(0, dash), a) ||
        !Number(text.substr(dash + 1), b) || a < 0 || b <= a || b > 24) {
        error = "hours after sunrise: expected FROM-TO, 0 <= FROM < TO <= 24, e.g. 2-6";
        return false;
    }
    filter.hoursFrom = a;
    filter.hoursTo = b;
    return true;
}

bool ParseDates(std::string_view text, TimeFilter& filter, std::string& error) {
    const std::size_t dots = text.find("..");
    std::int64_t a = 0, b = 0;
    if (dots == std::string_view::npos || !Date(text.substr(0, dots), a) ||
        !Date(text.substr(dots + 2), b) || b < a) {
        error = "dates: expected FROM..TO as YYYY-MM-DD..YYYY-MM-DD, FROM not after TO";
        return false;
    }
    filter.firstDay = a;
    filter.lastDay = b;
    return true;
}

} // namespace flightlog
