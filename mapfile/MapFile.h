#pragma once
// Reading a .vyl file: the header and information text (read as text), grid spans and the
// airport list (read as binary). Every reader opens the file, reads what it needs and closes it.

#include "mapfile/MapFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapfile {

// An open map file, closed when destroyed. Only regular files are accepted, and opening
// never blocks (a named pipe or a device is refused instead of waited on).
class MapFile {
public:
    MapFile() = default;
    MapFile(MapFile&& other) noexcept;
    MapFile& operator=(MapFile&& other) noexcept;
    MapFile(const MapFile&) = delete;
    MapFile& operator=(const MapFile&) = delete;
    ~MapFile();

    // Opens path for reading. On failure returns a closed MapFile and sets error to a
    // sentence that names the file and the reason.
    static MapFile Open(const std::string& path, std::string& error);

    bool isOpen() const { return fd_ >= 0; }
    // Reads up to n bytes at offset; fewer at the end of the file, 0 past it or on error.
    // A negative offset reads nothing.
    std::size_t readAt(std::int64_t offset, void* dst, std::size_t n) const;

private:
    explicit MapFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A byte stream with the text-mode rules of the map format: carriage returns (13) are
// dropped and a byte 26 ends the stream.
class TextModeStream {
public:
    // read fills up to n bytes and returns how many; 0 means the end.
    using ReadFn = std::function<std::size_t(std::uint8_t* dst, std::size_t n)>;
    explicit TextModeStream(ReadFn read);
    // Over bytes in memory (the tests and fuzzers use this).
    static TextModeStream FromBytes(const std::uint8_t* data, std::size_t size);

    int peek(); // next character, or -1 at the end
    int get();  // consumes and returns it, or -1

private:
    bool fill();
    ReadFn read_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
};

// Scans "%3d %3d %3d %3d %3d %6f %6f" into the header fields in file order. Fields the scan
// does not reach keep their values. Returns the number of fields assigned.
int ScanHeader(TextModeStream& in, TMapHeader& header);

// Takes the information text: up to kInfoLength characters, fewer when the stream ends.
// Zero bytes are kept (the text is shown up to the first of them).
std::string ReadInfoText(TextModeStream& in);

// The numbers a map's header holds.
inline constexpr int kHeaderFields = 7;

// What File > Open... reads of a map.
struct MapText {
    TMapHeader header;
    std::string infoText;
    int headerFields = 0; // how many header numbers the scan read, of kHeaderFields
};

// Reads header and information text of path. header is the previous map's header: fields
// the scan does not reach keep those values. Neither text reads past the end of a complete
// map (kCompleteFileSize), however long the file. Returns nothing and sets error (naming the
// file and the reason) when the file cannot be opened.
std::optional<MapText> LoadMapText(const std::string& path, const TMapHeader& header,
                                   std::string& error);

// One line of the airport list as the marker drawing needs it.
struct AirportLine {
    std::int32_t col = 0;
    std::int32_t row = 0;
};

// Reads the airport list from offset kAirportListOffset: lines of at most 255 bytes (a longer
// line is taken in pieces), each scanned for two integers. Calls visit for every airport line
// and stops at the line whose first number is 0, or at the end of the file or of a complete
// map (kCompleteFileSize), whichever comes first. Lines from which
// two numbers in 32-bit range cannot be read are skipped. Returns false when the file
// cannot be opened.
bool ReadAirports(const std::string& path, const std::function<void(const AirportLine&)>& visit);

} // namespace mapfile
