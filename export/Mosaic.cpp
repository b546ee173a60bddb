#include "export/Mosaic.h"

#include "fileio/Files.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gdal_utils.h>

#include <filesystem>
#include <mutex>

namespace vylexport {

bool WriteMosaic(const std::vector<std::string>& geotiffs, const std::string& out,
                 std::string& error) {
    static std::once_flag registered;
    std::call_once(registered, [] {
        GDALRegister_GTiff();
        GDALRegister_VRT();
    });
    if (geotiffs.empty()) {
        error = out + ": no GeoTIFF to join into a mosaic";
        return false;
    }
    // GDAL names a source relative to the VRT only when the VRT's folder is a prefix of the
    // source's path, so both are given absolute.
    std::vector<std::string> sources;
    for (const std::string& g : geotiffs)
        sources.push_back(std::filesystem::absolute(g).lexically_normal().string());
    std::vector<const char*> names;
    for (const std::string& s : sources)
        names.push_back(s.c_str());

    fileio::Error failure;
    const bool written = fileio::WriteAtomically(
        out,
        [&](const std::string& temp, std::string& why) {
            const std::string vrt = std::filesystem::absolute(temp).lexically_normal().string();
            char* args[] = {const_cast<char*>("-resolution"), const_cast<char*>("highest"),
                            nullptr};
            GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(args, nullptr);
            CPLErrorReset();
            int usageError = FALSE;
            GDALDatasetH ds = GDALBuildVRT(vrt.c_str(), static_cast<int>(names.size()), nullptr,
                                           names.data(), options, &usageError);
            GDALBuildVRTOptionsFree(options);
            // GDALBuildVRT leaves out a source it cannot open with a warning only: a mosaic
            // missing a tile is no mosaic.
            const bool warned = CPLGetLastErrorType() != CE_None;
            const std::string reason = CPLGetLastErrorMsg();
            if (!ds) {
                why = reason.empty() ? "cannot build the mosaic" : reason;
                return false;
            }
            CPLErrorReset();
            GDALClose(ds);
            if (warned) {
                why = reason;
                return false;
            }
            if (CPLGetLastErrorType() >= CE_Failure) {
                why = CPLGetLastErrorMsg();
                return false;
            }
            return true;
        },
        failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace vylexport
