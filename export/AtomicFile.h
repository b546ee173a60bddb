#pragma once
// Outputs appear whole or not at all: each is written to a temporary file beside its target
// and renamed over it once complete, so a reader never sees half a file and a failed export
// leaves the previous file in place.

#include <functional>
#include <string>

namespace vylexport {

// Creates a temporary file in target's folder, calls write with its path, then renames it to
// target. write returns false and sets error on failure; the temporary file is then removed.
// Errors name target and the reason.
bool WriteAtomically(
    const std::string& target,
    const std::function<bool(const std::string& tempPath, std::string& error)>& write,
    std::string& error);

// Writes bytes to target through WriteAtomically.
bool WriteFileAtomically(const std::string& target, const std::string& bytes, std::string& error);

} // namespace vylexport
