#include "platform/Wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {

namespace {
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
int le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
} // namespace

std::optional<WavInfo> ReadWavInfo(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "\"" + path + "\" is not a WAV file";
        return std::nullopt;
    }
    WavInfo info;
    bool haveFormat = false;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) break;
            info.formatTag = le16(fmt);
            info.channels = le16(fmt + 2);
            info.sampleRate = static_cast<int>(le32(fmt + 4));
            info.bitsPerSample = le16(fmt + 14);
            haveFormat = true;
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            info.dataBytes = size;
            const bool pcm =
                info.formatTag == 1 && (info.bitsPerSample == 8 || info.bitsPerSample == 16);
            const bool flt = info.formatTag == 3 && info.bitsPerSample == 32;
            if (!haveFormat || !(pcm || flt) || info.channels < 1 || info.sampleRate <= 0) break;
            return info;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
    }
    error = "\"" + path + "\" is not a PCM or float WAV file";
    return std::nullopt;
}

} // namespace platform
