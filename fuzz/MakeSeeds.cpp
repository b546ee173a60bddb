// Writes the seed corpus of the fuzz targets: usage vyl-fuzz-seeds CORPUS_DIR. The seeds are
// checked in; this program documents how they were made and remakes them.
#include "mapbuild/Accumulator.h"
#include "mapbuild/Partial.h"
#include "mapfile/MapBuilder.h"
#include "mapfile/MapFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies by the string's own length, so a zero byte inside it survives. A plain literal converted
// to std::string stops at its first zero.
Bytes FromText(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Creates the directory when missing and replaces a file of the same name, so remaking the corpus
// is repeatable; two seeds of one name in a directory would leave just the later one.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    // Binary mode keeps the carriage returns and byte 26 in the seeds exactly as given.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open makes the write fail too, so this one test covers both. Exiting here leaves
    // the seeds written so far in place.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

// A map with airports, an information text and every byte value in its first rows; only
// `length` bytes of it are kept.
Bytes Map(std::int64_t length, const std::string& header = "1  56  30  12  15 1852.0 1022.0",
          const std::string& airports = "600 600\r\n650 580\n610 620\n0 0\n") {
    mapfile::MapBuilder b;
    b.header = header;
    b.airports = airports;
    b.info = "Alps, June.\r\nThermals from 10 to 18 h.";
    // 7 shares no factor with 256, so 256 neighbouring columns of a row hold each byte value once;
    // the factor 31 shifts the pattern from row to row. Row 0 starts 0, 7, 14, and column 37 wraps
    // from 259 to 3.
    b.cell = [](int row, int col) {
        return static_cast<std::uint8_t>((row * 31 + col * 7) & 0xFF);
    };
    b.length = length;
    return b.bytes();
}

// The draw target's view bytes, in its layout; the file follows them.
struct View {
    unsigned width = 400;  // plus this, modulo 901
    unsigned height = 350; // plus 450, modulo 651
    unsigned zoom = 1;     // 1 to 4
    bool anywhere = false, tile = true, timeInfo = true, airports = true, black = false;
    unsigned colorMap = 1, axis = 1, offset = 5; // offset 5 is 0
    std::uint32_t col = 0, row = 0;
    unsigned lengthMode = 1; // complete map
    unsigned change = 9;     // no change
    unsigned mouseX = 300, mouseY = 200;

    // Bytes 22 and 23 stay zero. The draw seeds join the file behind these 24 bytes, so a change
    // of size or position here must be matched in the draw target.
    Bytes bytes() const {
        Bytes p(24, 0);
        // Low byte first: 400 is 0x0190 and is stored as 0x90, 0x01.
        auto put16 = [&](std::size_t at, unsigned v) {
            p[at] = static_cast<std::uint8_t>(v & 0xFF);
            p[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
        };
        put16(0, width);
        put16(2, height);
        // Bits 0 and 1 hold zoom less one, so a zoom above 4 would spill into the flag for
        // anywhere. The defaults give 0 + 8 + 16 + 32 = 56.
        p[4] =
            static_cast<std::uint8_t>((zoom - 1) | (anywhere ? 4 : 0) | (tile ? 8 : 0) |
                                      (timeInfo ? 16 : 0) | (airports ? 32 : 0) | (black ? 64 : 0));
        p[5] = static_cast<std::uint8_t>(colorMap);
        p[6] = static_cast<std::uint8_t>(axis);
        p[7] = static_cast<std::uint8_t>(offset);
        put16(8, col & 0xFFFF);
        put16(10, col >> 16);
        put16(12, row & 0xFFFF);
        put16(14, row >> 16);
        p[16] = static_cast<std::uint8_t>(lengthMode);
        p[17] = static_cast<std::uint8_t>(change);
        put16(18, mouseX);
        put16(20, mouseY);
        return p;
    }
};

// Takes its first argument by value, so a named buffer passed in stays as it was and can be joined
// again.
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A partial written field by field, so that seeds can hold what the serialiser never writes.
struct RawFlight {
    std::uint64_t fingerprint;
    std::int64_t takeoff, landing;
    std::int32_t thermals;
    std::vector<mapbuild::CellContribution> cells;
};

// Checks nothing: counts come from the vectors and the numbers go out as given, in the order mark,
// version, two texts, flight count, flights, end mark.
Bytes RawPartial(const std::vector<RawFlight>& flights, std::uint32_t version = 1,
                 const std::string& polar = "80 km/h 0.63 m/s, 120 km/h 1.00 m/s") {
    Bytes out;
    // Writes the lowest n bytes of v, lowest first, whatever the machine's byte order: put(1, 4)
    // gives 1, 0, 0, 0. Signed values are cast to unsigned of their own width first, so -1
    // thermals become four bytes of 0xFF.
    auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // A text is its length in four bytes and then its characters, without a terminator.
    auto text = [&](const std::string& t) {
        put(t.size(), 4);
        out.insert(out.end(), t.begin(), t.end());
    };
    // The mark takes eight bytes with its closing zero, so the version's low byte lands at index
    // 8, where PartialFuzzer looks it up.
    out.insert(out.end(), {'V', 'Y', 'L', 'P', 'A', 'R', 'T', '\0'});
    put(version, 4);
    text("0 47 33 10 51 1852.6 1286.4\n");
    text(polar);
    put(flights.size(), 8);
    for (const RawFlight& f : flights) {
        put(f.fingerprint, 8);
        put(static_cast<std::uint64_t>(f.takeoff), 8);
        put(static_cast<std::uint64_t>(f.landing), 8);
        put(static_cast<std::uint32_t>(f.thermals), 4);
        put(f.cells.size(), 4);
        for (const auto& c : f.cells) {
            put(static_cast<std::uint32_t>(c.cell), 4);
            put(static_cast<std::uint64_t>(c.ms), 8);
            put(static_cast<std::uint64_t>(c.vzMs), 8);
        }
    }
    out.insert(out.end(), {'V', 'Y', 'L', 'P', 'E', 'N', 'D', '\0'});
    return out;
}

// A flight of `seconds` circling around the middle of the map, some samples in the cell the
// fuzz target already holds.
mapbuild::FlightCells Circling(std::uint64_t fingerprint, int seconds, double climb) {
    mapbuild::FlightCells f;
    f.fingerprint = fingerprint;
    // The fingerprint picks the day: 7 takes off 7 days after the base time, and 0x5EED, which is
    // 24301, takes off 301 days after it.
    f.takeoff = 1'600'000'000 + static_cast<std::int64_t>(fingerprint % 1000) * 86400;
    f.landing = f.takeoff + seconds;
    f.thermals = seconds / 600;
    // Each step stands for 4 seconds, so a duration divisible by 4 is covered exactly: 1800
    // seconds make 450 samples.
    for (int t = 0; t < seconds; t += 4) {
        // Rows 600 to 602 change every 97 seconds and columns 600 to 603 every 41. At t = 164 this
        // gives row 601, column 600, the cell PartialFuzzer holds.
        const int cell = (600 + t / 97 % 3) * mapfile::kGridSize + 600 + t / 41 % 4;
        // Even minutes sink at half the climb and odd minutes rise at all of it: for 1.2, first
        // -0.6 and then 1.2.
        mapbuild::AddSample(f.cells, cell, 4.0, climb * ((t / 60) % 2 ? 1.0 : -0.5));
    }
    return f;
}

// Goes through the real accumulator and serialiser, so these seeds follow the current layout when
// remade. Logs should be passed in rising order without repeats, as PartialFuzzer checks after
// reading them.
Bytes Serialised(const std::vector<mapbuild::FlightCells>& flights, const std::string& polar,
                 const std::vector<std::string>& logs = {},
                 const std::string& header = "0 47 33 10 51 1852.6 1286.4\n") {
    mapbuild::Accumulator acc(true);
    for (const auto& f : flights)
        acc.add(f);
    return mapbuild::SerialisePartial({header, polar, {}, {}, "analysis 5"}, acc, logs);
}

// Two rows of grid give the tiled maps their pattern.
constexpr std::int64_t kSeedLength = mapfile::kGridOffset + 2 * mapfile::kGridSize;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vyl-fuzz-seeds CORPUS_DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);

    // Headers: the scan reads from the start of the file.
    const fs::path header = root / "header";
    // Used twice: alone for the header target, and inside whole maps for the draw target.
    const std::pair<const char*, const char*> headers[] = {
        {"valid", "1  56  30  12  15 1852.0 1022.0"},
        {"crlf", "1\r\n56\r\n30\r\n12\r\n15\r\n1852.0\r\n1022.0\r\n"},
        {"zeros", "0 0 0 0 0 0.0 0.0"},
        {"minus-one", "-1 -1 -1 -1 -1 -1 -1"},
        {"huge", "99999999999 123456789 1e38 9e+99 999999 99999999"},
        {"non-numeric", "one fifty-six thirty"},
        {"nan", "1 56 30 12 15 nan NaN"},
        {"infinite", "1 56 30 12 15 inf -INF"},
        {"infinity-word", "1 56 30 12 15 infinity"},
        {"big-exponent", "1 56 30 12 15 1e38 -1e38"},
        {"tiny-exponent", "1 56 30 12 15 1e-45 1e-99"},
        {"negative", "-9 -56 -30 -12 -15 -1852 -1022"},
        {"exponent-cut", "1 56 30 12 15 12e+ 1e"},
        {"end-of-text", "1 56 \x1a 30 12 15 1852 1022"},
        {"one-byte", "1"},
        {"empty", ""},
    };
    for (const auto& [name, text] : headers)
        Write(header, name, FromText(text));
    // The explicit length keeps the zero after 56. It counts 24 characters and the literal's own
    // terminator.
    Write(header, "zero-byte", FromText(std::string("1 56\0 30 12 15 1852 1022", 25)));
    Write(header, "first-100", Map(mapfile::kAirportListOffset));
    Write(header, "first-99", Map(99));

    // Information texts: the bytes from offset 800 of a map.
    const fs::path info = root / "info";
    Write(info, "text", FromText("Alps, June.\r\nThermals from 10 to 18 h."));
    Write(info, "empty", {});
    // Split in two because a hex escape takes every hex digit that follows, and the a of "after"
    // is one.
    Write(info, "end-of-text",
          FromText("Before\x1a"
                   "after"));
    // Zeros do not end the text: InfoTextFuzzer expects the first 200 of them back.
    Write(info, "zeros", Bytes(300, 0));
    // All of these are dropped, so the expected text is empty although there are 5000 bytes to
    // read.
    Write(info, "carriage-returns", Bytes(5000, 13));
    Write(info, "long", Bytes(250, 'x'));
    // The 199 letters leave room for one more. The carriage return is dropped without counting,
    // the line feed becomes character 200, and z falls outside.
    Write(info, "crlf-at-200", Join(Bytes(199, 'y'), FromText("\r\nz")));

    // Airport lists: whole files, read from offset 100.
    const fs::path airports = root / "airports";
    // Lengths on and around the start of the airport list at 100 and of the information text at
    // 800.
    for (const std::int64_t n : {0, 1, 99, 100, 800, 999, 1000})
        Write(airports, "cut-" + std::to_string(n), Map(n));
    Write(airports, "valid", Map(kSeedLength));
    Write(airports, "no-end-line",
          Map(kSeedLength, "1 56 30 12 15 1852 1022", "600 600\n650 580\n"));
    std::string many;
    // The lines come to 5700 bytes, so the list runs far past offset 800, where the information
    // text of a map starts.
    for (int i = 0; i < 700; ++i)
        many += std::to_string(400 + i) + " " + std::to_string(300 + i) + "\n";
    Write(airports, "700-lines",
          Join(Map(mapfile::kAirportListOffset), Join(FromText(many), FromText("0 0\n"))));
    // A number of 10,000 digits, then a long run of blanks before a pair, then a last line with a
    // single number.
    Write(airports, "10k-lines",
          Join(Map(mapfile::kAirportListOffset),
               FromText(std::string(10000, '7') + "\n " + std::string(10000, ' ') + "5 6\n0\n")));
    // The first line holds the 32-bit limits, and the next goes one past the upper one.
    Write(airports, "out-of-range",
          Map(kSeedLength, "1 56 30 12 15 1852 1022",
              "2147483647 -2147483648\n2147483648 5\n-7 99999999999\n+3 -4\n0 0\n"));

    // Draw: the view bytes, then the file.
    const fs::path draw = root / "draw";
    View v;
    Write(draw, "valid-complete", Join(v.bytes(), Map(kSeedLength)));
    // The file bytes are the same in all of these; only the length mode in the view differs.
    for (const auto& [mode, name] : {std::pair{4u, "cut-0"},
                                     {5u, "cut-1"},
                                     {6u, "cut-100"},
                                     {7u, "cut-999"},
                                     {8u, "cut-1000"},
                                     {2u, "cut-mid-grid"},
                                     {3u, "longer-than-a-map"}}) {
        View cut = v;
        cut.lengthMode = mode;
        Write(draw, name, Join(cut.bytes(), Map(kSeedLength)));
    }
    // Here the file itself is short, and mode 0 leaves it at that length.
    for (const std::int64_t n : {99, 800}) {
        View cut = v;
        cut.lengthMode = 0; // the file as given
        Write(draw, "cut-" + std::to_string(n), Join(cut.bytes(), Map(n)));
    }
    for (const auto& [name, text] : headers) {
        View latLon = v;
        latLon.axis = 2;
        latLon.zoom = 3;
        Write(draw, std::string("header-") + name, Join(latLon.bytes(), Map(kSeedLength, text)));
    }
    View noEnd = v;
    noEnd.zoom = 2;
    Write(draw, "airports-no-end-line",
          Join(noEnd.bytes(), Map(kSeedLength, "1 56 30 12 15 1852 1022", "600 600\n620 610\n")));
    View shrinking = v;
    shrinking.change = 2; // cut to mid-grid between the two redraws
    shrinking.zoom = 4;
    shrinking.black = true;
    shrinking.colorMap = 0;
    Write(draw, "cut-while-shown", Join(shrinking.bytes(), Map(kSeedLength)));
    View far = v;
    far.anywhere = true;
    far.col = 0x80000000u;
    far.row = 0x7FFFFFFFu;
    far.axis = 2;
    Write(draw, "centre-far-away", Join(far.bytes(), Map(kSeedLength)));
    // 900 and 650 are the largest remainders modulo 901 and 651.
    View big = v;
    big.width = 900;
    big.height = 650;
    big.colorMap = 2;
    big.offset = 0;
    big.timeInfo = false;
    Write(draw, "largest-window", Join(big.bytes(), Map(kSeedLength)));

    // Partial maps: some written by the serialiser, some with what it never writes.
    const fs::path partial = root / "partial";
    const std::string byType = "by glider type (default 80 km/h 0.63 m/s, 120 km/h 1.00 m/s, "
                               "160 km/h 1.80 m/s)";
    Write(partial, "valid-empty", Serialised({}, byType));
    Write(partial, "valid-one-flight", Serialised({Circling(7, 1800, 1.2)}, byType));
    // 0x5EED is the flight the fuzz target holds already: it is skipped.
    const Bytes three = Serialised({Circling(3, 3600, 2.0), Circling(0x5EED, 600, 0.5),
                                    Circling(std::uint64_t{1} << 40, 7200, -1.0)},
                                   "90 km/h 0.70 m/s, 130 km/h 1.10 m/s, 170 km/h 2.00 m/s",
                                   {"logs/2019/a.igc", "logs/2019/b.igc", "logs/2020/c.gpx"});
    Write(partial, "logs-only", Serialised({}, byType, {"job/x.igc", "job/y.igc"}, ""));
    Write(partial, "valid-three-flights", three);
    const std::int64_t t0 = 1'600'000'000;
    // The first flight spends all its 60,000 ms in cell 0 at 100,000 mm/s, which makes
    // 6,000,000,000. The second lasts seven days and has 1 ms in the last cell, at the lower
    // limit.
    Write(partial, "valid-at-the-bounds",
          RawPartial({{1, t0, t0 + 60, 7, {{0, 60'000, 6'000'000'000}}},
                      {2, t0, t0 + 604'800, 0, {{1'439'999, 1, -100'000}}}}));
    // Works on a copy; half the length loses the end mark.
    Bytes cut = three;
    cut.resize(three.size() / 2);
    Write(partial, "cut-in-a-flight", cut);
    // Laid out as version 1 with only the number changed.
    Write(partial, "version-2", RawPartial({{1, t0, t0 + 60, 0, {{5, 1000, 0}}}}, 2));
    Write(partial, "cell-off-the-grid", RawPartial({{1, t0, t0 + 60, 0, {{1'440'000, 1000, 0}}}}));
    Write(partial, "take-off-after-landing",
          RawPartial({{1, t0 + 61, t0 + 60, 0, {{5, 1000, 0}}}}));
    // 1000 ms at 100,000 mm/s allow 100,000,000, and this is one more.
    Write(partial, "climb-beyond-the-clamp",
          RawPartial({{1, t0, t0 + 60, 0, {{5, 1000, 100'000'001}}}}));
    // Each cell alone fits in the flight's 60,000 ms. Together they make 80,000, above the 61,600
    // that PartialFuzzer tolerates (the flight, a hundredth of it and one second).
    Write(partial, "more-time-than-aloft",
          RawPartial({{1, t0, t0 + 60, 0, {{5, 40'000, 0}, {6, 40'000, 0}}}}));
    Write(partial, "flights-repeated",
          RawPartial({{1, t0, t0 + 60, 0, {{5, 1000, 0}}}, {1, t0, t0 + 60, 0, {{5, 1000, 0}}}}));
    // Landing less take-off does not fit in 64 signed bits here, so the order of the two has to be
    // tested before they are subtracted.
    Write(partial, "largest-numbers",
          RawPartial({{~0ull, INT64_MAX, INT64_MIN, -1, {{-1, INT64_MIN, INT64_MAX}}}}));
    return 0;
}
