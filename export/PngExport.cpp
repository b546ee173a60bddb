#include "export/PngExport.h"

#include "fileio/Files.h"
#include "mapview/ColorMaps.h"
#include "mapview/ViewState.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>

namespace vylexport {

QImage GridImage(const MapGrid& grid, const mapview::DisplayOptions& options) {
    // The viewer's colour of each byte value, looked up once.
    std::array<QRgb, 256> colour{};
    for (int b = 0; b < 256; ++b)
        if (const auto paint = mapview::CellColor(mapview::kDefaultClimbPalette, options,
                                                  static_cast<std::uint8_t>(b)))
            colour[static_cast<std::size_t>(b)] = paint->colour;
    constexpr int n = mapfile::kGridSize;
    QImage image(n, n, QImage::Format_ARGB32);
    for (int r = 0; r < n; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < n; ++c)
            line[c] = colour[grid.at(r, c).value]; // transparent where not drawn
    }
    return image;
}

std::string WorldFile(const mapfile::TMapHeader& header) {
    const std::array<double, 6> t = MapGeoTransform(header, PixelAnchor::Centre);
    char text[256];
    std::snprintf(text, sizeof text, "%.15g\n%.15g\n%.15g\n%.15g\n%.15g\n%.15g\n", t[1], t[4], t[2],
                  t[5], t[0], t[3]);
    return text;
}

std::string WorldFilePath(const std::string& png) {
    std::filesystem::path p(png);
    const std::string ext = p.extension().string();
    if (ext.size() >= 3) {
        const char last = ext.back();
        p.replace_extension(ext.substr(0, 2) + last + (last >= 'A' && last <= 'Z' ? 'W' : 'w'));
    } else
        p += ".wld";
    return p.string();
}

std::optional<QByteArray> PngBytes(QImage image, const std::string& out, std::string& error) {
    // A fixed resolution (100 dpi, Qt's own default where there is no screen), so that the same
    // map gives the same file from vyl-export and from the window, whose screen's would differ.
    constexpr int kDotsPerMetre = 3937;
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    // Made in memory and written as bytes: Qt's writer to a file does not report a write
    // that fails when the disk is full, and would leave an empty PNG for the old one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error = out + ": cannot make the PNG (" + writer.errorString().toStdString() + ")";
        return std::nullopt;
    }
    return bytes;
}

bool WritePng(const MapGrid& grid, const mapview::DisplayOptions& options, const std::string& out,
              std::string& error) {
    const std::optional<QByteArray> bytes = PngBytes(GridImage(grid, options), out, error);
    if (!bytes) return false;
    fileio::Error failure;
    const bool written =
        fileio::WriteFileAtomically(
            out, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())),
            failure) &&
        fileio::WriteFileAtomically(WorldFilePath(out), WorldFile(grid.header), failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace vylexport
