/*
 * Loads GDAL with dlopen on first use and gives its callers a table of function pointers filled by
 * name. Load is the checked way in and must succeed before the rest is used, because the other
 * helpers go through Api, which does not look at the load error. Creating and closing a dataset
 * clear GDAL's last error first, so that what is read afterwards belongs to that step.
 */
#include "gdal/GdalLibrary.h"

#include <dlfcn.h>

namespace vylgdal {

namespace {

struct Library {
    Functions functions;
    std::string error; // empty once loaded
};

// The static is initialised once, with other threads waiting for it, so a failed load is also kept
// and not tried again.
const Library& Loaded() {
    static const Library library = [] {
        Library l;
        // Kept open for the program's life: GDAL's drivers and caches outlive any one caller.
        void* lib = ::dlopen(VYL_GDAL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            l.error = std::string("GDAL cannot be loaded: ") + (why ? why : VYL_GDAL_LIBRARY);
            return l;
        }
        Functions& f = l.functions;
// Only the first missing name is reported, as later ones find the error already set; the remaining
// functions are still looked up.
#define VYL_GDAL_BIND(name)                                                                        \
    f.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));                             \
    if (!f.name && l.error.empty()) l.error = "GDAL (" VYL_GDAL_LIBRARY ") lacks " #name;
        VYL_GDAL_FUNCTIONS(VYL_GDAL_BIND)
#undef VYL_GDAL_BIND
        if (l.error.empty()) f.GDALAllRegister();
        return l;
    }();
    return library;
}

} // namespace

const Functions* Load(std::string& why) {
    const Library& l = Loaded();
    if (!l.error.empty()) {
        why = l.error;
        return nullptr;
    }
    return &l.functions;
}

const Functions& Api() {
    return Loaded().functions;
}

std::string Reason(const char* fallback) {
    const char* msg = Api().CPLGetLastErrorMsg();
    return msg && *msg ? std::string(msg) : std::string(fallback);
}

// The reset drops any message from before this object was made, so that Reason does not return an
// older failure.
QuietErrors::QuietErrors() {
    Api().CPLPushErrorHandler(Api().CPLQuietErrorHandler);
    Api().CPLErrorReset();
}

QuietErrors::~QuietErrors() {
    Api().CPLPopErrorHandler();
}

bool Close(Dataset& dataset) {
    if (!dataset) return true;
    // Cleared first so that the error type read below comes from this close; a warning ranks below
    // CE_Failure and still counts as success.
    Api().CPLErrorReset();
    dataset.reset();
    return Api().CPLGetLastErrorType() < CE_Failure;
}

SpatialRef SpatialRefOfEpsg(int epsg) {
    SpatialRef srs(Api().OSRNewSpatialReference(nullptr));
    if (!srs || Api().OSRImportFromEPSG(srs.get(), epsg) != OGRERR_NONE) return nullptr;
    // Without this, a code such as 4326 would take latitude first, as its definition does.
    Api().OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

GDALDriverH GeoTiffDriver() {
    return Api().GDALGetDriverByName("GTiff");
}

Dataset CreateGeoTiff(const std::string& path, int width, int height, int bands, std::string& why) {
    const GDALDriverH driver = GeoTiffDriver();
    if (!driver) {
        why = kNoGeoTiffDriver;
        return nullptr;
    }
    Api().CPLErrorReset();
    StringList options(Api().CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE"));
    // CSLSetNameValue may reallocate the list and returns its new address, so the owner lets go of
    // the old pointer before the call.
    options.reset(Api().CSLSetNameValue(options.release(), "PREDICTOR", "3")); // floating point
    options.reset(Api().CSLSetNameValue(options.release(), "TILED", "YES"));
    Dataset dataset(
        Api().GDALCreate(driver, path.c_str(), width, height, bands, GDT_Float32, options.get()));
    if (!dataset) why = Reason("cannot create the GeoTIFF");
    return dataset;
}

bool Georeference(GDALDatasetH dataset, int epsg, const std::array<double, 6>& geoTransform) {
    const SpatialRef srs = SpatialRefOfEpsg(epsg);
    std::array<double, 6> transform = geoTransform; // GDAL's argument is not const
    return srs && Api().GDALSetSpatialRef(dataset, srs.get()) == CE_None &&
           Api().GDALSetGeoTransform(dataset, transform.data()) == CE_None;
}

} // namespace vylgdal
