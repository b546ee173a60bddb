#include "export/GeoTiff.h"

#include "fileio/Files.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace vylexport {

namespace {

// GDAL's own message for the last failure, or a fallback.
std::string GdalReason(const char* fallback) {
    const char* msg = CPLGetLastErrorMsg();
    return msg && *msg ? std::string(msg) : std::string(fallback);
}

// Closes the dataset when it goes out of scope; close() reports whether the final flush
// worked.
class Dataset {
public:
    explicit Dataset(GDALDatasetH h) : h_(h) {}
    ~Dataset() { close(); }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
    GDALDatasetH get() const { return h_; }
    bool close() {
        if (!h_) return true;
        CPLErrorReset();
        GDALClose(h_);
        h_ = nullptr;
        return CPLGetLastErrorType() < CE_Failure;
    }

private:
    GDALDatasetH h_;
};

bool WriteBand(GDALDatasetH ds, int index, const std::vector<float>& values,
               const char* description, const char* unit, std::string& why) {
    GDALRasterBandH band = GDALGetRasterBand(ds, index);
    GDALSetDescription(band, description);
    GDALSetRasterUnitType(band, unit);
    if (GDALSetRasterNoDataValue(band, std::numeric_limits<double>::quiet_NaN()) != CE_None) {
        why = GdalReason("cannot set the no-data value");
        return false;
    }
    if (GDALRasterIO(band, GF_Write, 0, 0, mapfile::kGridSize, mapfile::kGridSize,
                     const_cast<float*>(values.data()), mapfile::kGridSize, mapfile::kGridSize,
                     GDT_Float32, 0, 0) != CE_None) {
        why = GdalReason("cannot write the raster");
        return false;
    }
    return true;
}

} // namespace

bool WriteGeoTiff(const MapGrid& grid, const std::string& out, std::string& error) {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALRegister_GTiff(); });
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver) {
        error = out + ": the GeoTIFF driver of GDAL is not available";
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
            CPLErrorReset();
            char** options = nullptr;
            options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
            options = CSLSetNameValue(options, "PREDICTOR", "3"); // floating point
            options = CSLSetNameValue(options, "TILED", "YES");
            Dataset ds(GDALCreate(driver, temp.c_str(), mapfile::kGridSize, mapfile::kGridSize, 2,
                                  GDT_Float32, options));
            CSLDestroy(options);
            if (!ds.get()) {
                why = GdalReason("cannot create the GeoTIFF");
                return false;
            }
            std::array<double, 6> transform = MapGeoTransform(grid.header);
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            // Longitude first, as the geotransform's x.
            OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
            const bool placed = OSRImportFromEPSG(srs, 4326) == OGRERR_NONE &&
                                GDALSetSpatialRef(ds.get(), srs) == CE_None &&
                                GDALSetGeoTransform(ds.get(), transform.data()) == CE_None;
            OSRDestroySpatialReference(srs);
            if (!placed) {
                why = GdalReason("cannot set WGS 84 and the geotransform");
                return false;
            }
            GDALSetMetadataItem(ds.get(), "AREA_OR_POINT", "Area", nullptr);
            if (!WriteBand(ds.get(), 1, climb, "Climb, lower bound of the 0.5 m/s band", "m/s",
                           why) ||
                !WriteBand(ds.get(), 2, timeInformation, "Time information (1 to 15)", "1", why))
                return false;
            if (!ds.close()) {
                why = GdalReason("cannot finish the GeoTIFF");
                return false;
            }
            return true;
        },
        failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace vylexport
