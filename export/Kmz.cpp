#include "export/Kmz.h"

#include "export/PngExport.h"
#include "fileio/Files.h"
#include "mapview/Overlays.h"
#include "mapview/ViewState.h"
#include "platform/WindowFont.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace vylexport {

namespace {

// Where the legend lies on the window's map area, with a margin: the scale's labels from
// x = 17, the column titles from y = 56, the blocks down to y = 300.
constexpr int kLegendLeft = 10, kLegendTop = 48, kLegendRight = 190, kLegendBottom = 310;

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Degrees(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

// The zip format's little-endian fields.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Raw deflate (no zlib header), as a zip entry of method 8 holds it.
std::string Deflated(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH); // the bound leaves room for everything in one call
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A header's fields from "version needed" to the name's length, which the local header and
// the central directory share.
void PutCommon(std::string& out, const ZipEntry& e, std::uint32_t crc, std::size_t packed) {
    constexpr unsigned kVersion = 20;          // 2.0: deflate
    constexpr unsigned kFirstDay = 1 << 5 | 1; // 1980-01-01 in the DOS date
    Put16(out, kVersion);
    Put16(out, 0); // flags
    Put16(out, e.deflate ? 8 : 0);
    Put16(out, 0); // time
    Put16(out, kFirstDay);
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(packed));
    Put32(out, static_cast<std::uint32_t>(e.bytes.size()));
    Put16(out, static_cast<unsigned>(e.name.size()));
    Put16(out, 0); // extra field
}

std::optional<std::string> EncodedPng(const QImage& image, const std::string& out,
                                      std::string& error) {
    const std::optional<QByteArray> png = PngBytes(image, out, error);
    if (!png) return std::nullopt;
    return png->toStdString();
}

} // namespace

QImage LegendImage() {
    // Drawn where the window draws it, then cut out.
    QImage image(kLegendRight, kLegendBottom, QImage::Format_RGB32);
    platform::Canvas canvas(&image);
    canvas.setFont(platform::WindowFont());
    canvas.setBrushColor(mapview::BackgroundColor(mapview::kWhite));
    canvas.fillRect(0, 0, image.width(), image.height());
    mapview::TViewState state;
    state.ClimbPalette = mapview::kDefaultClimbPalette;
    mapview::DrawLegend(canvas, state, mapview::kWhite);
    return image.copy(kLegendLeft, kLegendTop, kLegendRight - kLegendLeft,
                      kLegendBottom - kLegendTop);
}

std::string KmlText(const MapGrid& grid, const std::string& name,
                    const std::vector<Hotspot>& spots) {
    // The outer edges of the corner pixels: the world file's centres half a pixel outward.
    const std::array<double, 6> t = MapGeoTransform(grid.header, PixelAnchor::Corner);
    const double west = t[0], north = t[3];
    const double east = west + mapfile::kGridSize * t[1];
    const double south = north + mapfile::kGridSize * t[5];
    std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>" +
                      Escaped(name) + "</name>\n";
    kml += "<GroundOverlay>\n<name>Thermal map</name>\n<Icon><href>map.png</href></Icon>\n"
           "<LatLonBox><north>" +
           Degrees(north) + "</north><south>" + Degrees(south) + "</south><east>" + Degrees(east) +
           "</east><west>" + Degrees(west) +
           "</west></LatLonBox>\n"
           "</GroundOverlay>\n";
    // Pinned to the top-left corner of the screen, at its own size.
    kml += "<ScreenOverlay>\n<name>Legend</name>\n<Icon><href>legend.png</href></Icon>\n"
           "<overlayXY x=\"0\" y=\"1\" xunits=\"fraction\" yunits=\"fraction\"/>\n"
           "<screenXY x=\"10\" y=\"1\" xunits=\"pixels\" yunits=\"fraction\"/>\n"
           "<size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>\n</ScreenOverlay>\n";
    kml += "<Folder>\n<name>Hotspots</name>\n";
    int number = 0;
    for (const Hotspot& s : spots)
        kml += "<Placemark><name>" + Escaped(HotspotName(s, ++number)) + "</name><description>" +
               Escaped(HotspotDescription(s)) + "</description><Point><coordinates>" +
               Degrees(s.lon) + "," + Degrees(s.lat) + "</coordinates></Point></Placemark>\n";
    return kml + "</Folder>\n</Document>\n</kml>\n";
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
    std::string out, directory;
    for (const ZipEntry& e : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(e.bytes.data()),
                  static_cast<uInt>(e.bytes.size())));
        const std::string packed = e.deflate ? Deflated(e.bytes) : e.bytes;
        const auto offset = static_cast<std::uint32_t>(out.size());
        Put32(out, 0x04034b50);
        PutCommon(out, e, crc, packed.size());
        out += e.name;
        out += packed;
        Put32(directory, 0x02014b50);
        Put16(directory, 20); // made by: 2.0, MS-DOS attributes
        PutCommon(directory, e, crc, packed.size());
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += e.name;
    }
    const auto start = static_cast<std::uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0); // this disk
    Put16(out, 0); // the directory's disk
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, start);
    Put16(out, 0); // comment
    return out;
}

bool WriteKmz(const MapGrid& grid, const mapview::DisplayOptions& options,
              const std::vector<Hotspot>& spots, const std::string& out, std::string& error) {
    const std::optional<std::string> map = EncodedPng(GridImage(grid, options), out, error);
    if (!map) return false;
    const std::optional<std::string> legend = EncodedPng(LegendImage(), out, error);
    if (!legend) return false;
    const std::string name = std::filesystem::path(out).stem().string();
    // doc.kml first: Google Earth reads the first .kml of the archive.
    const std::string zip = ZipArchive({{"doc.kml", KmlText(grid, name, spots), true},
                                        {"map.png", *map, false},
                                        {"legend.png", *legend, false}});
    fileio::Error failure;
    if (fileio::WriteFileAtomically(out, zip, failure)) return true;
    error = failure.message();
    return false;
}

bool KmzOutput(ExportRun& run, const std::string& out, std::string& done, std::string& error) {
    done = "wrote " + out + " (" + std::to_string(run.spots.size()) + " spots)";
    return WriteKmz(*run.grid, run.request.colours, run.spots, out, error);
}

} // namespace vylexport
