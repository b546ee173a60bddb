#pragma once
// Text-mode streams over the same bytes delivered in different chunk sizes: what the readers
// make of the bytes must not depend on where the reads happen to split them.

#include "mapfile/MapFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fuzz {

inline mapfile::TextModeStream ChunkedStream(const std::uint8_t* data, std::size_t size,
                                             std::size_t chunk) {
    return mapfile::TextModeStream(
        [data, size, chunk, at = std::size_t{0}](std::uint8_t* dst, std::size_t n) mutable {
            const std::size_t count = std::min({n, chunk, size - at});
            if (count > 0) std::memcpy(dst, data + at, count);
            at += count;
            return count;
        });
}

} // namespace fuzz
