// Looks at the X screen for the viewer's window: finds the black frame of its map area and
// derives the client size from it (the frame spans W - 194 by H - 44 pixels). Saves the
// screenshot. With "map", the area inside the frame must also show a map: more than a tenth
// of its pixels in colours other than white and black. Exit 0 when such a client of the
// expected size is on screen, 1 when not yet.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Black(const QImage& img, int x, int y) {
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
           (img.pixel(x, y) & 0xFFFFFFu) == 0;
}

int Run(const QImage& img, int x, int y, int dx, int dy) {
    int n = 0;
    while (Black(img, x + n * dx, y + n * dy))
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: xvfb-probe WIDTH HEIGHT SHOT.png [map]\n");
        return 2;
    }
    const int wantW = std::atoi(argv[1]), wantH = std::atoi(argv[2]);
    const bool wantMap = argc > 4 && std::string(argv[4]) == "map";
    QGuiApplication app(argc, argv);
    const QImage shot =
        app.primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QString::fromLocal8Bit(argv[3]));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (!Black(shot, x, y) || Black(shot, x - 1, y) || Black(shot, x, y - 1)) continue;
            const int across = Run(shot, x, y, 1, 0), down = Run(shot, x, y, 0, 1);
            if (across < 200 || down < 200) continue;
            // The band is three pixels wide and encloses the white map area.
            if (!Black(shot, x + 2, y + 2) || Black(shot, x + 3, y + 3)) continue;
            const int w = across + 194, h = down + 44;
            int coloured = 0;
            for (int v = y + 3; v < y + down - 3; ++v)
                for (int u = x + 3; u < x + across - 3; ++u) {
                    const QRgb c = shot.pixel(u, v) & 0xFFFFFFu;
                    coloured += c != 0 && c != 0xFFFFFFu;
                }
            const int area = (across - 6) * (down - 6);
            std::printf("client %dx%d at screen (%d, %d), %d of %d map pixels coloured\n", w, h,
                        x - 7, y - 7, coloured, area);
            const bool mapShown = coloured * 10 > area;
            return w == wantW && h == wantH && (!wantMap || mapShown) ? 0 : 1;
        }
    std::printf("no map frame on screen\n");
    return 1;
}
