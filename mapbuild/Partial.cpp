/*
 * Turns accumulated flights into the bytes of a partial map and back. SerialisePartial writes a
 * single canonical form: sorted, without repeated logs, settings in a fixed order. Reading is
 * strict: ParsePartial and ParsePartials both go through ParseOne, which takes header, flights,
 * logs and end mark in file order from one Reader and refuses whatever breaks the form. Parsed
 * contents touch no Accumulator until AddPartial, which first tries all the sums and only then
 * adds, so a refused partial leaves the accumulator as it was. A change to the layout has to be
 * made on the writing and the reading side together.
 */
#include "mapbuild/Partial.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace mapbuild {

namespace {

// Spelt as single characters so that sizeof is exactly 8: a string literal with the same '\0'
// written out would bring a ninth byte, and sizeof is what gets written and compared.
constexpr char kMagic[8] = {'V', 'Y', 'L', 'P', 'A', 'R', 'T', '\0'};
constexpr char kEnd[8] = {'V', 'Y', 'L', 'P', 'E', 'N', 'D', '\0'};
// A header text and the settings are short; anything longer is no partial of ours.
constexpr std::uint32_t kMaxText = 16384;

// Appends numbers lowest byte first by shifting, so the bytes do not depend on the byte order of
// the machine: u32(5) gives 05 00 00 00.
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
    void u16(std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // The length goes first as a u32, the form Reader::text expects; there a length above kMaxText
    // is refused.
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    std::vector<std::uint8_t> out;
};

// Walks the bytes from pos. Each read checks what is left first and, when that is too little,
// returns false without moving on. The checks subtract pos from the size, which is unsigned, so
// pos must never pass the end: code that moves pos by hand has to compare with left() beforehand.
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
    bool u16(std::uint16_t& v) {
        if (bytes.size() - pos < 2) return false;
        // Both bytes are promoted to int before the shift and the or, hence the cast back to 16
        // bits.
        v = static_cast<std::uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        return true;
    }
    // Signed values are stored as their two's complement bits, so reading them unsigned and
    // converting gives back negative numbers, such as the vertical sums of sinking air.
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
        // The length is tested against kMaxText and the bytes left before anything is allocated,
        // so a damaged length cannot ask for gigabytes.
        if (!u32(n) || n > kMaxText || bytes.size() - pos < n) return false;
        s.assign(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return true;
    }
    std::size_t left() const { return bytes.size() - pos; }
    // A reference, not a copy: the vector must outlive the Reader.
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
};

} // namespace

namespace {

// Shared by the writer and the parser of the settings. Changing the spelling of a key makes
// partials already written unreadable, as their key is then unknown.
constexpr char kPolarKey[] = "polar";
constexpr char kAnalysisKey[] = "analysis";
constexpr char kTimeFilterKey[] = "time filter";
constexpr char kTriggerPointsKey[] = "trigger points";

} // namespace

// The order of these lines is part of the format: ParseSettingsText writes the settings again with
// this function and compares. Optional settings are left out when empty instead of being written
// with no value. A value must hold no line end, as the rest of it would be read as a setting of
// its own.
std::string SettingsText(const PartialInfo& info) {
    std::string text;
    const auto line = [&](const char* key, const std::string& value) {
        text += key;
        text += ": ";
        text += value;
        text += '\n';
    };
    line(kPolarKey, info.polar);
    line(kAnalysisKey, info.analysis);
    if (!info.timeFilter.empty()) line(kTimeFilterKey, info.timeFilter);
    if (!info.triggerPoints.empty()) line(kTriggerPointsKey, info.triggerPoints);
    return text;
}

// Fills info line by line, so on failure it may be partly filled. It should come in with its
// optional fields empty: a time filter left from before would show up in the comparison at the end
// and make a good text fail.
bool ParseSettingsText(const std::string& text, PartialInfo& info, std::string& why) {
    // Each key with the member it fills. A new setting needs a row here and a line in
    // SettingsText, at the same place in the order.
    const struct {
        const char* key;
        std::string PartialInfo::*field;
        bool required;
    } keys[] = {{kPolarKey, &PartialInfo::polar, true},
                {kAnalysisKey, &PartialInfo::analysis, true},
                {kTimeFilterKey, &PartialInfo::timeFilter, false},
                {kTriggerPointsKey, &PartialInfo::triggerPoints, false}};
    bool seen[std::size(keys)] = {};
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without its '\n' is still read here, but the comparison at the end refuses
        // it.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The first ": " splits the line, so a value may contain another: "polar: a: b" gives the
        // value "a: b".
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            why = "a setting is not \"key: value\"";
            return false;
        }
        const std::string key = line.substr(0, colon);
        std::size_t k = 0;
        while (k < std::size(keys) && key != keys[k].key)
            ++k;
        if (k == std::size(keys)) {
            why =
                "it records a setting this vyl-build does not know (\"" + key.substr(0, 40) + "\")";
            return false;
        }
        // Without this test the later value would replace the earlier one, and the text would be
        // refused only by the final comparison, with a vaguer reason.
        if (seen[k]) {
            why = "the setting \"" + key + "\" is recorded twice";
            return false;
        }
        seen[k] = true;
        info.*keys[k].field = line.substr(colon + 2);
    }
    for (std::size_t k = 0; k < std::size(keys); ++k)
        if (keys[k].required && (!seen[k] || (info.*keys[k].field).empty())) {
            why = std::string("the setting \"") + keys[k].key + "\" is missing";
            return false;
        }
    // One way to write each set of settings, so that a partial read and written again is the
    // same file.
    if (SettingsText(info) != text) {
        // Reached, for example, when "analysis" stands before "polar", or when "time filter: " is
        // recorded with nothing after it, since SettingsText leaves that line out.
        why = "its settings are not in the order and form vyl-build writes them";
        return false;
    }
    return true;
}

// Flights and cells are written in the order acc yields them, and ReadFlight accepts them only
// with fingerprints and cell indices strictly rising, so acc has to keep them that way.
std::vector<std::uint8_t> SerialisePartial(const PartialInfo& info, const Accumulator& acc,
                                           std::vector<std::string> logs) {
    Writer w;
    w.raw(kMagic, sizeof kMagic);
    w.u32(kSettingsPartialVersion);
    w.text(info.header);
    w.text(SettingsText(info));
    w.u64(acc.flights().size());
    static const std::vector<CellContribution> kNone;
    for (const auto& [fp, meta] : acc.flights()) {
        const auto it = acc.flightCells().find(fp);
        // A flight without kept cells is written with a cell count of 0, which ReadFlight refuses:
        // acc must have been made to keep cells.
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
    // Lengths are stored in 16 bits, so a name over 65535 bytes cannot be written, and an empty
    // one would be refused by ReadLogNames as an entry with neither shared nor new bytes.
    std::erase_if(logs, [](const std::string& name) {
        return name.empty() || name.size() > 65535 || name.find('\n') != std::string::npos;
    });
    // Sorting puts names with the same beginning next to each other, which makes the shared parts
    // long, and unique works only on sorted names. The reader insists on strictly rising names, so
    // both steps are needed.
    std::sort(logs.begin(), logs.end());
    logs.erase(std::unique(logs.begin(), logs.end()), logs.end());
    w.u32(static_cast<std::uint32_t>(logs.size()));
    const std::string* before = nullptr;
    for (const std::string& name : logs) {
        // Counts the leading bytes this name has in common with the one before. After
        // "logs/a1.igc", the name "logs/a2.igc" is stored as shared 6, rest 5 and the bytes
        // "2.igc".
        std::size_t shared = 0;
        if (before)
            while (shared < before->size() && shared < name.size() && shared < 65535 &&
                   (*before)[shared] == name[shared])
                ++shared;
        w.u16(static_cast<std::uint16_t>(shared));
        w.u16(static_cast<std::uint16_t>(name.size() - shared));
        w.raw(name.data() + shared, name.size() - shared);
        // Points into logs, which must not change while this loop runs.
        before = &name;
    }
    w.raw(kEnd, sizeof kEnd);
    // A member of a local is not moved by a plain return; without std::move the whole buffer would
    // be copied.
    return std::move(w.out);
}

namespace {

// The place of a cell for messages: index 2405 on a grid 1200 wide is row 2, column 5. Callers
// check that the index is on the grid first.
std::string Cell(std::int32_t index) {
    return "row " + std::to_string(index / mapfile::kGridSize) + ", column " +
           std::to_string(index % mapfile::kGridSize);
}

// Printable text (and line ends in the header) only: both end up in messages and in the map.
bool IsCleanText(const std::string& s, bool lineEnds) {
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20; as
        // unsigned they pass, so names in UTF-8 are accepted.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(lineEnds && (c == '\n' || c == '\r'))) || u == 0x7F) return false;
    }
    return true;
}

// What is wrong with one flight read, or empty. Its cells are checked as they are read.
std::string CheckFlight(const FlightCells& f) {
    // The order matters: once take-off is known to be at least 0 and landing later than it, their
    // difference cannot overflow in the tests that follow. The bound on thermals is loose: a
    // flight of 3600 s may have up to 361.
    if (f.takeoff < 0 || f.takeoff > kLatestTakeoff)
        return "takes off at an impossible time (" + std::to_string(f.takeoff) + " s after 1970)";
    if (f.landing <= f.takeoff) return "lands before it takes off";
    if (f.landing - f.takeoff > kMaxFlightSeconds)
        return "lasts " + std::to_string(f.landing - f.takeoff) +
               " s, longer than any glider flight";
    // A thermal takes at least a few circles; the builder keeps none under 45 s.
    if (f.thermals < 0 || f.thermals > (f.landing - f.takeoff) / 10 + 1)
        return "has " + std::to_string(f.thermals) + " thermals, impossible in " +
               std::to_string(f.landing - f.takeoff) + " s";
    return {};
}

} // namespace

namespace {

// The names of the logs, each sharing a part of the one before: rising, printable, as many
// as the file can hold.
bool ReadLogNames(Reader& r, const std::string& path, std::vector<std::string>& logs,
                  std::string& error) {
    std::uint32_t count = 0;
    // Each name takes at least 5 bytes.
    if (!r.u32(count) || count > r.left() / 5) {
        error = path + ": partial map cut short or damaged in its list of logs";
        return false;
    }
    // The count has been held against the bytes left, so this allocation stays in proportion to
    // the file.
    logs.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t shared = 0, rest = 0;
        // The first name has none before it, so its shared count must be 0.
        const std::string* before = i > 0 ? &logs[i - 1] : nullptr;
        if (!r.u16(shared) || !r.u16(rest) || rest > r.left() ||
            shared > (before ? before->size() : 0) || shared + rest == 0) {
            error = path + ": partial map cut short or damaged in its list of logs";
            return false;
        }
        std::string& name = logs[i];
        // Rebuilds the name from the shared start of the one before and its own bytes, so names
        // can only be read in order, from the first.
        name.assign(before ? before->substr(0, shared) : std::string());
        name.append(reinterpret_cast<const char*>(r.bytes.data() + r.pos), rest);
        // Moves pos by hand, since the bytes were taken straight from the buffer; rest was
        // compared with left() above.
        r.pos += rest;
        // Strictly rising, so a repeated name is refused as well.
        if (!IsCleanText(name, false) || (before && !(*before < name))) {
            error = path + ": partial map damaged: its list of logs is out of order or holds " +
                    "control characters";
            return false;
        }
        // One way to write each list: every name shares all it can of the one before.
        if (before && shared < 65535 && shared < before->size() && shared < name.size() &&
            (*before)[shared] == name[shared]) {
            // After "logs/a1", the name "logs/a2" stored with shared 5 and rest "a2" ends here:
            // the sixth byte is the same in both and should have been shared too.
            error = path + ": partial map damaged: its list of logs is not written as vyl-build "
                           "writes it";
            return false;
        }
    }
    return true;
}

// One partial from bytes at pos; pos is left after its end mark.
// The mark, version and header of a partial, and its count of flights.
bool ReadHeader(Reader& r, const std::string& path, PartialContents& read, std::uint32_t& version,
                std::uint64_t& count, std::string& error) {
    char magic[8];
    if (!r.raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        error = path + ": not a partial map of vyl-build (no VYLPART mark at its start)";
        return false;
    }
    if (!r.u32(version)) {
        error = path + ": partial map cut short before its version";
        return false;
    }
    if (version < kPartialVersion || version > kSettingsPartialVersion) {
        error = path + ": partial map of version " + std::to_string(version) +
                ", this vyl-build reads versions " + std::to_string(kPartialVersion) + " to " +
                std::to_string(kSettingsPartialVersion);
        return false;
    }
    // Stays empty for the older layouts, whose texts go straight into info: version 2 has header
    // and polar, version 3 adds the time filter, version 4 the trigger points as well.
    std::string settings;
    const bool texts =
        version == kSettingsPartialVersion
            ? r.text(read.info.header) && r.text(settings)
            : r.text(read.info.header) && r.text(read.info.polar) &&
                  (version < kFilteredPartialVersion || r.text(read.info.timeFilter)) &&
                  (version != kTriggerPartialVersion || r.text(read.info.triggerPoints));
    if (!texts || !r.u64(count)) {
        error = path + ": partial map cut short in its header";
        return false;
    }
    // The layouts before the settings came from analyses before the aircraft were told apart.
    if (version < kSettingsPartialVersion) read.info.analysis = kOlderAnalysis;
    // Parsing the settings also sets info.analysis, which a version 5 partial must record.
    if (std::string why;
        version == kSettingsPartialVersion && !ParseSettingsText(settings, read.info, why)) {
        error = path + ": partial map damaged or of a newer vyl-build: " + why;
        return false;
    }
    if (version == kFilteredPartialVersion && read.info.timeFilter.empty()) {
        error = path + ": partial map damaged: version 3 without a time filter";
        return false;
    }
    if (version == kTriggerPartialVersion && read.info.triggerPoints.empty()) {
        error = path + ": partial map damaged: version 4 without trigger points";
        return false;
    }
    // Needed for version 5 too: splitting the settings into lines keeps '\n' out of the values,
    // but not a tab or a '\r'.
    if (!IsCleanText(read.info.header, true) || !IsCleanText(read.info.polar, false) ||
        !IsCleanText(read.info.timeFilter, false) || !IsCleanText(read.info.triggerPoints, false) ||
        !IsCleanText(read.info.analysis, false)) {
        error = path + ": partial map damaged: control characters in its header or polar";
        return false;
    }
    // Each flight takes at least 36 bytes: a count beyond that is damage, not a large file.
    if (count > r.left() / 36) {
        error = path + ": partial map is cut short or damaged (flight count " +
                std::to_string(count) + " does not fit its size)";
        return false;
    }
    return true;
}

// One flight of a partial and its cells, checked as the builder writes them: fingerprints rising
// from the previous flight's, cells on the grid and rising, each within the flight's time.
bool ReadFlight(Reader& r, const std::string& path, std::uint64_t i, const FlightCells* previous,
                FlightCells& f, std::string& error) {
    // Flights are counted from 1 in messages, from 0 in the code.
    const std::string flight = path + ": partial map damaged: flight " + std::to_string(i + 1);
    // Each cell takes 20 bytes (4 + 8 + 8), so a count that passes n > r.left() / 20 has all its
    // cells in the file: with 100 bytes left, n may be at most 5.
    std::uint32_t n = 0;
    if (!r.u64(f.fingerprint) || !r.i64(f.takeoff) || !r.i64(f.landing) || !r.i32(f.thermals) ||
        !r.u32(n) || n > r.left() / 20) {
        error = path + ": partial map cut short in flight " + std::to_string(i + 1);
        return false;
    }
    // Equal fingerprints are refused too. AddPartial relies on this: it would otherwise count a
    // repeated flight twice when it tries the sums.
    if (previous && f.fingerprint <= previous->fingerprint) {
        error = flight + " is out of order or repeated (fingerprints must rise)";
        return false;
    }
    if (const std::string wrong = CheckFlight(f); !wrong.empty()) {
        error = flight + " " + wrong;
        return false;
    }
    if (n == 0) {
        error = flight + " observes no cell";
        return false;
    }
    // Comes after CheckFlight, which limits the flight to a week, so this is at most 604,800,000.
    const std::int64_t flightMs = (f.landing - f.takeoff) * 1000;
    std::int64_t totalMs = 0;
    f.cells.resize(n);
    for (std::size_t k = 0; k < f.cells.size(); ++k) {
        CellContribution& c = f.cells[k];
        // The results of these three reads can be ignored, as the count of cells was checked
        // against the bytes left.
        r.i32(c.cell);
        r.i64(c.ms);
        r.i64(c.vzMs);
        // First of the cell's checks, because the later messages turn the index into a row and
        // column.
        if (c.cell < 0 || c.cell >= kCellCount) {
            error = flight + " has a cell outside the grid (index " + std::to_string(c.cell) + ")";
            return false;
        }
        if (k > 0 && c.cell <= f.cells[k - 1].cell) {
            error = flight + " has its cells out of order";
            return false;
        }
        // Has to precede the speed limit below: a time straight from the file could overflow that
        // product.
        if (c.ms <= 0 || c.ms > flightMs) {
            error = flight + " has " + std::to_string(c.ms) + " ms in the cell at " + Cell(c.cell) +
                    ", not within its " + std::to_string(f.landing - f.takeoff) + " s in the air";
            return false;
        }
        // |vzMs| <= kMaxAirVzMmPerS * ms, written so that nothing overflows.
        const std::int64_t limit = kMaxAirVzMmPerS * c.ms; // ms <= 7 days: no overflow
        // Compared with both signs instead of through an absolute value, since the lowest 64-bit
        // number has no positive counterpart.
        if (c.vzMs > limit || c.vzMs < -limit) {
            error = flight + " has a vertical speed beyond " +
                    std::to_string(static_cast<int>(kMaxAirVz)) + " m/s in the cell at " +
                    Cell(c.cell);
            return false;
        }
        // Cannot overflow: strictly rising 32-bit indices allow fewer than 2^31 cells, and at
        // 604,800,000 ms each that is about 1.3e18, under the 64-bit limit of 9.2e18.
        totalMs += c.ms;
    }
    // Each sample is rounded to the millisecond on its own: a little slack over the
    // flight's length, never more.
    if (totalMs > flightMs + flightMs / 100 + 1000) {
        // For a flight of one hour the bound is 3,600,000 + 36,000 + 1,000 = 3,637,000 ms.
        error = flight + " observes " + std::to_string(totalMs / 1000) + " s, more than its " +
                std::to_string(f.landing - f.takeoff) + " s from take-off to landing";
        return false;
    }
    return true;
}

// Reads into a local and hands it over only at the end, so on failure pos and out are unchanged.
// The steps follow the layout and cannot be reordered.
bool ParseOne(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t& pos,
              PartialContents& out, std::string& error) {
    Reader r(bytes);
    r.pos = pos;
    PartialContents read;
    std::uint32_t version = 0;
    std::uint64_t count = 0;
    if (!ReadHeader(r, path, read, version, count, error)) return false;
    // ReadHeader has held the count against the file's size. Sizing the vector once also keeps the
    // pointer to the previous flight valid while the next is read.
    read.flights.resize(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const FlightCells* previous = i ? &read.flights[static_cast<std::size_t>(i - 1)] : nullptr;
        if (!ReadFlight(r, path, i, previous, read.flights[static_cast<std::size_t>(i)], error))
            return false;
    }
    if (version == kSettingsPartialVersion && !ReadLogNames(r, path, read.logs, error))
        return false;
    // An empty header is accepted only in version 5 with no flights, the partial of a job that
    // carries just its logs.
    if (read.info.header.empty() && (version != kSettingsPartialVersion || count > 0)) {
        error = path + ": partial map damaged: flights without a map header";
        return false;
    }
    char end[8];
    if (!r.raw(end, sizeof end) || std::memcmp(end, kEnd, sizeof end) != 0) {
        error = path + ": partial map cut short (no end mark)";
        return false;
    }
    pos = r.pos;
    out = std::move(read);
    return true;
}

} // namespace

// For a file of exactly one partial: an empty file fails for want of the start mark, and a second
// partial counts as stray bytes. In that last case out is already filled, so it is to be used only
// when true is returned.
bool ParsePartial(const std::string& path, const std::vector<std::uint8_t>& bytes,
                  PartialContents& out, std::string& error) {
    std::size_t pos = 0;
    if (!ParseOne(path, bytes, pos, out, error)) return false;
    if (pos != bytes.size()) {
        error = path + ": partial map has stray bytes after its end mark";
        return false;
    }
    return true;
}

bool ParsePartials(const std::string& path, const std::vector<std::uint8_t>& bytes,
                   std::vector<PartialContents>& out, std::string& error) {
    // Partials read before a damaged one stay in out when this returns false.
    out.clear();
    // An empty file holds none: a job whose logs touched no tile.
    for (std::size_t pos = 0; pos != bytes.size();) {
        PartialContents one;
        // Each success moves pos past at least the two marks and never beyond the end, so the loop
        // ends with pos exactly at the size.
        if (!ParseOne(path, bytes, pos, one, error)) return false;
        out.push_back(std::move(one));
    }
    return true;
}

// Works in two passes: the first adds up copies of the sums, the second moves the flights in.
// Contents is taken by value so that the flights' cells can be moved instead of copied.
bool AddPartial(const std::string& path, PartialContents contents, Accumulator& acc,
                std::string& error) {
    // What the new flights add to each cell, summed wide, checked against the sums in acc
    // before anything is added.
    struct Add {
        std::int32_t cell;
        std::int64_t ms, vzMs;
    };
    std::vector<Add> adds;
    for (const FlightCells& f : contents.flights)
        if (!acc.contains(f.fingerprint))
            for (const CellContribution& c : f.cells)
                adds.push_back({c.cell, c.ms, c.vzMs});
    // Brings all additions to one cell together, so that each cell's present sums are fetched once
    // and carried through its whole run.
    std::sort(adds.begin(), adds.end(), [](const Add& a, const Add& b) { return a.cell < b.cell; });
    for (std::size_t i = 0; i < adds.size();) {
        const std::int32_t cell = adds[i].cell;
        const CellSum& now = acc.cell(cell);
        std::int64_t ms = now.ms, vzMs = now.vzMs;
        std::int32_t flights = now.flights;
        // Kept with |= because the builtin stores the wrapped result: a later addition could bring
        // the sum back into range and hide the overflow.
        bool overflow = false;
        for (; i < adds.size() && adds[i].cell == cell; ++i) {
            overflow |= __builtin_add_overflow(ms, adds[i].ms, &ms);
            overflow |= __builtin_add_overflow(vzMs, adds[i].vzMs, &vzMs);
            // One for each entry, since the cells of a flight are all different.
            overflow |= __builtin_add_overflow(flights, 1, &flights);
        }
        if (overflow) {
            error = path + ": its flights would overflow the sums of the cell at " + Cell(cell) +
                    ": too much time or too many flights in one cell";
            return false;
        }
    }
    // Reached only when every cell has passed, which is what keeps acc unchanged on failure.
    for (FlightCells& f : contents.flights)
        acc.add(std::move(f));
    return true;
}

bool ReadPartial(const std::string& path, const std::vector<std::uint8_t>& bytes, PartialInfo& info,
                 Accumulator& acc, std::string& error, std::vector<std::string>* logs) {
    PartialContents contents;
    if (!ParsePartial(path, bytes, contents, error)) return false;
    // Info and logs are taken out before contents is moved into AddPartial, and reach the caller
    // only once the flights are in, so a failure leaves the caller's info and logs alone too.
    PartialInfo read = contents.info;
    std::vector<std::string> names = std::move(contents.logs);
    if (!AddPartial(path, std::move(contents), acc, error)) return false;
    info = std::move(read);
    if (logs) *logs = std::move(names);
    return true;
}

} // namespace mapbuild
