// The map's units: the grid byte packed and unpacked, the climb band of a class, and the
// ellipsoid's radii against published WGS 84 values.
#include "mapfile/Geo.h"

#include <gtest/gtest.h>

namespace {

TEST(GridByte, PacksEveryClassAndTimeInformationAndUnpacksThemAgain) {
    for (int cls = 0; cls <= 15; ++cls)
        for (int ti = 0; ti <= 15; ++ti) {
            const mapfile::GridByte b = mapfile::GridByte::Of(cls, ti);
            ASSERT_EQ(b.climbClass(), cls) << ti;
            ASSERT_EQ(b.timeInformation(), ti) << cls;
            ASSERT_EQ(b.hasData(), ti != 0);
        }
    EXPECT_EQ(mapfile::GridByte::Of(8, 15).value, 0x8F);
}

TEST(ClimbBand, ClassSevenStartsAtZeroAndEachClassIsHalfAMetre) {
    const struct {
        double cls, low;
    } cases[] = {{7, 0.0}, {8, 0.5}, {15, 4.0}, {0, -3.5}, {6, -0.5}, {10.6, 1.8}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(mapfile::ClimbBandLow(c.cls), c.low) << c.cls;
}

TEST(Wgs84, RadiiOfCurvatureAtTheEquatorThePoleAndBetween) {
    // a (1 - e^2) and a at the equator, a / sqrt(1 - e^2) for both at the pole.
    EXPECT_NEAR(mapfile::MeridionalRadius(0.0), 6335439.327, 1e-3);
    EXPECT_NEAR(mapfile::PrimeVerticalRadius(0.0), 6378137.0, 1e-6);
    EXPECT_NEAR(mapfile::MeridionalRadius(90.0), 6399593.626, 1e-3);
    EXPECT_NEAR(mapfile::PrimeVerticalRadius(90.0), 6399593.626, 1e-3);
    // A minute of latitude at 45 degrees, and the mean Earth's degree beside it.
    EXPECT_NEAR(mapfile::MeridionalRadius(45.0) * std::numbers::pi / 180.0 / 60.0, 1852.196, 1e-3);
    EXPECT_NEAR(mapfile::kMetresPerDegree, 6371000.0 * std::numbers::pi / 180.0, 0.1);
}

} // namespace
