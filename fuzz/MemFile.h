#pragma once
// A file in memory (memfd) with a path the readers can open, so that fuzzers and tests hand
// bytes to code that takes a path without touching the disk.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class MemFile {
public:
    MemFile();
    ~MemFile();
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    // Replaces the content with data, then makes the file length bytes long: zeros past data
    // (sparse, so a full-size map costs nothing) or data cut short.
    void assign(const std::uint8_t* data, std::size_t size, std::int64_t length);
    void assign(const std::uint8_t* data, std::size_t size) {
        assign(data, size, static_cast<std::int64_t>(size));
    }
    // Writes data at offset, growing the file when needed.
    void write(std::int64_t offset, const std::uint8_t* data, std::size_t size);
    void truncate(std::int64_t length);

    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace fuzz
