#include "terrain/Terrain.h"

#include "fileio/Files.h"

#include "gdal/GdalLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace terrain {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using vylgdal::Api;

// WGS 84, longitude first as a raster's x.
vylgdal::SpatialRef Wgs84() {
    return vylgdal::SpatialRefOfEpsg(4326);
}

} // namespace

struct Terrain::Impl {
    std::string path;
    vylgdal::Dataset dataset;
    GDALRasterBandH band = nullptr;
    int width = 0, height = 0;
    std::array<double, 6> toPixel{}; // the inverse geotransform
    bool hasNoData = false;
    double noData = 0.0;
    double scale = 1.0, offset = 0.0;

    // Rasters in WGS 84 latitude and longitude need no transformation. Any other coordinate
    // system is reached through a grid of nodes over the raster's extent, each transformed
    // once by OGR: between nodes a fraction of a kilometre apart the transformation is
    // linear to far below a metre, and a lookup then costs a few multiplications instead of
    // a call into PROJ.
    bool identity = true;
    double lat0 = 0.0, lon0 = 0.0, step = 1.0;
    int nodesLat = 0, nodesLon = 0;
    std::vector<double> nodeX, nodeY; // NaN where the transformation failed

    // Heights are read in blocks on first use and kept, the least recently used dropped past
    // kMaxBlocks: a season's logs touch only the ground below their thermals. Each thread
    // keeps the few blocks it used last, so that most lookups take no lock: a block never
    // changes once read, and one dropped here lives on while a thread still holds it.
    static constexpr int kBlock = 256;
    static constexpr std::size_t kMaxBlocks = 1024; // 256 MB of heights
    struct Block {
        std::vector<float> values; // NaN: no data
        int width = 0;
        float at(int col, int row) const {
            return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(col)];
        }
    };
    struct Kept {
        std::shared_ptr<const Block> block;
        std::uint64_t used = 0;
    };
    const std::uint64_t id = NextId(); // tells the threads' recent blocks of models apart
    int blocksAcross = 0;
    mutable std::mutex mutex; // GDAL's dataset is not safe from several threads
    mutable std::unordered_map<std::int64_t, Kept> blocks;
    mutable std::uint64_t clock = 0;

    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }

    bool openRaster(std::string& why);
    bool place(std::string& why);
    // The nodes over the raster's extent (toWorld its geotransform) taken to its system.
    bool transformNodes(OGRSpatialReferenceH geo, OGRSpatialReferenceH raster,
                        const double toWorld[6], std::string& why);

    // x and y in the raster's coordinate system, false off the transformation's reach.
    bool project(double lat, double lon, double& x, double& y) const {
        if (identity) {
            x = lon;
            y = lat;
            return true;
        }
        const double fi = (lat - lat0) / step, fj = (lon - lon0) / step;
        if (!(fi >= 0.0 && fj >= 0.0 && fi <= nodesLat - 1 && fj <= nodesLon - 1)) return false;
        const int i = std::min(static_cast<int>(fi), nodesLat - 2);
        const int j = std::min(static_cast<int>(fj), nodesLon - 2);
        const double u = fi - i, v = fj - j;
        const auto at = [&](const std::vector<double>& n, int di, int dj) {
            return n[static_cast<std::size_t>(i + di) * static_cast<std::size_t>(nodesLon) +
                     static_cast<std::size_t>(j + dj)];
        };
        const auto blend = [&](const std::vector<double>& n) {
            return (1 - u) * ((1 - v) * at(n, 0, 0) + v * at(n, 0, 1)) +
                   u * ((1 - v) * at(n, 1, 0) + v * at(n, 1, 1));
        };
        x = blend(nodeX);
        y = blend(nodeY);
        return std::isfinite(x) && std::isfinite(y);
    }

    // Block (tc, tr), from this thread's recent ones or else the shared ones, read if need be.
    const Block& block(int tc, int tr) const {
        struct Recent {
            std::uint64_t owner = 0;
            std::int64_t key[4] = {-1, -1, -1, -1};
            std::shared_ptr<const Block> block[4];
            int next = 0;
        };
        thread_local Recent recent;
        const std::int64_t key = static_cast<std::int64_t>(tr) * blocksAcross + tc;
        if (recent.owner != id) {
            recent = Recent();
            recent.owner = id;
        }
        for (int k = 0; k < 4; ++k)
            if (recent.key[k] == key) return *recent.block[k];
        std::shared_ptr<const Block> found;
        {
            std::lock_guard lock(mutex);
            auto it = blocks.find(key);
            if (it == blocks.end()) it = load(key, tr, tc);
            it->second.used = ++clock;
            found = it->second.block;
        }
        const int k = recent.next;
        recent.next = (k + 1) % 4;
        recent.key[k] = key;
        recent.block[k] = std::move(found);
        return *recent.block[k];
    }

    // The height of pixel (col, row), NaN for no data.
    double pixel(int col, int row) const {
        const int tr = row / kBlock, tc = col / kBlock;
        return block(tc, tr).at(col - tc * kBlock, row - tr * kBlock);
    }

    // Called with the mutex held.
    std::unordered_map<std::int64_t, Kept>::iterator load(std::int64_t key, int tr, int tc) const {
        if (blocks.size() >= kMaxBlocks) {
            auto oldest = blocks.begin();
            for (auto i = blocks.begin(); i != blocks.end(); ++i)
                if (i->second.used < oldest->second.used) oldest = i;
            blocks.erase(oldest);
        }
        auto made = std::make_shared<Block>();
        Block& t = *made;
        const int x0 = tc * kBlock, y0 = tr * kBlock;
        t.width = std::min(kBlock, width - x0);
        const int h = std::min(kBlock, height - y0);
        t.values.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(h));
        const vylgdal::QuietErrors quiet;
        if (Api().GDALRasterIO(band, GF_Read, x0, y0, t.width, h, t.values.data(), t.width, h,
                               GDT_Float32, 0, 0) != CE_None) {
            // A damaged block is no ground: its samples count as off the model.
            std::fill(t.values.begin(), t.values.end(), std::numeric_limits<float>::quiet_NaN());
        } else {
            const float none = static_cast<float>(noData);
            for (float& v : t.values) {
                if ((hasNoData && (v == none || (std::isnan(none) && std::isnan(v)))) ||
                    !std::isfinite(v))
                    v = std::numeric_limits<float>::quiet_NaN();
                else
                    v = static_cast<float>(v * scale + offset);
            }
        }
        return blocks.emplace(key, Kept{std::move(made), 0}).first;
    }
};

Terrain::Terrain(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Terrain::~Terrain() = default;

const std::string& Terrain::path() const {
    return impl_->path;
}

bool Terrain::Impl::openRaster(std::string& why) {
    // A plain file that cannot be read is named with the system's reason, which GDAL words
    // as "not recognized"; GDAL's own virtual paths (/vsizip/...) are left to GDAL.
    if (path.rfind("/vsi", 0) != 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        ::close(fd);
    }
    dataset.reset(Api().GDALOpenEx(path.c_str(),
                                   GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                   nullptr, nullptr, nullptr));
    if (!dataset) {
        why = vylgdal::Reason("GDAL cannot open it as a raster");
        return false;
    }
    width = Api().GDALGetRasterXSize(dataset.get());
    height = Api().GDALGetRasterYSize(dataset.get());
    if (Api().GDALGetRasterCount(dataset.get()) < 1 || width < 1 || height < 1) {
        why = "it holds no raster band";
        return false;
    }
    band = Api().GDALGetRasterBand(dataset.get(), 1);
    int has = 0;
    noData = Api().GDALGetRasterNoDataValue(band, &has);
    hasNoData = has != 0;
    scale = Api().GDALGetRasterScale(band, nullptr);
    offset = Api().GDALGetRasterOffset(band, nullptr);
    blocksAcross = (width + kBlock - 1) / kBlock;
    return true;
}

bool Terrain::Impl::place(std::string& why) {
    double toWorld[6];
    if (Api().GDALGetGeoTransform(dataset.get(), toWorld) != CE_None) {
        why = "it has no georeferencing (no geotransform)";
        return false;
    }
    if (!Api().GDALInvGeoTransform(toWorld, toPixel.data())) {
        why = "its geotransform cannot be inverted";
        return false;
    }
    const OGRSpatialReferenceH own = Api().GDALGetSpatialRef(dataset.get());
    if (!own) {
        why = "it has no coordinate system";
        return false;
    }
    const vylgdal::SpatialRef raster(Api().OSRClone(own));
    // Only the horizontal part matters: a compound system (heights over a geoid) would ask
    // for a vertical transformation no position needs.
    if (Api().OSRIsCompound(raster.get())) Api().OSRStripVertical(raster.get());
    Api().OSRSetAxisMappingStrategy(raster.get(), OAMS_TRADITIONAL_GIS_ORDER);
    const vylgdal::SpatialRef geo = Wgs84();
    const char* const same[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    identity = Api().OSRIsSameEx(raster.get(), geo.get(), same) != 0;
    return identity || transformNodes(geo.get(), raster.get(), toWorld, why);
}

bool Terrain::Impl::transformNodes(OGRSpatialReferenceH geo, OGRSpatialReferenceH raster,
                                   const double toWorld[6], std::string& why) {
    const vylgdal::Transformation forward(Api().OCTNewCoordinateTransformation(geo, raster));
    const vylgdal::Transformation back(Api().OCTNewCoordinateTransformation(raster, geo));
    if (!forward || !back) {
        why = "no transformation from WGS 84 to its coordinate system (" +
              vylgdal::Reason("unknown reason") + ")";
        return false;
    }
    // The raster's extent in its own coordinates, then in latitude and longitude.
    double xs[4], ys[4];
    const double corners[4][2] = {{0, 0},
                                  {static_cast<double>(width), 0},
                                  {0, static_cast<double>(height)},
                                  {static_cast<double>(width), static_cast<double>(height)}};
    for (int k = 0; k < 4; ++k) {
        xs[k] = toWorld[0] + corners[k][0] * toWorld[1] + corners[k][1] * toWorld[2];
        ys[k] = toWorld[3] + corners[k][0] * toWorld[4] + corners[k][1] * toWorld[5];
    }
    double west = 0, south = 0, east = 0, north = 0;
    if (!Api().OCTTransformBounds(back.get(), *std::min_element(xs, xs + 4),
                                  *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                                  *std::max_element(ys, ys + 4), &west, &south, &east, &north,
                                  21) ||
        !(east > west && north > south)) {
        why = "its extent cannot be transformed to WGS 84 (" + vylgdal::Reason("unknown reason") +
              ")";
        return false;
    }
    // Nodes about 500 m apart, at most 1000 along a side, one beyond each edge.
    step = std::max(0.005, std::max(north - south, east - west) / 1000.0);
    lat0 = south - step;
    lon0 = west - step;
    nodesLat = static_cast<int>(std::ceil((north - south) / step)) + 3;
    nodesLon = static_cast<int>(std::ceil((east - west) / step)) + 3;
    const std::size_t n = static_cast<std::size_t>(nodesLat) * static_cast<std::size_t>(nodesLon);
    nodeX.resize(n);
    nodeY.resize(n);
    std::vector<int> ok(n);
    for (int i = 0; i < nodesLat; ++i)
        for (int j = 0; j < nodesLon; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * static_cast<std::size_t>(nodesLon) +
                                  static_cast<std::size_t>(j);
            nodeX[k] = lon0 + j * step;
            nodeY[k] = lat0 + i * step;
        }
    Api().OCTTransformEx(forward.get(), static_cast<int>(n), nodeX.data(), nodeY.data(), nullptr,
                         ok.data());
    for (std::size_t k = 0; k < n; ++k)
        if (!ok[k]) nodeX[k] = nodeY[k] = kNaN;
    return true;
}

std::shared_ptr<const Terrain> Terrain::Open(const std::string& path, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::string why;
    if (vylgdal::Load(why)) {
        const vylgdal::QuietErrors quiet;
        if (impl->openRaster(why) && impl->place(why))
            return std::shared_ptr<const Terrain>(new Terrain(std::move(impl)));
    }
    error = path + ": cannot be used as a terrain model: " + why;
    return nullptr;
}

std::optional<double> Terrain::height(double lat, double lon) const {
    const Impl& m = *impl_;
    double x = 0, y = 0;
    if (!m.project(lat, lon, x, y)) return std::nullopt;
    const auto& p = m.toPixel;
    const double px = p[0] + x * p[1] + y * p[2];
    const double py = p[3] + x * p[4] + y * p[5];
    if (!(px >= 0.0 && py >= 0.0 && px <= m.width && py <= m.height)) return std::nullopt;
    // Between the centres of the pixels around: within half a pixel of the raster's edge the
    // edge pixels stand in for those beyond it.
    const double fx = px - 0.5, fy = py - 0.5;
    // fx and fy are at least -0.5: truncation after adding 1 rounds down.
    const int c0 = static_cast<int>(fx + 1.0) - 1, r0 = static_cast<int>(fy + 1.0) - 1;
    const double u = fx - c0, v = fy - r0;
    const auto col = [&](int c) { return std::clamp(c, 0, m.width - 1); };
    const auto row = [&](int r) { return std::clamp(r, 0, m.height - 1); };
    const int ca = col(c0), cb = col(c0 + 1), ra = row(r0), rb = row(r0 + 1);
    double h00, h01, h10, h11;
    const int tc = ca / Impl::kBlock, tr = ra / Impl::kBlock;
    if (cb / Impl::kBlock == tc && rb / Impl::kBlock == tr) {
        // The four in one block, as nearly always.
        const Impl::Block& t = m.block(tc, tr);
        const int left = tc * Impl::kBlock, top = tr * Impl::kBlock;
        h00 = t.at(ca - left, ra - top);
        h01 = t.at(cb - left, ra - top);
        h10 = t.at(ca - left, rb - top);
        h11 = t.at(cb - left, rb - top);
    } else {
        h00 = m.pixel(ca, ra);
        h01 = m.pixel(cb, ra);
        h10 = m.pixel(ca, rb);
        h11 = m.pixel(cb, rb);
    }
    if (std::isfinite(h00) && std::isfinite(h01) && std::isfinite(h10) && std::isfinite(h11))
        return (1 - v) * ((1 - u) * h00 + u * h01) + v * ((1 - u) * h10 + u * h11);
    const double nearest = m.pixel(col(static_cast<int>(px)), row(static_cast<int>(py)));
    if (!std::isfinite(nearest)) return std::nullopt;
    return nearest;
}

bool WriteDem(const std::string& path, const DemRaster& dem, std::string& error) {
    std::string why;
    if (!vylgdal::Load(why)) {
        error = path + ": cannot be written: " + why;
        return false;
    }
    if (!vylgdal::GeoTiffDriver()) {
        error = path + ": " + vylgdal::kNoGeoTiffDriver;
        return false;
    }
    if (dem.width < 1 || dem.height < 1 ||
        dem.heights.size() !=
            static_cast<std::size_t>(dem.width) * static_cast<std::size_t>(dem.height)) {
        error = path + ": no heights, or not width x height of them";
        return false;
    }
    fileio::Error failure;
    const bool written = fileio::WriteAtomically(
        path,
        [&](const std::string& temp, std::string& reason) {
            const vylgdal::QuietErrors quiet;
            vylgdal::Dataset ds = vylgdal::CreateGeoTiff(temp, dem.width, dem.height, 1, reason);
            if (!ds) return false;
            GDALRasterBandH band = Api().GDALGetRasterBand(ds.get(), 1);
            const bool ok =
                vylgdal::Georeference(ds.get(), dem.epsg, dem.geoTransform) &&
                (!dem.noData || Api().GDALSetRasterNoDataValue(band, *dem.noData) == CE_None) &&
                Api().GDALRasterIO(band, GF_Write, 0, 0, dem.width, dem.height,
                                   const_cast<float*>(dem.heights.data()), dem.width, dem.height,
                                   GDT_Float32, 0, 0) == CE_None;
            if (!ok) {
                reason = vylgdal::Reason("cannot write the heights");
                return false;
            }
            if (!vylgdal::Close(ds)) {
                reason = vylgdal::Reason("cannot finish the GeoTIFF");
                return false;
            }
            return true;
        },
        failure);
    if (!written) error = failure.message();
    return written;
}

} // namespace terrain
