// Another program that drags files, as a file manager does, for the real-window tests: a small
// window at the given screen position; a press of the left button in it starts a drag of the
// files named (as file URLs) through the X server's drag and drop. Once the drag is over it
// prints "copied" when the drop was taken, else "refused", and stays: the target reads the
// files' names from it after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* drag = new QDrag(this);
        auto* files = new QMimeData;
        files->setUrls(urls_);
        drag->setMimeData(files);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: xvfb-drag X Y FILE...\n");
        return 2;
    }
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    source.setAutoFillBackground(true);
    QPalette palette = source.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x60, 0x20));
    source.setPalette(palette);
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 60, 60);
    source.show();
    return app.exec();
}
