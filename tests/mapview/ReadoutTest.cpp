#include "mapview/Readout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

using mapfile::TMapHeader;
using mapview::ComputeCentreReadout;
using mapview::FormatLatitude;
using mapview::FormatLongitude;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

// Origin 56 30 N, 12 15 E with the usual scale factors; each case changes what it names.
TMapHeader Header(float latScale = 1852.0f, float lonScale = 1022.0f) {
    TMapHeader h;
    h.OriginLatDeg = 56;
    h.OriginLatMin = 30;
    h.OriginLonDeg = 12;
    h.OriginLonMin = 15;
    h.LatMetresPerMin = latScale;
    h.LonMetresPerMin = lonScale;
    return h;
}

struct ReadoutCase {
    const char* name;
    TMapHeader header;
    std::int32_t row;
    std::int32_t col;
    const char* latitude;
    const char* longitude;
};

std::ostream& operator<<(std::ostream& os, const ReadoutCase& c) {
    return os << c.name;
}

class CentreReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(CentreReadoutTest, ShowsTheCentre) {
    const ReadoutCase& c = GetParam();
    const mapview::CentreReadout r = ComputeCentreReadout(c.header, c.row, c.col);
    EXPECT_EQ(FormatLatitude(r), c.latitude);
    EXPECT_EQ(FormatLongitude(r), c.longitude);
}

TMapHeader WithOrigin(std::int32_t latDeg, std::int32_t latMin, std::int32_t lonDeg,
                      std::int32_t lonMin) {
    TMapHeader h = Header();
    h.OriginLatDeg = latDeg;
    h.OriginLatMin = latMin;
    h.OriginLonDeg = lonDeg;
    h.OriginLonMin = lonMin;
    return h;
}

const ReadoutCase kCases[] = {
    {"Centre", Header(), 600, 600, "Lat     55  09  01  N", "Long  14  41  46  E"},
    {"NorthWest", Header(), 200, 300, "Lat     56  03  01  N", "Long  13  28  23  E"},
    {"SouthEast", Header(), 1000, 900, "Lat     54  15  01  N", "Long  15  55  09  E"},
    {"Origin", Header(), 0, 0, "Lat     56  30  00  N", "Long  12  15  00  E"},
    {"OneCell", Header(), 1, 1, "Lat     56  29  52  N", "Long  12  15  14  E"},
    // Whole-second quotients truncate to one second less in magnitude.
    {"WholeSecondsFirst", Header(), 463, 511, "Lat     55  27  31  N", "Long  14  19  59  E"},
    {"WholeSecondsSecond", Header(), 926, 1022, "Lat     54  25  01  N", "Long  16  24  59  E"},
    {"WholeSecondsRoundScale", Header(1000.0f, 1000.0f), 1, 1, "Lat     56  29  46  N",
     "Long  12  15  14  E"},
    // Negative scales: the seconds get the sign the normalisation never reduces.
    {"NegativeScales", Header(-1852.0f, -1022.0f), 600, 600, "Lat     56  30  4859  N",
     "Long  12  15  -8806  E"},
    // Each direction normalises one way only.
    {"MinutesBeyondOtherBound", WithOrigin(56, 75, 12, -5), 0, 0, "Lat     56  75  00  N",
     "Long  12  -5  00  E"},
    // A borrow through several degrees at once, and carries likewise.
    {"BorrowFromNegativeMinutes", WithOrigin(56, -130, 12, 150), 1, 600, "Lat     53  49  52  N",
     "Long  16  56  46  E"},
    // Without a position each axis shows dashes, independently of the other.
    {"ZeroScales", Header(0.0f, 0.0f), 600, 600, "Lat     --  --  --  N", "Long  --  --  --  E"},
    {"ZeroScalesAtOrigin", Header(0.0f, 0.0f), 0, 0, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    {"ZeroLatitudeScaleOnly", Header(0.0f, 1022.0f), 600, 600, "Lat     --  --  --  N",
     "Long  14  41  46  E"},
    {"ZeroLongitudeScaleOnly", Header(1852.0f, 0.0f), 600, 600, "Lat     55  09  01  N",
     "Long  --  --  --  E"},
    {"NaNScales", Header(kNaN, kNaN), 600, 600, "Lat     --  --  --  N", "Long  --  --  --  E"},
    {"InfiniteScales", Header(kInf, -kInf), 600, 600, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    {"InfiniteScalesAtOrigin", Header(-kInf, kInf), 0, 0, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    // 1200 cells at 0.0084 m/min (as a float) are 2 142 857 219 seconds, within 32 bits;
    // at 0.0083 they are 2 168 674 732, beyond.
    {"TinyScalesStillInRange", Header(0.0084f, 0.0084f), 1200, 1200, "Lat     -595182  23  01  N",
     "Long  595250  21  59  E"},
    {"TinyNegativeScalesStillInRange", Header(-0.0084f, -0.0084f), 1200, 1200,
     "Lat     56  30  2142857219  N", "Long  12  15  -2142857219  E"},
    {"TinyScalesOutOfRange", Header(0.0083f, -0.0083f), 1200, 1200, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    {"SmallestScalesOutOfRange", Header(1e-45f, -1e-45f), 1, 1, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    {"SmallestScalesAtOrigin", Header(1e-45f, 1e-45f), 0, 0, "Lat     56  30  00  N",
     "Long  12  15  00  E"},
    // Normalising must not push minutes or degrees out of 32 bits.
    {"MinutesWouldUnderflow", WithOrigin(56, kMin32 + 10, 12, kMax32 - 10), 600, 600,
     "Lat     --  --  --  N", "Long  --  --  --  E"},
    {"DegreesWouldUnderflow", WithOrigin(kMin32, 30, kMax32, 15), 600, 600, "Lat     --  --  --  N",
     "Long  --  --  --  E"},
    {"ExtremeDegreesWithoutNormalising", WithOrigin(kMin32, 75, kMax32, -5), 0, 0,
     "Lat     -2147483648  75  00  N", "Long  2147483647  -5  00  E"},
    {"ExtremeMinutesNormalised", WithOrigin(0, kMin32, 0, kMax32), 0, 0,
     "Lat     -35791395  52  00  N", "Long  35791394  07  00  E"},
    {"ExtremeOriginJustInRange", WithOrigin(kMin32 + 1, 30, kMax32 - 2, 15), 600, 600,
     "Lat     -2147483648  09  01  N", "Long  2147483647  41  46  E"},
    // Rows beyond the grid are still a position; the most negative one is out of range.
    {"RowsNorthOfTheOrigin", Header(), -600, -600, "Lat     56  30  4859  N",
     "Long  12  15  -8806  E"},
    {"MostNegativeRow", Header(), kMin32, kMin32, "Lat     --  --  --  N", "Long  --  --  --  E"},
};

INSTANTIATE_TEST_SUITE_P(Readout, CentreReadoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(CentreReadout, FieldsAndValidityMatchTheText) {
    const mapview::CentreReadout r = ComputeCentreReadout(Header(0.0f, 1022.0f), 600, 600);
    EXPECT_FALSE(r.latValid);
    EXPECT_TRUE(r.lonValid);
    EXPECT_EQ(r.lon, (mapview::Dms{14, 41, 46}));

    const mapview::CentreReadout s = ComputeCentreReadout(Header(), 463, 511);
    EXPECT_TRUE(s.latValid);
    EXPECT_EQ(s.lat, (mapview::Dms{55, 27, 31}));
}

} // namespace
