#pragma once
// The one door to GDAL. Its shared library is loaded when first asked for, not when the program
// starts: its hundred-odd libraries take about a tenth of a second to load, which a build
// without a terrain model should not pay. Every handle GDAL gives has an owner here, and the
// GeoTIFFs we write are all created the same way. Nothing else includes GDAL's headers or links
// GDAL.

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <array>
#include <memory>
#include <string>
#include <type_traits>

namespace vylgdal {

// The functions of GDAL's C API that we call, each bound by name.
#define VYL_GDAL_FUNCTIONS(X)                                                                      \
    X(CPLErrorReset)                                                                               \
    X(CPLGetLastErrorMsg)                                                                          \
    X(CPLGetLastErrorType)                                                                         \
    X(CPLPopErrorHandler)                                                                          \
    X(CPLPushErrorHandler)                                                                         \
    X(CPLQuietErrorHandler)                                                                        \
    X(CSLDestroy)                                                                                  \
    X(CSLSetNameValue)                                                                             \
    X(GDALAllRegister)                                                                             \
    X(GDALBuildVRT)                                                                                \
    X(GDALBuildVRTOptionsFree)                                                                     \
    X(GDALBuildVRTOptionsNew)                                                                      \
    X(GDALClose)                                                                                   \
    X(GDALCreate)                                                                                  \
    X(GDALGetDriverByName)                                                                         \
    X(GDALGetGeoTransform)                                                                         \
    X(GDALGetRasterBand)                                                                           \
    X(GDALGetRasterCount)                                                                          \
    X(GDALGetRasterNoDataValue)                                                                    \
    X(GDALGetRasterOffset)                                                                         \
    X(GDALGetRasterScale)                                                                          \
    X(GDALGetRasterXSize)                                                                          \
    X(GDALGetRasterYSize)                                                                          \
    X(GDALGetSpatialRef)                                                                           \
    X(GDALInvGeoTransform)                                                                         \
    X(GDALOpenEx)                                                                                  \
    X(GDALRasterIO)                                                                                \
    X(GDALSetDescription)                                                                          \
    X(GDALSetGeoTransform)                                                                         \
    X(GDALSetMetadataItem)                                                                         \
    X(GDALSetRasterNoDataValue)                                                                    \
    X(GDALSetRasterUnitType)                                                                       \
    X(GDALSetSpatialRef)                                                                           \
    X(OCTDestroyCoordinateTransformation)                                                          \
    X(OCTNewCoordinateTransformation)                                                              \
    X(OCTTransform)                                                                                \
    X(OCTTransformBounds)                                                                          \
    X(OCTTransformEx)                                                                              \
    X(OSRClone)                                                                                    \
    X(OSRDestroySpatialReference)                                                                  \
    X(OSRImportFromEPSG)                                                                           \
    X(OSRIsCompound)                                                                               \
    X(OSRIsSameEx)                                                                                 \
    X(OSRNewSpatialReference)                                                                      \
    X(OSRSetAxisMappingStrategy)                                                                   \
    X(OSRStripVertical)

struct Functions {
#define VYL_GDAL_POINTER(name) decltype(&::name) name = nullptr;
    VYL_GDAL_FUNCTIONS(VYL_GDAL_POINTER)
#undef VYL_GDAL_POINTER
};

// GDAL with every driver registered, loaded on the first call from any thread and kept; null
// with why ("GDAL cannot be loaded: ...") when the library or one of its functions is missing.
const Functions* Load(std::string& why);

// The functions once Load has succeeded, as every owner below assumes.
const Functions& Api();

template <auto Free> struct Release {
    template <class Handle> void operator()(Handle h) const noexcept { (Api().*Free)(h); }
};
template <class Handle, auto Free>
using Owner = std::unique_ptr<std::remove_pointer_t<Handle>, Release<Free>>;

using Dataset = Owner<GDALDatasetH, &Functions::GDALClose>;
using SpatialRef = Owner<OGRSpatialReferenceH, &Functions::OSRDestroySpatialReference>;
using Transformation =
    Owner<OGRCoordinateTransformationH, &Functions::OCTDestroyCoordinateTransformation>;
using StringList = Owner<char**, &Functions::CSLDestroy>;
using BuildVrtOptions = Owner<GDALBuildVRTOptions*, &Functions::GDALBuildVRTOptionsFree>;

// GDAL's message for the last failure on this thread, or fallback where it gave none.
std::string Reason(const char* fallback);

// While it lives, GDAL's messages on this thread are kept for Reason instead of printed.
class QuietErrors {
public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// Closes the dataset; false when writing out what it still held failed.
bool Close(Dataset& dataset);

// The coordinate system of an EPSG code, x east (longitude first, as a raster's x); null when
// GDAL does not know the code.
SpatialRef SpatialRefOfEpsg(int epsg);

// GDAL's GeoTIFF driver, null when this GDAL lacks it.
GDALDriverH GeoTiffDriver();
inline constexpr char kNoGeoTiffDriver[] = "the GeoTIFF driver of GDAL is not available";

// A new GeoTIFF at path of Float32 bands, compressed as every GeoTIFF we write; null with why.
Dataset CreateGeoTiff(const std::string& path, int width, int height, int bands, std::string& why);

// Places the dataset: the coordinate system of an EPSG code and the geotransform. False when
// either is refused (Reason says why).
bool Georeference(GDALDatasetH dataset, int epsg, const std::array<double, 6>& geoTransform);

} // namespace vylgdal
