#pragma once
// The height of the ground from a terrain model: any raster GDAL opens (a GeoTIFF of SRTM or
// Copernicus heights, a VRT mosaic of tiles), in any coordinate system GDAL transforms WGS 84
// to. Band 1 holds the heights in metres; its "no data" pixels, and everything outside the
// raster, are off the model. GDAL stays behind this header.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace terrain {

class Terrain {
public:
    // The model in the file at path; null with error ("PATH: REASON", the reason GDAL's where
    // it gives one) when it cannot be opened, has no coordinate system or no georeferencing,
    // or its coordinate system cannot be reached from WGS 84.
    static std::shared_ptr<const Terrain> Open(const std::string& path, std::string& error);

    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // The ground's height in metres at a WGS 84 latitude and longitude (degrees): bilinear
    // between the centres of the four pixels around it, or the nearest pixel's where one of
    // them has no data. Nothing off the model. Safe to call from several threads at once.
    std::optional<double> height(double lat, double lon) const;

    const std::string& path() const;

private:
    struct Impl;
    explicit Terrain(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A raster of heights for WriteDem: the simulator's landscape, the tests' synthetic ground.
struct DemRaster {
    int width = 0;
    int height = 0;
    // GDAL's geotransform: a pixel corner (col, row) lies at x = t[0] + col t[1] + row t[2],
    // y = t[3] + col t[4] + row t[5] in the coordinate system (x east or longitude).
    std::array<double, 6> geoTransform{};
    int epsg = 4326;
    std::vector<float> heights; // width x height, row by row from the first
    std::optional<double> noData;
};

// Writes the raster as a GeoTIFF, atomically; false with error naming the file and the reason.
bool WriteDem(const std::string& path, const DemRaster& dem, std::string& error);

} // namespace terrain
