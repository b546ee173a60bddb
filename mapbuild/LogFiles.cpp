/*
 * Turns the arguments into one list of paths in argument order: a directory is replaced by the
 * flight logs under it, anything else passes through unchecked.
 */
#include "mapbuild/LogFiles.h"

#include "flightlog/LogReader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace mapbuild {

namespace fs = std::filesystem;

std::vector<std::string> ExpandLogArguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        std::error_code ec;
        if (!fs::is_directory(a, ec)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(
                 a, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (flightlog::IsFlightLogName(it->path().string()) && it->is_regular_file(ec))
                found.push_back(it->path());
        // Directory iteration promises no order, so each folder's finds are sorted to give the
        // same list for the same files.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

} // namespace mapbuild
