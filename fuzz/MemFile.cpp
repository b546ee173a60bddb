/*
 * Keeps a file in anonymous memory and reaches it through /proc/self/fd, so the path works only
 * inside this process and while the object lives. A failed system call aborts the run with its
 * reason.
 */
#include "fuzz/MemFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

namespace {
[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}
} // namespace

MemFile::MemFile() {
    fd_ = memfd_create("vyl-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) Fail("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemFile::~MemFile() {
    if (fd_ >= 0) ::close(fd_);
}

void MemFile::truncate(std::int64_t length) {
    if (::ftruncate(fd_, static_cast<off_t>(length < 0 ? 0 : length)) != 0) Fail("ftruncate");
}

void MemFile::write(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // pwrite may take fewer bytes than asked, so the loop goes on from done. Zero counts as
        // failure, or the loop might never end.
        const ssize_t n = ::pwrite(fd_, data + done, size - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n <= 0) Fail("pwrite");
        done += static_cast<std::size_t>(n);
    }
}

void MemFile::assign(const std::uint8_t* data, std::size_t size, std::int64_t length) {
    // Dropping the old content first leaves the rest of a longer file as holes (zeros).
    truncate(0);
    // With 10 bytes and length 4, four are written; with 4 bytes and length 10, the last truncate
    // adds six zeros.
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), length < 0 ? 0 : length));
    write(0, data, n);
    truncate(length);
}

} // namespace fuzz
