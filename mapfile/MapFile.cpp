#include "mapfile/MapFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapfile {

namespace {

constexpr std::size_t kChunkSize = 4096;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEndOfText = 26;
constexpr int kIntWidth = 3;
constexpr int kRealWidth = 6;
// A 256-byte line buffer holds 255 bytes and its terminator.
constexpr std::size_t kMaxLineBytes = 255;

// The C locale's white space; the Qt application may have changed the C locale, so no
// <cctype> calls here.
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
int Lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

std::string OpenError(const std::string& path, const char* reason) {
    return "Cannot open \"" + path + "\": " + reason;
}

// Nothing of a map lies past its grid. The text readers stop there, so that a file of
// gigabytes of white space, carriage returns or unterminated lines costs no more to open
// or to draw than a map does.
constexpr std::int64_t kTextReadEnd = kCompleteFileSize;

// How much of n bytes at offset lies before kTextReadEnd.
std::size_t BeforeTextEnd(std::int64_t offset, std::size_t n) {
    if (offset >= kTextReadEnd) return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(n), kTextReadEnd - offset));
}

TextModeStream FileStream(const MapFile& file, std::int64_t offset) {
    return TextModeStream([&file, offset](std::uint8_t* dst, std::size_t n) mutable {
        const std::size_t got = file.readAt(offset, dst, BeforeTextEnd(offset, n));
        offset += static_cast<std::int64_t>(got);
        return got;
    });
}

// Field scanning with the rules of "%3d" and "%6f": white space before a field does not
// count towards its width, the width counts sign, point and exponent, and a field ends at
// the first character that cannot continue it, which stays unread.
class FieldScanner {
public:
    explicit FieldScanner(TextModeStream& in) : in_(in) {}

    bool scanInt(int width, std::int32_t& out) {
        skipSpace();
        int left = width;
        bool negative = false;
        if (peek() == '-' || peek() == '+') {
            negative = get() == '-';
            --left;
        }
        if (left <= 0 || !IsDigit(peek())) return false;
        std::int64_t value = 0;
        while (left > 0 && IsDigit(peek())) {
            value = value * 10 + (get() - '0');
            --left;
        }
        out = static_cast<std::int32_t>(negative ? -value : value);
        return true;
    }

    bool scanReal(int width, float& out) {
        skipSpace();
        int left = width;
        bool negative = false;
        if (peek() == '-' || peek() == '+') {
            negative = get() == '-';
            --left;
        }
        float value = 0.0f;
        const int first = Lower(peek());
        if (first == 'i' || first == 'n') {
            if (!take(first == 'i' ? "inf" : "nan", left)) return false;
            // Once "inf" goes on with an 'i' only the whole "infinity" is a number.
            if (first == 'i' && left > 0 && Lower(peek()) == 'i' && !take("inity", left))
                return false;
            value = first == 'i' ? std::numeric_limits<float>::infinity()
                                 : std::numeric_limits<float>::quiet_NaN();
        } else if (!scanDecimal(left, value)) {
            return false;
        }
        out = negative ? -value : value;
        return true;
    }

private:
    int peek() { return held_ > 0 ? heldChars_[held_ - 1] : in_.peek(); }
    int get() { return held_ > 0 ? heldChars_[--held_] : in_.get(); }
    // Gives back characters taken to look past an exponent marker; the stream itself can
    // only peek one character ahead. The scan then fails on the marker, and what is held
    // here is dropped with the scanner.
    void unget(int c) { heldChars_[held_++] = c; }

    void skipSpace() {
        while (IsSpace(peek()))
            get();
    }

    // Consumes word (lower case) letter by letter, ignoring case, within the width.
    bool take(std::string_view word, int& left) {
        for (const char w : word) {
            if (left <= 0 || Lower(peek()) != w) return false;
            get();
            --left;
        }
        return true;
    }

    // Digits with at most one point, then an exponent if a digit follows its marker (and
    // sign) within the width. Converts without a sign, so that the locale never matters.
    bool scanDecimal(int left, float& value) {
        std::string text;
        bool gotDigit = false;
        bool gotDot = false;
        while (left > 0) {
            const int c = peek();
            if (IsDigit(c)) {
                gotDigit = true;
            } else if (c == '.' && !gotDot) {
                gotDot = true;
            } else {
                break;
            }
            text.push_back(static_cast<char>(get()));
            --left;
        }
        if (!gotDigit) return false;

        bool negativeExponent = false;
        if (left > 0 && Lower(peek()) == 'e') {
            const int marker = get();
            int sign = -1;
            if (peek() == '+' || peek() == '-') sign = get();
            const int needed = sign < 0 ? 1 : 2;
            if (left > needed && IsDigit(peek())) {
                text.push_back('e');
                if (sign >= 0) text.push_back(static_cast<char>(sign));
                negativeExponent = sign == '-';
                left -= needed;
                while (left > 0 && IsDigit(peek())) {
                    text.push_back(static_cast<char>(get()));
                    --left;
                }
            } else {
                if (sign >= 0) unget(sign);
                unget(marker);
            }
        }

        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone where strtof rounds to infinity or zero. A
            // field this narrow has at most four characters before its exponent, so the
            // exponent's sign alone tells overflow from underflow.
            value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
            return true;
        }
        return ec == std::errc() && ptr == end;
    }

    TextModeStream& in_;
    int heldChars_[2] = {};
    int held_ = 0;
};

// Reads a decimal integer the way "%d" does: white space, an optional sign, digits. Fails
// when there is no number or it lies outside the 32-bit range.
bool ScanInt32(std::string_view s, std::size_t& i, std::int32_t& out) {
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size() || !IsDigit(s[i])) return false;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        if (value <= kLimit) value = value * 10 + (s[i] - '0');
    }
    if (value > (negative ? kLimit : kLimit - 1)) return false;
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// Hands out the file's bytes line by line from a chunk buffer. Both buffers live in the
// reader, so reading the airport list on every redraw allocates nothing.
class LineReader {
public:
    LineReader(const MapFile& file, std::int64_t offset) : file_(file), offset_(offset) {}

    // Takes bytes up to and including the next line feed, at most kMaxLineBytes of them.
    // Returns false when nothing is left (end of file or a read error).
    bool next(std::string_view& line) {
        std::size_t n = 0;
        while (n < kMaxLineBytes) {
            if (pos_ == len_ && !fill()) break;
            const std::uint8_t b = buf_[pos_++];
            line_[n++] = static_cast<char>(b);
            if (b == '\n') break;
        }
        line = std::string_view(line_.data(), n);
        return n > 0;
    }

private:
    bool fill() {
        if (ended_) return false;
        len_ = file_.readAt(offset_, buf_.data(), BeforeTextEnd(offset_, buf_.size()));
        pos_ = 0;
        offset_ += static_cast<std::int64_t>(len_);
        ended_ = len_ == 0;
        return !ended_;
    }

    const MapFile& file_;
    std::int64_t offset_;
    std::array<std::uint8_t, kChunkSize> buf_;
    std::array<char, kMaxLineBytes> line_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
};

} // namespace

MapFile::MapFile(MapFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

MapFile& MapFile::operator=(MapFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

MapFile::~MapFile() {
    if (fd_ >= 0) ::close(fd_);
}

MapFile MapFile::Open(const std::string& path, std::string& error) {
    if (path.find('\0') != std::string::npos) {
        error = OpenError(path, "the name holds a zero byte");
        return MapFile();
    }
    // O_NONBLOCK keeps a named pipe without a writer from holding us up; anything that is
    // not a regular file is refused right after.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = OpenError(path, std::strerror(errno));
        return MapFile();
    }
    MapFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = OpenError(path, std::strerror(errno));
        return MapFile();
    }
    if (!S_ISREG(st.st_mode)) {
        error = OpenError(path, "not a regular file");
        return MapFile();
    }
    return file;
}

std::size_t MapFile::readAt(std::int64_t offset, void* dst, std::size_t n) const {
    if (fd_ < 0 || offset < 0) return 0;
    // Keep offset + n within off_t.
    const auto room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - offset);
    if (n > room) n = static_cast<std::size_t>(room);
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

TextModeStream::TextModeStream(ReadFn read) : read_(std::move(read)), buf_(kChunkSize) {}

TextModeStream TextModeStream::FromBytes(const std::uint8_t* data, std::size_t size) {
    return TextModeStream(
        [data, size, at = std::size_t{0}](std::uint8_t* dst, std::size_t n) mutable {
            const std::size_t count = std::min(n, size - at);
            if (count > 0) std::memcpy(dst, data + at, count);
            at += count;
            return count;
        });
}

int TextModeStream::peek() {
    if (pos_ == len_ && !fill()) return -1;
    return buf_[pos_];
}

int TextModeStream::get() {
    if (pos_ == len_ && !fill()) return -1;
    return buf_[pos_++];
}

bool TextModeStream::fill() {
    pos_ = 0;
    len_ = 0;
    // A chunk of nothing but carriage returns leaves no characters: read on.
    while (len_ == 0 && !ended_) {
        const std::size_t got = read_(buf_.data(), buf_.size());
        if (got == 0) {
            ended_ = true;
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint8_t b = buf_[i];
            if (b == kEndOfText) {
                ended_ = true;
                break;
            }
            if (b != kCarriageReturn) buf_[len_++] = b;
        }
    }
    return len_ > 0;
}

int ScanHeader(TextModeStream& in, TMapHeader& header) {
    FieldScanner scan(in);
    std::int32_t* const ints[] = {&header.AirportFlag, &header.OriginLatDeg, &header.OriginLatMin,
                                  &header.OriginLonDeg, &header.OriginLonMin};
    float* const reals[] = {&header.LatMetresPerMin, &header.LonMetresPerMin};
    int assigned = 0;
    for (std::int32_t* field : ints) {
        if (!scan.scanInt(kIntWidth, *field)) return assigned;
        ++assigned;
    }
    for (float* field : reals) {
        if (!scan.scanReal(kRealWidth, *field)) return assigned;
        ++assigned;
    }
    return assigned;
}

std::string ReadInfoText(TextModeStream& in) {
    std::string text;
    text.reserve(kInfoLength);
    while (text.size() < static_cast<std::size_t>(kInfoLength)) {
        const int c = in.get();
        if (c < 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::optional<MapText> LoadMapText(const std::string& path, const TMapHeader& header,
                                   std::string& error) {
    const MapFile file = MapFile::Open(path, error);
    if (!file.isOpen()) return std::nullopt;
    MapText text{header, {}, 0};
    TextModeStream head = FileStream(file, 0);
    text.headerFields = ScanHeader(head, text.header);
    // The information text is read as text too, so each carriage return in it pulls one
    // more byte in from beyond offset 1000.
    TextModeStream info = FileStream(file, kInfoOffset);
    text.infoText = ReadInfoText(info);
    return text;
}

bool ReadAirports(const std::string& path, const std::function<void(const AirportLine&)>& visit) {
    std::string error;
    const MapFile file = MapFile::Open(path, error);
    if (!file.isOpen()) return false;
    LineReader lines(file, kAirportListOffset);
    std::string_view s;
    while (lines.next(s)) {
        // A zero byte ends the line for a C scan; it is neither space, sign nor digit, so
        // scanning stops there anyway.
        std::size_t i = 0;
        AirportLine airport;
        if (!ScanInt32(s, i, airport.col)) continue;
        if (airport.col == 0) break;
        if (!ScanInt32(s, i, airport.row)) continue;
        visit(airport);
    }
    return true;
}

} // namespace mapfile
