// Another program's window for the real-window tests: a plain dark grey window at the given
// screen rectangle, shown until the program is ended.
#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: xvfb-cover X Y WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    cover.setPalette(palette);
    cover.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                      std::atoi(argv[4]));
    cover.show();
    return app.exec();
}
