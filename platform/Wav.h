#pragma once
// Just enough of the RIFF WAVE format to check a sound file before it is handed to the
// audio output.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct WavInfo {
    int formatTag = 0; // 1 PCM, 3 IEEE float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t dataBytes = 0;
    double seconds() const {
        const int frame = channels * bitsPerSample / 8;
        return frame > 0 && sampleRate > 0 ? double(dataBytes) / frame / sampleRate : 0.0;
    }
};

// Reads the header of the WAV file at path; sets error and returns nothing when the file is
// missing, unreadable or not a PCM or float WAV.
std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string& error);

} // namespace platform
