#include "export/Mosaic.h"

#include "fileio/Files.h"
#include "gdal/GdalLibrary.h"

#include <filesystem>

namespace vylexport {

bool WriteMosaic(const std::vector<std::string>& geotiffs, const std::string& out,
                 std::string& error) {
    if (geotiffs.empty()) {
        error = out + ": no GeoTIFF to join into a mosaic";
        return false;
    }
    std::string unloaded;
    const vylgdal::Functions* gdal = vylgdal::Load(unloaded);
    if (!gdal) {
        error = out + ": cannot be written: " + unloaded;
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
            const vylgdal::BuildVrtOptions options(gdal->GDALBuildVRTOptionsNew(args, nullptr));
            gdal->CPLErrorReset();
            int usageError = FALSE;
            vylgdal::Dataset ds(gdal->GDALBuildVRT(vrt.c_str(), static_cast<int>(names.size()),
                                                   nullptr, names.data(), options.get(),
                                                   &usageError));
            // GDALBuildVRT leaves out a source it cannot open with a warning only: a mosaic
            // missing a tile is no mosaic.
            const bool warned = gdal->CPLGetLastErrorType() != CE_None;
            const std::string reason = gdal->CPLGetLastErrorMsg();
            if (!ds) {
                why = reason.empty() ? "cannot build the mosaic" : reason;
                return false;
            }
            const bool closed = vylgdal::Close(ds);
            if (warned) {
                why = reason;
                return false;
            }
            if (!closed) {
                why = gdal->CPLGetLastErrorMsg();
                return false;
            }
            return true;
        },
        failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace vylexport
