// GDAL is loaded only when a terrain model asks for it: a build without one, through the
// libraries vyl-build links and nothing more, leaves GDAL's shared library unloaded.
#include "mapbuild/Build.h"
#include "terrain/Terrain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Whether GDAL's shared library is mapped into this process.
bool GdalMapped() {
    std::ifstream maps("/proc/self/maps");
    EXPECT_TRUE(maps) << "cannot read /proc/self/maps";
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libgdal.so") != std::string::npos) return true;
    return false;
}

TEST(GdalLoad, OnlyWhenATerrainModelIsOpened) {
    ASSERT_FALSE(GdalMapped()) << "GDAL was loaded at start";
    mapbuild::BuildOptions o;
    o.logs = {VYL_IGC_DIR "/napret.igc"};
    const mapbuild::BuildResult r = mapbuild::BuildFromLogs(o);
    ASSERT_GT(r.flightsCounted, 0) << r.error;
    EXPECT_FALSE(GdalMapped()) << "a build without a terrain model loaded GDAL";

    // The first model, even one that is missing, loads it: the check above can see it.
    std::string error;
    EXPECT_FALSE(terrain::Terrain::Open("/nonexistent/dem.tif", error));
    EXPECT_TRUE(GdalMapped());
}

} // namespace
