#include "mapbuild/Partial.h"

#include <cstring>

namespace mapbuild {

namespace {

constexpr char kMagic[8] = {'V', 'Y', 'L', 'P', 'A', 'R', 'T', '\0'};
constexpr char kEnd[8] = {'V', 'Y', 'L', 'P', 'E', 'N', 'D', '\0'};
// A header text and a polar are short; anything longer is no partial of ours.
constexpr std::uint32_t kMaxText = 4096;

class Writer {
public:
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    std::vector<std::uint8_t> out;
};

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& b) : bytes(b) {}
    bool raw(void* p, std::size_t n) {
        if (bytes.size() - pos < n) return false;
        std::memcpy(p, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (bytes.size() - pos < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t{bytes[pos + static_cast<std::size_t>(i)]} << (8 * i);
        pos += 8;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (bytes.size() - pos < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{bytes[pos + static_cast<std::size_t>(i)]} << (8 * i);
        pos += 4;
        return true;
    }
    bool i64(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!u64(u)) return false;
        v = static_cast<std::int64_t>(u);
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        if (!u32(n) || n > kMaxText || bytes.size() - pos < n) return false;
        s.assign(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return true;
    }
    std::size_t left() const { return bytes.size() - pos; }
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
};

} // namespace

std::vector<std::uint8_t> SerialisePartial(const PartialInfo& info, const Accumulator& acc) {
    Writer w;
    w.raw(kMagic, sizeof kMagic);
    w.u32(kPartialVersion);
    w.text(info.header);
    w.text(info.polar);
    w.u64(acc.flights().size());
    static const std::vector<CellContribution> kNone;
    for (const auto& [fp, meta] : acc.flights()) {
        const auto it = acc.flightCells().find(fp);
        const auto& cells = it == acc.flightCells().end() ? kNone : it->second;
        w.u64(fp);
        w.u64(static_cast<std::uint64_t>(meta.takeoff));
        w.u64(static_cast<std::uint64_t>(meta.landing));
        w.u32(static_cast<std::uint32_t>(meta.thermals));
        w.u32(static_cast<std::uint32_t>(cells.size()));
        for (const auto& c : cells) {
            w.u32(static_cast<std::uint32_t>(c.cell));
            w.u64(static_cast<std::uint64_t>(c.ms));
            w.u64(static_cast<std::uint64_t>(c.vzMs));
        }
    }
    w.raw(kEnd, sizeof kEnd);
    return std::move(w.out);
}

bool ReadPartial(const std::string& path, const std::vector<std::uint8_t>& bytes, PartialInfo& info,
                 Accumulator& acc, std::string& error) {
    Reader r(bytes);
    char magic[8];
    if (!r.raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        error = path + ": not a partial map of vyl-build (no VYLPART mark at its start)";
        return false;
    }
    std::uint32_t version = 0;
    if (!r.u32(version)) {
        error = path + ": partial map cut short before its version";
        return false;
    }
    if (version != kPartialVersion) {
        error = path + ": partial map of version " + std::to_string(version) +
                ", this vyl-build reads version " + std::to_string(kPartialVersion);
        return false;
    }
    PartialInfo read;
    std::uint64_t count = 0;
    if (!r.text(read.header) || !r.text(read.polar) || !r.u64(count)) {
        error = path + ": partial map cut short in its header";
        return false;
    }
    // Each flight takes at least 36 bytes: a count beyond that is damage, not a large file.
    if (count > r.left() / 36) {
        error = path + ": partial map is cut short or damaged (flight count " +
                std::to_string(count) + " does not fit its size)";
        return false;
    }
    std::vector<FlightCells> flights(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        FlightCells& f = flights[static_cast<std::size_t>(i)];
        std::uint32_t n = 0;
        if (!r.u64(f.fingerprint) || !r.i64(f.takeoff) || !r.i64(f.landing) || !r.i32(f.thermals) ||
            !r.u32(n) || n > r.left() / 20) {
            error = path + ": partial map cut short in flight " + std::to_string(i + 1);
            return false;
        }
        f.cells.resize(n);
        for (auto& c : f.cells) {
            r.i32(c.cell);
            r.i64(c.ms);
            r.i64(c.vzMs);
            if (c.cell < 0 || c.cell >= kCellCount || c.ms <= 0 || c.ms > (std::int64_t{1} << 40) ||
                c.vzMs / c.ms > 1'000'000 || c.vzMs / c.ms < -1'000'000) {
                error = path + ": partial map damaged: flight " + std::to_string(i + 1) +
                        " has an impossible cell";
                return false;
            }
        }
        for (std::size_t k = 1; k < f.cells.size(); ++k)
            if (f.cells[k - 1].cell >= f.cells[k].cell) {
                error = path + ": partial map damaged: flight " + std::to_string(i + 1) +
                        " has its cells out of order";
                return false;
            }
    }
    char end[8];
    if (!r.raw(end, sizeof end) || std::memcmp(end, kEnd, sizeof end) != 0) {
        error = path + ": partial map cut short (no end mark)";
        return false;
    }
    if (r.left() != 0) {
        error = path + ": partial map has stray bytes after its end mark";
        return false;
    }
    info = std::move(read);
    for (auto& f : flights)
        acc.add(std::move(f));
    return true;
}

} // namespace mapbuild
