#include "tools/sim/MovedLog.h"

#include <algorithm>
#include <cstddef>

namespace sim {

namespace {

// A signed position in thousandths of a minute from `digits` digits of degrees and five of
// thousandths of a minute at line[at], and the hemisphere letter after them; false where they
// are not that.
bool ReadPosition(const char* line, std::size_t at, std::size_t digits, char plus, char minus,
                  long& value) {
    long degrees = 0, thousandths = 0;
    for (std::size_t i = 0; i < digits + 5; ++i) {
        const char c = line[at + i];
        if (c < '0' || c > '9') return false;
        long& part = i < digits ? degrees : thousandths;
        part = part * 10 + (c - '0');
    }
    const char hemisphere = line[at + digits + 5];
    if (hemisphere != plus && hemisphere != minus) return false;
    value = (degrees * 60000 + thousandths) * (hemisphere == plus ? 1 : -1);
    return true;
}

void WritePosition(char* line, std::size_t at, std::size_t digits, char plus, char minus,
                   long value) {
    line[at + digits + 5] = value < 0 ? minus : plus;
    long rest = value < 0 ? -value : value;
    const long degrees = rest / 60000;
    rest %= 60000;
    for (std::size_t i = digits + 5; i-- > digits; rest /= 10)
        line[at + i] = static_cast<char>('0' + rest % 10);
    long d = degrees;
    for (std::size_t i = digits; i-- > 0; d /= 10)
        line[at + i] = static_cast<char>('0' + d % 10);
}

} // namespace

std::string MovedLog(std::string_view log, long north, long east) {
    // B HHMMSS DDMMmmm(N|S) DDDMMmmm(E|W): the IGC fix's position.
    constexpr long kMaxLat = 90L * 60000 - 1, kMaxLon = 180L * 60000 - 1;
    std::string out(log);
    for (std::size_t pos = 0; pos < out.size();) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        char* line = out.data() + pos;
        long lat = 0, lon = 0;
        if (end - pos >= 24 && line[0] == 'B') {
            if (ReadPosition(line, 7, 2, 'N', 'S', lat))
                WritePosition(line, 7, 2, 'N', 'S', std::clamp(lat + north, -kMaxLat, kMaxLat));
            if (ReadPosition(line, 15, 3, 'E', 'W', lon))
                WritePosition(line, 15, 3, 'E', 'W', std::clamp(lon + east, -kMaxLon, kMaxLon));
        }
        pos = end + 1;
    }
    return out;
}

} // namespace sim
