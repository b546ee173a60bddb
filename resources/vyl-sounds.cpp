// vyl-sounds: synthesizes the viewer's three sound cues as 16-bit mono WAV files.
//   Klick.wav  a short click for the controls
//   Tevla.wav  a soft two-note chime for the About box
//   Vario.wav  three rising variometer beeps for the Information box
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

void Tone(Samples& out, double start, double seconds, double hz, double amp, double decay) {
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(seconds * kRate);
    if (out.size() < first + count) out.resize(first + count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004); // no click at the start of a tone
        const double release = std::min(1.0, (seconds - t) / 0.01);
        out[first + i] +=
            amp * attack * release * std::exp(-decay * t) * std::sin(2 * kPi * hz * t);
    }
}

Samples Klick() {
    Samples s(static_cast<std::size_t>(0.025 * kRate), 0.0);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < s.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = double(i) / kRate;
        const double n = (noise >> 8) / double(1u << 24) * 2.0 - 1.0;
        s[i] = std::exp(-t / 0.002) * (0.5 * n + 0.5 * std::sin(2 * kPi * 2400 * t));
    }
    return s;
}

Samples Tevla() {
    Samples s;
    Tone(s, 0.0, 0.7, 880.0, 0.35, 5.0);
    Tone(s, 0.0, 0.7, 1760.0, 0.08, 8.0);
    Tone(s, 0.12, 0.6, 1318.5, 0.35, 5.0);
    Tone(s, 0.12, 0.6, 2637.0, 0.06, 8.0);
    return s;
}

Samples Vario() {
    Samples s;
    const double pitches[] = {700.0, 900.0, 1150.0};
    for (int k = 0; k < 3; ++k)
        Tone(s, 0.12 * k, 0.08, pitches[k], 0.45, 2.0);
    return s;
}

void Put16(std::FILE* f, unsigned v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, std::uint32_t v) {
    Put16(f, v & 0xFFFFu);
    Put16(f, v >> 16);
}

bool WriteWav(const std::filesystem::path& path, const Samples& s) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1); // PCM
    Put16(f, 1); // mono
    Put32(f, kRate);
    Put32(f, kRate * 2);
    Put16(f, 2);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, dataBytes);
    for (double v : s) {
        const auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
        Put16(f, static_cast<std::uint16_t>(q));
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const struct {
        const char* name;
        Samples samples;
    } sounds[] = {{"Klick.wav", Klick()}, {"Tevla.wav", Tevla()}, {"Vario.wav", Vario()}};
    for (const auto& s : sounds) {
        if (!WriteWav(dir / s.name, s.samples)) {
            std::fprintf(stderr, "vyl-sounds: cannot write %s\n", (dir / s.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
