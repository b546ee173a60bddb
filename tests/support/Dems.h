#pragma once
// Terrain models for the tests: the heights of a function of latitude and longitude on a grid
// in WGS 84, or in a UTM zone with each pixel's centre taken to WGS 84 by OGR (apart from the
// reader's own transformation), written by terrain::WriteDem. Tests that include this link
// vyl_gdal.

#include "gdal/GdalLibrary.h"
#include "terrain/Terrain.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A grid of pixels: its top-left corner (x0, y0), the pixel size (degrees or metres) and the
// coordinate system by its EPSG code (4326, or a UTM zone such as 32632).
struct DemGrid {
    int epsg = 4326;
    double x0 = 0.0, y0 = 0.0, step = 0.0;
    int width = 0, height = 0;
};

// heightAt(lat, lon) at each pixel's centre; noData where it gives NaN.
template <class HeightAt> terrain::DemRaster MakeDem(const DemGrid& g, HeightAt heightAt) {
    terrain::DemRaster dem;
    dem.width = g.width;
    dem.height = g.height;
    dem.epsg = g.epsg;
    dem.geoTransform = {g.x0, g.step, 0.0, g.y0, 0.0, -g.step};
    dem.noData = -9999.0;
    const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
    std::vector<double> x(n), y(n);
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c) {
            const std::size_t k = static_cast<std::size_t>(r) * static_cast<std::size_t>(g.width) +
                                  static_cast<std::size_t>(c);
            x[k] = g.x0 + (c + 0.5) * g.step;
            y[k] = g.y0 - (r + 0.5) * g.step;
        }
    if (g.epsg != 4326) {
        std::string why;
        const vylgdal::Functions* gdal = vylgdal::Load(why);
        if (!gdal) throw std::runtime_error(why);
        const vylgdal::SpatialRef from = vylgdal::SpatialRefOfEpsg(g.epsg);
        const vylgdal::SpatialRef to = vylgdal::SpatialRefOfEpsg(4326);
        const vylgdal::Transformation t(gdal->OCTNewCoordinateTransformation(from.get(), to.get()));
        if (!t || !gdal->OCTTransform(t.get(), static_cast<int>(n), x.data(), y.data(), nullptr))
            throw std::runtime_error("EPSG:" + std::to_string(g.epsg) + " not taken to WGS 84");
    }
    dem.heights.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double h = heightAt(y[k], x[k]);
        dem.heights[k] = static_cast<float>(h == h ? h : *dem.noData);
    }
    return dem;
}

} // namespace testsupport
