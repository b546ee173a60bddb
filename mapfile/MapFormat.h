#pragma once
// Layout of a .vyl map file and the value types read from it. Standard C++ only.

#include <cstdint>
#include <string>

namespace mapfile {

inline constexpr int kGridSize = 1200; // cells per row and rows per grid
inline constexpr std::int64_t kAirportListOffset = 100;
inline constexpr std::int64_t kInfoOffset = 800;
inline constexpr int kInfoLength = 200; // characters, carriage returns not counted
inline constexpr std::int64_t kGridOffset = 1000;
inline constexpr std::int64_t kCompleteFileSize = kGridOffset + std::int64_t{kGridSize} * kGridSize;

// File offset of grid cell (row, col); rows run south, columns east.
constexpr std::int64_t CellOffset(std::int64_t row, std::int64_t col) {
    return kGridOffset + row * kGridSize + col;
}

// The seven numbers of the header, in file order.
struct TMapHeader {
    std::int32_t AirportFlag = 0;
    std::int32_t OriginLatDeg = 0;
    std::int32_t OriginLatMin = 0;
    std::int32_t OriginLonDeg = 0;
    std::int32_t OriginLonMin = 0;
    float LatMetresPerMin = 0.0f;
    float LonMetresPerMin = 0.0f;

    friend bool operator==(const TMapHeader&, const TMapHeader&) = default;
};

// The climb classes, 0 to 15: class 7 holds 0.0 to 0.5 m/s, each class above or below it one
// band of 0.5 m/s higher or lower.
inline constexpr int kZeroClimbClass = 7;
inline constexpr int kMaxClimbClass = 15;
inline constexpr double kClimbBand = 0.5; // m/s

// The lower bound of a class's band in m/s; fractional classes give the continuous value.
constexpr double ClimbBandLow(double climbClass) {
    return (climbClass - kZeroClimbClass) * kClimbBand;
}

// The class of a vertical speed v: 7 + floor(v / 0.5 m/s), limited to 0..15. It takes
// floor(v / 0.5 m/s), the whole bands above zero (negative below), so that a caller holding v
// as a ratio of integers can floor it exactly.
constexpr int ClimbClassOfBands(std::int64_t bands) {
    return static_cast<int>(bands < -kZeroClimbClass                   ? 0
                            : bands > kMaxClimbClass - kZeroClimbClass ? kMaxClimbClass
                                                                       : kZeroClimbClass + bands);
}

// One grid cell: climb class in the high nibble, time information in the low one.
struct GridByte {
    std::uint8_t value = 0;

    // The byte of a class and a time information, each 0 to 15.
    static constexpr GridByte Of(int climbClass, int timeInformation) {
        return {static_cast<std::uint8_t>(climbClass << 4 | timeInformation)};
    }

    constexpr int climbClass() const { return value >> 4; }
    constexpr int timeInformation() const { return value & 0x0F; }
    // A time information of 0 marks a cell without data.
    constexpr bool hasData() const { return timeInformation() != 0; }
};

} // namespace mapfile
