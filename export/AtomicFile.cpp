#include "export/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vylexport {

bool WriteAtomically(
    const std::string& target,
    const std::function<bool(const std::string& tempPath, std::string& error)>& write,
    std::string& error) {
    // The temporary name starts with a dot so that file managers and globs pass it by.
    const std::filesystem::path t(target);
    const std::string name = "." + t.filename().string() + ".XXXXXX";
    std::string pattern = (t.parent_path() / name).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        error = target + ": cannot create a file in its folder (" + std::strerror(errno) + ")";
        return false;
    }
    // mkstemp makes the file private; an export is an ordinary file for its reader.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    const std::string temp(buf.data());
    std::string why;
    if (!write(temp, why)) {
        std::remove(temp.c_str());
        error = target + ": " + why;
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = target + ": cannot replace it (" + std::strerror(errno) + ")";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& target, const std::string& bytes, std::string& error) {
    return WriteAtomically(
        target,
        [&bytes](const std::string& temp, std::string& why) {
            std::FILE* f = std::fopen(temp.c_str(), "wb");
            if (!f) {
                why = std::string("cannot write (") + std::strerror(errno) + ")";
                return false;
            }
            const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            const int writeErrno = errno;
            const bool closed = std::fclose(f) == 0;
            if (!wrote || !closed) {
                why =
                    std::string("cannot write (") + std::strerror(wrote ? errno : writeErrno) + ")";
                return false;
            }
            return true;
        },
        error);
}

} // namespace vylexport
