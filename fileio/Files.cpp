#include "fileio/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <algorithm>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

bool Fail(Error& error, const std::string& path, std::string action, int errnum) {
    error = {path, std::move(action), errnum != 0 ? std::strerror(errnum) : std::string()};
    return false;
}

// Returns 0 once every byte is written, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int Close(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

// A new file beside its target, removed again unless it was renamed over the target.
class Temporary {
public:
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) std::remove(path_.c_str());
    }

    // The name starts with a dot, so that file managers and globs pass the file by. Mode 0666
    // lets the kernel apply the umask, as for any file the user's programs create; mkstemp's
    // 0600 would make every output private.
    static std::optional<Temporary> Create(const std::string& target, int& errnum) {
        const std::filesystem::path t(target);
        // Appended piece by piece: GCC 12 at -O3 warns falsely about "." + a temporary string.
        std::string name = ".";
        name += t.filename().string();
        name += '.';
        const std::string stem = (t.parent_path() / name).string();
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        thread_local std::mt19937_64 random(std::random_device{}() ^
                                            static_cast<std::uint64_t>(::getpid()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = stem;
            for (int i = 0; i < 6; ++i)
                path += kLetters[random() % (sizeof kLetters - 1)];
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) return std::optional<Temporary>(std::in_place, fd, std::move(path));
            if (errno != EEXIST) break;
        }
        errnum = errno;
        return std::nullopt;
    }

    // A file without a name in the target's folder (O_TMPFILE), which a process killed before
    // its rename leaves nowhere; a named one where the file system cannot make it.
    static std::optional<Temporary> CreateUnnamed(const std::string& target, int& errnum) {
        std::string folder = std::filesystem::path(target).parent_path().string();
        if (folder.empty()) folder = ".";
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) return Create(target, errnum);
        return std::optional<Temporary>(std::in_place, fd, std::string(), target);
    }

    Temporary(int fd, std::string path, std::string target = {})
        : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Closes the descriptor; 0 or the errno of the failure.
    int close() {
        const int result = Close(fd_);
        fd_ = -1;
        return result;
    }

    // Flushes the file to the disk before the rename, so that after a crash the target holds
    // the old bytes or the new ones, never an empty file.
    int sync() {
        if (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return errno;
        }
        if (::fsync(fd_) != 0) {
            const int failure = errno;
            close();
            return failure;
        }
        return close();
    }

    // 0 or the errno of the failure. A file without a name gets one beside the target first
    // (a file that exists for the moment of the rename only).
    int renameTo(const std::string& target) {
        if (path_.empty() && !target_.empty()) {
            int failure = 0;
            std::optional<Temporary> named = Create(target_, failure);
            if (!named) return failure;
            named->close();
            std::remove(named->path_.c_str());
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named->path_.c_str(),
                         AT_SYMLINK_FOLLOW) != 0)
                return errno;
            path_ = std::move(named->path_);
            named->path_.clear();
            if (fd_ >= 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        if (std::rename(path_.c_str(), target.c_str()) != 0) return errno;
        path_.clear();
        return 0;
    }

    // Keeps the descriptor open: a file without a name is reached through it only.
    int flush() {
        if (fd_ >= 0 && ::fsync(fd_) != 0) return errno;
        return 0;
    }

private:
    int fd_;
    std::string path_;
    std::string target_; // for a file without a name
};

constexpr const char* kCannotCreate = "cannot create a file in its folder";
constexpr const char* kCannotWrite = "cannot write";
constexpr const char* kCannotReplace = "cannot replace it";

} // namespace

std::string Error::message() const {
    return reason.empty() ? path + ": " + action : path + ": " + action + " (" + reason + ")";
}

std::optional<std::string> ReadFile(const std::string& path, Error& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, path, "cannot read", errno);
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(error, path, "cannot read", errno);
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

ReadBuffer::~ReadBuffer() {
    if (data_) ::munmap(data_, capacity_);
}

bool ReadBuffer::read(const std::string& path, Error& error) {
    size_ = 0;
    fileSize_ = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        const int errnum = errno;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            fileSize_ = static_cast<std::int64_t>(st.st_size);
        return Fail(error, path, "cannot read", errnum);
    }
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        fileSize_ = static_cast<std::int64_t>(st.st_size);
    int failure = 0;
    for (;;) {
        // Room for the whole file and one byte more, to see its end in one more read; a file
        // that grows meanwhile is read on in larger steps.
        const std::size_t whole = static_cast<std::size_t>(fileSize_) + 1;
        const std::size_t room = size_ < whole ? whole - size_ : std::size_t{1} << 16;
        if (capacity_ - size_ < room)
            grow(size_ == 0 ? room : std::max(size_ + room, capacity_ * 2));
        const ssize_t n = ::read(fd, data_ + size_, capacity_ - size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        if (n <= 0) break;
        size_ += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failure != 0) {
        size_ = 0;
        return Fail(error, path, "cannot read", failure);
    }
    return true;
}

// The room is mapped with its pages made at once: faulting them in one by one costs more than
// reading the file on some machines.
void ReadBuffer::grow(std::size_t capacity) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    capacity = (capacity + page - 1) / page * page;
    void* bigger = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (bigger == MAP_FAILED) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(bigger, data_, size_);
    if (data_) ::munmap(data_, capacity_);
    data_ = static_cast<char*>(bigger);
    capacity_ = capacity;
}

bool WriteFile(const std::string& path, std::string_view bytes, Error& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error, path, kCannotWrite, errno);
    int failure = WriteAll(fd, bytes);
    const int closed = Close(fd);
    if (failure == 0) failure = closed;
    return failure == 0 || Fail(error, path, kCannotWrite, failure);
}

bool WriteInPiecesAtomically(const std::string& target, const PieceWriter& write, Error& error) {
    int failure = 0;
    std::optional<Temporary> temp = Temporary::CreateUnnamed(target, failure);
    if (!temp) return Fail(error, target, kCannotCreate, failure);
    write([&](std::string_view piece) {
        if (failure == 0) failure = WriteAll(temp->fd(), piece);
    });
    if (failure == 0) failure = temp->flush();
    if (failure != 0) return Fail(error, target, kCannotWrite, failure);
    failure = temp->renameTo(target);
    return failure == 0 || Fail(error, target, kCannotReplace, failure);
}

bool WriteFileAtomically(const std::string& target, std::string_view bytes, Error& error) {
    return WriteInPiecesAtomically(
        target, [bytes](const Append& append) { append(bytes); }, error);
}

bool WriteFileAtomically(const std::string& target, const std::vector<std::uint8_t>& bytes,
                         Error& error) {
    return WriteFileAtomically(
        target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool WriteAtomically(const std::string& target, const PathWriter& write, Error& error) {
    int failure = 0;
    std::optional<Temporary> temp = Temporary::Create(target, failure);
    if (!temp) return Fail(error, target, kCannotCreate, failure);
    failure = temp->close();
    if (failure != 0) return Fail(error, target, kCannotWrite, failure);
    std::string why;
    if (!write(temp->path(), why)) return Fail(error, target, why, 0);
    failure = temp->sync();
    if (failure != 0) return Fail(error, target, kCannotWrite, failure);
    failure = temp->renameTo(target);
    return failure == 0 || Fail(error, target, kCannotReplace, failure);
}

bool CreateFolderOf(const std::string& file, Error& error) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec) return true;
    error = {file, "cannot create its folder " + folder.string(), ec.message()};
    return false;
}

} // namespace fileio
