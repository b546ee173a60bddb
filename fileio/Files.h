#pragma once
// Reading and writing whole files, for every tool and library that touches one. A file written
// atomically appears whole or not at all: it is written under a temporary name in its target's
// folder, flushed to the disk and renamed over the target, so a reader never sees half a file
// and a failed write leaves the previous file in place. New files get the permissions any
// program of the user's gets (0666 less the umask). Standard C++ and POSIX only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

// What went wrong with a file, in parts, so that a tool can word it its own way.
struct Error {
    std::string path;   // the file the caller named
    std::string action; // what could not be done: "cannot replace it"
    std::string reason; // the system's (or the writer's) reason; may be empty

    // "PATH: ACTION (REASON)", or "PATH: ACTION" without a reason.
    std::string message() const;
};

// The whole file. Nothing, with error set, when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path, Error& error);

// Whole files read one after another into the same room, for a reader of many files (flight
// logs): the room grows to the largest file and is never cleared, each read overwrites it.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer();

    // False with error (the system's reason) when the file cannot be opened or read.
    bool read(const std::string& path, Error& error);
    std::string_view view() const { return {data_, size_}; }
    // The size of the file last named when it is a regular file, as stat gives it, also when
    // it could not be read; 0 for anything else.
    std::int64_t fileSize() const { return fileSize_; }

private:
    void grow(std::size_t capacity);
    char* data_ = nullptr;
    std::size_t capacity_ = 0, size_ = 0;
    std::int64_t fileSize_ = 0;
};

// Writes bytes to path in place, creating or truncating it: for files nobody reads while they
// are written (test fixtures, fuzz seeds).
bool WriteFile(const std::string& path, std::string_view bytes, Error& error);

// Writes bytes to target atomically.
bool WriteFileAtomically(const std::string& target, std::string_view bytes, Error& error);
bool WriteFileAtomically(const std::string& target, const std::vector<std::uint8_t>& bytes,
                         Error& error);

// For writers that need a file name of their own (GDAL, image encoders): creates the temporary
// file, calls write with its path, then makes target of it atomically. write returns false and
// sets why on failure; the temporary file is removed then and error's action is why.
using PathWriter = std::function<bool(const std::string& tempPath, std::string& why)>;
bool WriteAtomically(const std::string& target, const PathWriter& write, Error& error);

// For files made in pieces that need not be held at once (a map's grid, a band of rows at a
// time): write hands each piece to append, in order. Once a piece cannot be written the rest
// are passed over, and error names the file and the system's reason.
using Append = std::function<void(std::string_view piece)>;
using PieceWriter = std::function<void(const Append& append)>;
bool WriteInPiecesAtomically(const std::string& target, const PieceWriter& write, Error& error);

// Creates the folder that file lies in, and the folders above it, unless they exist. The
// error names the file and the folder.
bool CreateFolderOf(const std::string& file, Error& error);

} // namespace fileio
