/*
 * Checks how the text parts of a map file are read and how the file itself is opened. The stream
 * tests run the header scan, the information text and the carriage return and byte 26 handling on
 * strings or on hand-fed sources. The file tests write a MapBuilder map into a temporary directory
 * and read it back through MapFile, LoadMapText or ReadAirports. Header checks start from
 * kPrevious, so fields that a partial scan leaves alone keep recognisable old values. Reading uses
 * a TextModeStream up, so what is left in it can be checked only after the call under test.
 */
#include "mapfile/MapFile.h"
#include "mapfile/MapBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;
using mapfile::AirportLine;
using mapfile::MapBuilder;
using mapfile::MapFile;
using mapfile::TextModeStream;
using mapfile::TMapHeader;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bitwise, so that NaN, its sign and the sign of zero count.
bool SameHeader(const TMapHeader& a, const TMapHeader& b) {
    return a.AirportFlag == b.AirportFlag && a.OriginLatDeg == b.OriginLatDeg &&
           a.OriginLatMin == b.OriginLatMin && a.OriginLonDeg == b.OriginLonDeg &&
           a.OriginLonMin == b.OriginLonMin &&
           std::bit_cast<std::uint32_t>(a.LatMetresPerMin) ==
               std::bit_cast<std::uint32_t>(b.LatMetresPerMin) &&
           std::bit_cast<std::uint32_t>(a.LonMetresPerMin) ==
               std::bit_cast<std::uint32_t>(b.LonMetresPerMin);
}

std::string Show(const TMapHeader& h) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so a mismatch in
    // the last bit shows in the failure message.
    out.precision(9);
    out << "{" << h.AirportFlag << " " << h.OriginLatDeg << " " << h.OriginLatMin << " "
        << h.OriginLonDeg << " " << h.OriginLonMin << " " << h.LatMetresPerMin << " "
        << h.LonMetresPerMin << "}";
    return out.str();
}

// The size is passed along with the pointer, so zero bytes inside the string count as data.
TextModeStream Stream(const std::string& bytes) {
    return TextModeStream::FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
}

// Drains the stream to its end, so it can be called usefully once per stream. Only a negative
// result stops the loop; a zero byte is kept.
std::string Rest(TextModeStream& in) {
    std::string rest;
    for (int c = in.get(); c >= 0; c = in.get())
        rest.push_back(static_cast<char>(c));
    return rest;
}

// Distinct from anything the inputs hold, so that untouched fields show.
const TMapHeader kPrevious{9, 99, 98, 97, 96, 9.5f, 8.5f};

TMapHeader With(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e,
                float lat, float lon) {
    return TMapHeader{a, b, c, d, e, lat, lon};
}

// Every call for the same directory uses the one name map.vyl, so a test must be done reading one
// map before it writes the next. A failed write is reported here, but the path is returned all the
// same.
std::string WriteMap(const testsupport::TempDir& dir, const MapBuilder& map) {
    const std::string path = dir.file("map.vyl");
    EXPECT_TRUE(map.write(path));
    return path;
}

} // namespace

// Each case gives the input, the number of fields assigned and the whole header afterwards. Widths
// count the sign: "-123" fills the first field with -12 and leaves 3 for the second. Since fields
// need no blank between them, digits cut off by a width start the next field.
TEST(ScanHeaderTest, ScansSevenFieldsWithTheirWidths) {
    const auto lat = kPrevious.LatMetresPerMin;
    const auto lon = kPrevious.LonMetresPerMin;
    struct Case {
        std::string input;
        int assigned;
        TMapHeader expected;
        // What the scan leaves in the stream; not checked where an exponent marker without
        // digits ended it, since the look-ahead past the marker is used up.
        std::optional<std::string> rest;
    };
    // Further traces: "0000007" gives the last field six zeros and leaves "7" in the stream.
    // "1234e-5" is cut after "1234e-", so no digit follows the marker inside the width; the value
    // is 1234 and the scan ends with six fields. "1 5\r5 30" reads 55, because the carriage return
    // is gone before the scan sees the digits. Too large a number becomes infinity with its sign,
    // too small a one a signed zero, and both still count as assigned.
    const Case cases[] = {
        {"1 55 30 12 45 1852.0 1063.5", 7, With(1, 55, 30, 12, 45, 1852.0f, 1063.5f), ""},
        // The sixth field stops after six characters; its last digit is the seventh.
        {"1 55 30 12 45 1852.25 1063.5", 7, With(1, 55, 30, 12, 45, 1852.2f, 5.0f), " 1063.5"},
        {"1234 5 6 7 8 9 10", 7, With(123, 4, 5, 6, 7, 8.0f, 9.0f), " 10"},
        {"-123 4 5 6 7 8 9", 7, With(-12, 3, 4, 5, 6, 7.0f, 8.0f), " 9"},
        {"1 2 3 4 5 123456789", 7, With(1, 2, 3, 4, 5, 123456.0f, 789.0f), ""},
        {"1 55 30 N 45 1 2", 3, With(1, 55, 30, 97, 96, lat, lon), "N 45 1 2"},
        {"1\r\n55\r\n30\r\n12\r\n45\r\n1852.0\r\n1063.5\r\n", 7,
         With(1, 55, 30, 12, 45, 1852.0f, 1063.5f), "\n"},
        {"\t1\v2\f3\n 4  5\t6 7x", 7, With(1, 2, 3, 4, 5, 6.0f, 7.0f), "x"},
        {"1 55 30\x1a 12 45 1 2", 3, With(1, 55, 30, 97, 96, lat, lon), ""},
        {"1 5\r5 30", 3, With(1, 55, 30, 97, 96, lat, lon), ""},
        {"-5 -12 +7 -99 -1 -1.5 +.25", 7, With(-5, -12, 7, -99, -1, -1.5f, 0.25f), ""},
        {"1 2 3 4 5 1. 0000007", 7, With(1, 2, 3, 4, 5, 1.0f, 0.0f), "7"},
        // A lone sign is taken and the scan fails on what follows it.
        {"1 - 30 12 45 1 2", 1, With(1, 99, 98, 97, 96, lat, lon), " 30 12 45 1 2"},
        {"1 2 3 4 5 - 7", 5, With(1, 2, 3, 4, 5, lat, lon), " 7"},
        {"1 2 3 4 5 . 7", 5, With(1, 2, 3, 4, 5, lat, lon), " 7"},
        {"1 2 3 4 5 NaN inf", 7, With(1, 2, 3, 4, 5, kNaN, kInf), ""},
        {"1 2 3 4 5 -INF -nan", 7, With(1, 2, 3, 4, 5, -kInf, -kNaN), ""},
        {"1 2 3 4 5 infx 7", 6, With(1, 2, 3, 4, 5, kInf, lon), "x 7"},
        // "infinity" does not fit in six characters.
        {"1 2 3 4 5 infinity", 5, With(1, 2, 3, 4, 5, lat, lon), "ty"},
        {"1 2 3 4 5 1e38 1e39", 7, With(1, 2, 3, 4, 5, 1e38f, kInf), ""},
        {"1 2 3 4 5 -1e39 9e9999", 7, With(1, 2, 3, 4, 5, -kInf, kInf), ""},
        {"1 2 3 4 5 -1e-50 1e-45", 7,
         With(1, 2, 3, 4, 5, -0.0f, std::numeric_limits<float>::denorm_min()), ""},
        {"1 2 3 4 5 1.5e+3 2E-2", 7, With(1, 2, 3, 4, 5, 1500.0f, 0.02f), ""},
        // An exponent marker counts only with a digit after it inside the width.
        {"1 2 3 4 5 12345e6 7", 6, With(1, 2, 3, 4, 5, 12345.0f, lon), {}},
        {"1 2 3 4 5 1e-x 7", 6, With(1, 2, 3, 4, 5, 1.0f, lon), {}},
        {"1 2 3 4 5 1234e-5 7", 6, With(1, 2, 3, 4, 5, 1234.0f, lon), {}},
        {"1 2 3 4 5 1e+5 1E5", 7, With(1, 2, 3, 4, 5, 1e5f, 1e5f), ""},
        {"", 0, kPrevious, ""},
        {"1 2 3 4 5 6", 6, With(1, 2, 3, 4, 5, 6.0f, lon), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input: " + c.input);
        TextModeStream in = Stream(c.input);
        // A fresh copy for each case, as the scan writes into it; otherwise values of the case
        // before could pass for untouched fields.
        TMapHeader header = kPrevious;
        EXPECT_EQ(ScanHeader(in, header), c.assigned);
        EXPECT_TRUE(SameHeader(header, c.expected))
            << "got " << Show(header) << ", want " << Show(c.expected);
        if (c.rest) {
            EXPECT_EQ(Rest(in), *c.rest);
        }
    }
}

// The first piece holds nothing but carriage returns, so it yields no character although the
// source has not ended. The stream must then ask for more instead of reporting the end; only a
// source result of 0 means that.
TEST(TextModeStreamTest, DropsCarriageReturnsAcrossChunks) {
    const std::vector<std::string> pieces = {"\r\r", "a\r", "\rb\r", "\r"};
    std::size_t next = 0;
    TextModeStream in([&](std::uint8_t* dst, std::size_t n) -> std::size_t {
        if (next == pieces.size()) return 0;
        const std::string& piece = pieces[next++];
        EXPECT_GE(n, piece.size());
        std::memcpy(dst, piece.data(), piece.size());
        return piece.size();
    });
    // Peeking has to get past the empty first piece and must not consume the 'a', which Rest still
    // finds.
    EXPECT_EQ(in.peek(), 'a');
    EXPECT_EQ(Rest(in), "ab");
    EXPECT_EQ(in.peek(), -1);
}

TEST(TextModeStreamTest, EndsForGoodAtByte26OrEndOfSource) {
    struct Case {
        std::vector<std::string> pieces;
        std::string text;
        std::size_t reads; // calls of the source, none after the end
    };
    // The first text writes byte 26 in octal because a hexadecimal escape would take the following
    // "cd" as further digits. Every case leaves at least one piece unread, so a call of the source
    // after the end would raise the count of reads.
    const Case cases[] = {
        {{"ab\032cd", "ef"}, "ab", 1},
        {{"ab", "\x1a", "cd"}, "ab", 2},
        {{"ab", "", "cd"}, "ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t reads = 0;
        TextModeStream in([&](std::uint8_t* dst, std::size_t) -> std::size_t {
            if (reads == c.pieces.size()) return 0;
            const std::string& piece = c.pieces[reads++];
            std::memcpy(dst, piece.data(), piece.size());
            return piece.size();
        });
        EXPECT_EQ(Rest(in), c.text);
        EXPECT_EQ(in.get(), -1);
        EXPECT_EQ(in.peek(), -1);
        EXPECT_EQ(reads, c.reads);
    }
}

TEST(TextModeStreamTest, ReadsTheSourceInChunks) {
    const std::string bytes(100000, 'x');
    std::size_t at = 0;
    int reads = 0;
    TextModeStream in([&](std::uint8_t* dst, std::size_t n) {
        ++reads;
        // Once all bytes are handed out the count is 0, which tells the stream that the source has
        // ended.
        const std::size_t count = std::min(n, bytes.size() - at);
        std::memcpy(dst, bytes.data() + at, count);
        at += count;
        return count;
    });
    EXPECT_EQ(Rest(in).size(), bytes.size());
    // At most 99 calls for 100000 bytes means more than 1000 bytes a call on average, which rules
    // out reading byte by byte.
    EXPECT_LT(reads, 100);
}

TEST(ReadInfoTextTest, TakesUpTo200CharactersKeepingZeroBytes) {
    const std::string text = std::string(150, 'a') + "\0b\r\n"s + std::string(100, 'c');
    TextModeStream in = Stream(text);
    // The limit counts characters after carriage returns are dropped: 150 + 3 + 47 = 200. The
    // remaining 53 of the 100 'c' stay in the stream.
    const std::string expected = std::string(150, 'a') + "\0b\n"s + std::string(47, 'c');
    EXPECT_EQ(ReadInfoText(in), expected);
    EXPECT_EQ(Rest(in), std::string(53, 'c'));
}

TEST(LoadMapTextTest, ReadsHeaderAndInformationText) {
    testsupport::TempDir dir;
    struct Case {
        std::string name;
        MapBuilder map;
        TMapHeader header;
        std::string info;
    };
    MapBuilder crlf;
    crlf.info = "Line 1\r\nLine 2\r\n" + std::string(184, 'x');
    // The information text fills its 200 bytes, two of them carriage returns, so 198 characters
    // remain and two grid bytes are taken, 'G' and 'H'. The third cell, 'I', would show up if one
    // byte too many were read.
    crlf.cell = [](int row, int col) -> std::uint8_t {
        return row == 0 && col < 3 ? static_cast<std::uint8_t>('G' + col) : 0;
    };
    MapBuilder padded;
    padded.info = "Alps";
    // Byte 26 in the header stops the header scan after three fields but must not stop the
    // information text, which is still read up to its own byte 26.
    MapBuilder stopped;
    stopped.header = "1 2 3\x1a 4 5 6 7";
    stopped.info = "Alps\032more";
    MapBuilder shortFile;
    shortFile.header = "1 2 3 4 5 6.5 7.25 8";
    shortFile.info = "0123456789abcdef";
    // The information text starts at byte 800, so a file of 810 bytes holds ten characters of it.
    // A file of exactly 800 bytes, as below, gives an empty text and still loads.
    shortFile.length = 810;
    MapBuilder noInfo;
    noInfo.length = 800;

    // What the header of a MapBuilder scans to when a case does not set one.
    const TMapHeader usual{1, 56, 30, 12, 15, 1852.0f, 1022.0f};
    const std::vector<Case> cases = {
        // Each carriage return pulls one more byte in from the grid.
        {"crlf", crlf, usual, "Line 1\nLine 2\n" + std::string(184, 'x') + "GH"},
        {"padded", padded, usual, "Alps" + std::string(196, '\0')},
        {"stopped", stopped, With(1, 2, 3, 97, 96, 9.5f, 8.5f), "Alps"},
        {"short file", shortFile, With(1, 2, 3, 4, 5, 6.5f, 7.25f), "0123456789"},
        {"no info", noInfo, usual, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteMap(dir, c.map);
        std::string error;
        const auto text = mapfile::LoadMapText(path, kPrevious, error);
        ASSERT_TRUE(text.has_value()) << error;
        EXPECT_TRUE(SameHeader(text->header, c.header))
            << "got " << Show(text->header) << ", want " << Show(c.header);
        EXPECT_EQ(text->infoText, c.info);
    }
}

TEST(MapFileTest, RefusesWhatIsNotAReadableRegularFile) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.vyl");
    const std::string folder = dir.path().string();
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Cannot open \"" + missing + "\": No such file or directory"},
        {"", "Cannot open \"\": No such file or directory"},
        {folder, "Cannot open \"" + folder + "\": not a regular file"},
        {"/dev/null", "Cannot open \"/dev/null\": not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(MapFile::Open(path, error).isOpen());
        EXPECT_EQ(error, message);
        // Cleared so that the second comparison proves LoadMapText sets the message itself.
        // ReadAirports reports failure only through its result.
        error.clear();
        EXPECT_FALSE(mapfile::LoadMapText(path, kPrevious, error).has_value());
        EXPECT_EQ(error, message);
        EXPECT_FALSE(mapfile::ReadAirports(path, [](const AirportLine&) {}));
    }
}

// Opening a pipe for reading normally waits until someone opens it for writing. The open therefore
// runs on another thread, and the test waits ten seconds for it at most.
TEST(MapFileTest, RefusesANamedPipeWithoutWaitingForAWriter) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe.vyl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&fifo] {
        std::string error;
        const bool open = MapFile::Open(fifo, error).isOpen();
        return std::make_pair(open, error);
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked open so that the test can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        // The future's destructor waits for the thread, so the blocked open has to be released
        // before FAIL leaves the function.
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a named pipe blocked";
    }
    const auto [open, error] = opened.get();
    EXPECT_FALSE(open);
    EXPECT_EQ(error, "Cannot open \"" + fifo + "\": not a regular file");
}

TEST(MapFileTest, ReadAtReadsWithinTheFile) {
    testsupport::TempDir dir;
    MapBuilder map;
    map.header = "abcdef";
    map.length = 6;
    const std::string path = WriteMap(dir, map);
    std::string error;
    MapFile opened = MapFile::Open(path, error);
    ASSERT_TRUE(opened.isOpen()) << error;
    const MapFile file = std::move(opened);
    // Moving hands the open file over and leaves the source closed; reading from it at the end of
    // the test must give 0 bytes.
    EXPECT_FALSE(opened.isOpen());

    struct Case {
        std::int64_t offset;
        std::size_t n;
        std::string expected;
    };
    // Reads are cut at the end of the file, and a start at or beyond the end gives nothing. With
    // the largest offset, adding the length would overflow a signed 64-bit number.
    const Case cases[] = {
        {0, 6, "abcdef"},
        {2, 3, "cde"},
        {4, 10, "ef"},
        {6, 4, ""},
        {100, 4, ""},
        {-1, 4, ""},
        {std::numeric_limits<std::int64_t>::max(), 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string buf(c.n, '?');
        const std::size_t got = file.readAt(c.offset, buf.data(), c.n);
        EXPECT_EQ(buf.substr(0, got), c.expected);
    }
    char byte = 0;
    EXPECT_EQ(opened.readAt(0, &byte, 1), 0u);
}

namespace {

// Keeps the order of the file and any duplicates, and expects the read to succeed even when no
// airport is found.
std::vector<std::pair<int, int>> Airports(const std::string& path) {
    std::vector<std::pair<int, int>> seen;
    EXPECT_TRUE(mapfile::ReadAirports(
        path, [&](const AirportLine& a) { seen.emplace_back(a.col, a.row); }));
    return seen;
}

} // namespace

TEST(ReadAirportsTest, ReadsLinesUntilTheFirstNumberIsZero) {
    using List = std::vector<std::pair<int, int>>;
    // A first number of 0 ends the list even when it stands alone on its line, while a lone 7 is
    // merely skipped. A negative first number is an ordinary entry, and a number that does not fit
    // in 32 bits makes its line be skipped. In the last case 252 blanks and "7 8" make up the 255
    // bytes of a piece, so "9 10" is scanned as a new line.
    const std::pair<std::string, List> cases[] = {
        {"650 580\n651 580\n0 0\n7 8\n", {{650, 580}, {651, 580}}},
        {"0 0\n7 8\n", {}},
        {"0 250\n7 8\n", {}},
        {"0\n7 8\n", {}},
        {"-5 10\n0 0\n", {{-5, 10}}},
        {"650 580\r\n651 581\r\n0 0\r\n7 8\r\n", {{650, 580}, {651, 581}}},
        {"1 2 3\n\t+4\v\f-5\n0 0\n", {{1, 2}, {4, -5}}},
        // Lines without two numbers are skipped, also a lone number.
        {"abc\n\n7\n7 x\n8 9\n0 0\n", {{8, 9}}},
        {"2147483648 5\n5 -2147483649\n-2147483648 2147483647\n0 0\n", {{-2147483648, 2147483647}}},
        // A zero byte ends what the scan of a line sees.
        {"7\0 8\n9 10\n0 0\n"s, {{9, 10}}},
        // Taken in pieces of 255 bytes: "...7 8" and then "9 10".
        {std::string(252, ' ') + "7 89 10\n0 0\n", {{7, 8}, {9, 10}}},
    };
    testsupport::TempDir dir;
    for (const auto& [list, expected] : cases) {
        SCOPED_TRACE(list);
        MapBuilder map;
        map.airports = list;
        map.info = "\n3 4\n"; // reached only if the list does not end
        EXPECT_EQ(Airports(WriteMap(dir, map)), expected);
    }
}

TEST(ReadAirportsTest, WithoutEndLineReadsOnToTheEndOfTheFile) {
    testsupport::TempDir dir;
    MapBuilder map;
    map.airports = "7 8\n";
    // Zero bytes end what the scan sees of a line, so the texts beyond begin new lines.
    map.info = "\n700 20\n";
    // Puts a pair into the last grid row to show that reading goes on that far. The '5' after it
    // has no second number, so it adds no airport.
    map.cell = [](int row, int col) -> std::uint8_t {
        const bool lastRow = row == mapfile::kGridSize - 1;
        return lastRow && col < 6 ? static_cast<std::uint8_t>("\n3 4\n5"[col]) : 0;
    };
    EXPECT_EQ(Airports(WriteMap(dir, map)),
              (std::vector<std::pair<int, int>>{{7, 8}, {700, 20}, {3, 4}}));

    MapBuilder cut;
    // No line break follows "9 10", yet the pair counts: the last line need not be terminated.
    cut.airports = "7 8\n9 10";
    cut.length = 108;
    EXPECT_EQ(Airports(WriteMap(dir, cut)), (std::vector<std::pair<int, int>>{{7, 8}, {9, 10}}));
}
