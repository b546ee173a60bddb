#include "mapbuild/MapOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapbuild {

namespace {

constexpr std::size_t kAirportRoom =
    static_cast<std::size_t>(mapfile::kInfoOffset - mapfile::kAirportListOffset);
const std::string kEndLine = "0 0\n";

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

AirportList MakeAirportList(const std::vector<Waypoint>& waypoints, const Placement& p) {
    AirportList out;
    struct Candidate {
        std::int64_t distance; // squared, in cells
        int row, col, line;
    };
    std::vector<Candidate> candidates;
    const int centre = mapfile::kGridSize / 2;
    for (const Waypoint& w : waypoints) {
        if (!IsAirfieldStyle(w.style)) {
            ++out.notAirfields;
            continue;
        }
        int row = 0, col = 0;
        if (!CellOf(p.header, w.lat, w.lon, row, col)) {
            ++out.outside;
            continue;
        }
        if (col == 0) {
            ++out.inColumnZero;
            out.notes.push_back("airfield \"" + w.name + "\" (line " + std::to_string(w.line) +
                                ") lies in column 0, which the airport list cannot hold: "
                                "left out");
            continue;
        }
        const std::int64_t dr = row - centre, dc = col - centre;
        candidates.push_back({dr * dr + dc * dc, row, col, w.line});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.distance, a.row, a.col, a.line) <
               std::tie(b.distance, b.row, b.col, b.line);
    });
    std::set<std::pair<int, int>> listed;
    for (const Candidate& c : candidates) {
        if (!listed.insert({c.row, c.col}).second) {
            ++out.sameCell;
            continue;
        }
        const std::string line = std::to_string(c.col) + " " + std::to_string(c.row) + "\n";
        if (out.text.size() + line.size() + kEndLine.size() > kAirportRoom) {
            ++out.leftOut;
            continue;
        }
        out.text += line;
        ++out.written;
    }
    out.text += kEndLine;
    if (out.leftOut > 0)
        out.notes.push_back(Plural(out.leftOut, "airfield", "airfields") +
                            " farther from the centre did not fit in the airport list: left "
                            "out");
    if (out.outside > 0)
        out.notes.push_back(Plural(out.outside, "airfield lies", "airfields lie") + " off the map");
    if (out.written == 0) out.notes.push_back("no airfield on the map: the map has no airports");
    return out;
}

std::string UtcDate(std::int64_t utcSeconds) {
    return UtcDateTime(utcSeconds).substr(0, 10);
}

std::string UtcDateTime(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string MakeInfoText(std::int64_t flights, std::int64_t firstTakeoff, std::int64_t lastTakeoff,
                         const std::string& polar) {
    std::string text = "Thermal map built by vyl-build from " + std::to_string(flights) +
                       (flights == 1 ? " flight" : " flights");
    if (flights > 0) {
        text += ", " + UtcDate(firstTakeoff);
        if (UtcDate(lastTakeoff) != UtcDate(firstTakeoff)) text += " to " + UtcDate(lastTakeoff);
    }
    text += ". Polar " + polar + ".";
    if (text.size() > static_cast<std::size_t>(mapfile::kInfoLength))
        text.resize(static_cast<std::size_t>(mapfile::kInfoLength));
    return text;
}

namespace {

// The file's bytes before its grid, and the grid when given; zero where nothing is written.
std::vector<std::uint8_t> Assemble(const std::string& header, const std::string& airports,
                                   const std::string& info, const std::vector<std::uint8_t>* grid) {
    std::vector<std::uint8_t> out(
        static_cast<std::size_t>(grid ? mapfile::kCompleteFileSize : mapfile::kGridOffset), 0);
    auto place = [&](std::int64_t offset, std::int64_t room, const std::string& s) {
        const std::size_t n = std::min(s.size(), static_cast<std::size_t>(room));
        std::memcpy(out.data() + offset, s.data(), n);
    };
    place(0, mapfile::kAirportListOffset, header);
    place(mapfile::kAirportListOffset, mapfile::kInfoOffset - mapfile::kAirportListOffset,
          airports);
    place(mapfile::kInfoOffset, mapfile::kInfoLength, info);
    if (grid)
        std::memcpy(out.data() + mapfile::kGridOffset, grid->data(),
                    std::min(grid->size(), out.size() - mapfile::kGridOffset));
    return out;
}

// A file written under a temporary name beside its path and renamed over it once complete.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path) : path_(path), temp_(path + ".tmp-XXXXXX") {
        fd_ = mkstemp(temp_.data());
        if (fd_ < 0) failure_ = errno;
        created_ = fd_ >= 0;
    }
    ~AtomicFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !committed_) std::remove(temp_.c_str());
    }
    void write(const void* data, std::size_t size) {
        const auto* p = static_cast<const char*>(data);
        while (size > 0 && failure_ == 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0) {
                if (errno != EINTR) failure_ = errno;
                continue;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    bool commit(std::string& error) {
        if (!created_) {
            error =
                path_ + ": cannot create a temporary file beside it: " + std::strerror(failure_);
            return false;
        }
        if (failure_ == 0 && ::fchmod(fd_, 0644) != 0) failure_ = errno;
        if (::close(fd_) != 0 && failure_ == 0) failure_ = errno;
        fd_ = -1;
        if (failure_ == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) failure_ = errno;
        if (failure_ != 0) {
            error = path_ + ": cannot write: " + std::strerror(failure_);
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    std::string path_, temp_;
    int fd_ = -1;
    int failure_ = 0;
    bool created_ = false, committed_ = false;
};

} // namespace

std::vector<std::uint8_t> AssembleMap(const std::string& header, const std::string& airports,
                                      const std::string& info,
                                      const std::vector<std::uint8_t>& grid) {
    return Assemble(header, airports, info, &grid);
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string& error) {
    AtomicFile file(path);
    file.write(data, size);
    return file.commit(error);
}

bool WriteMapAtomically(const std::string& path, const std::string& header,
                        const std::string& airports, const std::string& info,
                        const Accumulator& acc, std::string& error) {
    static_assert(mapfile::kCompleteFileSize - mapfile::kGridOffset == kCellCount);
    AtomicFile file(path);
    const std::vector<std::uint8_t> start = Assemble(header, airports, info, nullptr);
    file.write(start.data(), start.size());
    constexpr int kBand = Accumulator::kTileSize;
    static_assert(mapfile::kGridSize % kBand == 0);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(kBand * mapfile::kGridSize));
    for (int row = 0; row < mapfile::kGridSize; row += kBand) {
        std::fill(band.begin(), band.end(), std::uint8_t{0});
        acc.writeGridRows(row, kBand, band.data());
        file.write(band.data(), band.size());
    }
    return file.commit(error);
}

} // namespace mapbuild
