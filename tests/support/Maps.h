#pragma once
// Maps for tests, built in memory.

#include "mapfile/MapBuilder.h"

#include <cstdint>

namespace testsupport {

// A complete map whose every cell holds the same byte, so the picture shows one colour.
inline mapfile::MapBuilder UniformMap(std::uint8_t byte) {
    mapfile::MapBuilder b;
    b.cell = [byte](int, int) { return byte; };
    return b;
}

} // namespace testsupport
