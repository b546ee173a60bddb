#include "export/GeoTiff.h"

#include "fileio/Files.h"
#include "gdal/GdalLibrary.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vylexport {

namespace {

using vylgdal::Api;

bool WriteBand(GDALDatasetH ds, int index, const std::vector<float>& values,
               const char* description, const char* unit, std::string& why) {
    GDALRasterBandH band = Api().GDALGetRasterBand(ds, index);
    Api().GDALSetDescription(band, description);
    Api().GDALSetRasterUnitType(band, unit);
    if (Api().GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN()) != CE_None) {
        why = vylgdal::Reason("cannot set the no-data value");
        return false;
    }
    if (Api().GDALRasterIO(band, GF_Write, 0, 0, mapfile::kGridSize, mapfile::kGridSize,
                           const_cast<float*>(values.data()), mapfile::kGridSize,
                           mapfile::kGridSize, GDT_Float32, 0, 0) != CE_None) {
        why = vylgdal::Reason("cannot write the raster");
        return false;
    }
    return true;
}

} // namespace

bool WriteGeoTiff(const MapGrid& grid, const std::string& out, std::string& error) {
    std::string unloaded;
    if (!vylgdal::Load(unloaded)) {
        error = out + ": cannot be written: " + unloaded;
        return false;
    }
    if (!vylgdal::GeoTiffDriver()) {
        error = out + ": " + vylgdal::kNoGeoTiffDriver;
        return false;
    }

    const std::size_t n = grid.cells.size();
    std::vector<float> climb(n), timeInformation(n);
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = 0; i < n; ++i) {
        const mapfile::GridByte cell{grid.cells[i]};
        climb[i] =
            cell.hasData() ? static_cast<float>(mapfile::ClimbBandLow(cell.climbClass())) : none;
        timeInformation[i] = cell.hasData() ? static_cast<float>(cell.timeInformation()) : none;
    }

    fileio::Error failure;
    const bool written = fileio::WriteAtomically(
        out,
        [&](const std::string& temp, std::string& why) {
            vylgdal::Dataset ds =
                vylgdal::CreateGeoTiff(temp, mapfile::kGridSize, mapfile::kGridSize, 2, why);
            if (!ds) return false;
            if (!vylgdal::Georeference(ds.get(), 4326, MapGeoTransform(grid.header))) {
                why = vylgdal::Reason("cannot set WGS 84 and the geotransform");
                return false;
            }
            Api().GDALSetMetadataItem(ds.get(), "AREA_OR_POINT", "Area", nullptr);
            if (!WriteBand(ds.get(), 1, climb, "Climb, lower bound of the 0.5 m/s band", "m/s",
                           why) ||
                !WriteBand(ds.get(), 2, timeInformation, "Time information (1 to 15)", "1", why))
                return false;
            if (!vylgdal::Close(ds)) {
                why = vylgdal::Reason("cannot finish the GeoTIFF");
                return false;
            }
            return true;
        },
        failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace vylexport
