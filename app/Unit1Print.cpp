// TForm1 printing: one page with the client area as a fresh paint draws it, made off-screen
// so that the screen keeps its picture, at its size on the screen or, when that is larger than
// the page, as large as the page allows.
#include "app/Unit1.h"

#include "platform/Surface.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <stdexcept>

void TForm1::Print1Click() {
    if (!ViewState.mapLoaded()) return;
    if (!ExecutePrintDialog(PrintDialog1)) return;
    // The page shows the client area as a fresh paint draws it.
    printPage(PaintOffScreen());
}

void TForm1::RenderClientArea(QPainter& painter) {
    surface_->renderAsShown(painter, QRect(0, 0, ClientWidth(), ClientHeight()));
}

QImage TForm1::PaintOffScreen() {
    const std::optional<mapview::DrawnView> shown = drawnView_;
    QImage page(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
    {
        const platform::Surface::OffScreen offScreen(*surface_);
        FormPaint();
        QPainter painter(&page);
        RenderClientArea(painter);
    }
    drawnView_ = shown; // the screen still shows what it showed
    return page;
}

void TForm1::printPage(const QImage& page) {
    QPrinter& printer = PrintDialog1;
    const QString name = printer.outputFileName().isEmpty()
                             ? QStringLiteral("the printer \"%1\"").arg(printer.printerName())
                             : QStringLiteral("\"%1\"").arg(printer.outputFileName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Qt gives no reason of its own; for a file, the file system has one.
        QString reason = QStringLiteral("the printer refused the job");
        if (!printer.outputFileName().isEmpty()) {
            QFile probe(printer.outputFileName());
            const bool existed = probe.exists();
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
                reason = probe.errorString();
            else if (!existed)
                probe.remove(); // only asked for the reason: leave nothing behind
        } else if (printer.printerName().isEmpty()) {
            reason = QStringLiteral("no printer is set up");
        }
        throw std::runtime_error(
            QStringLiteral("Cannot print on %1: %2.").arg(name, reason).toStdString());
    }
    // At its size on the screen in inches; a window larger than the printable area is scaled
    // down to fit it, keeping its proportions. The painter's origin is that area's corner.
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double scale =
        std::min({double(printer.resolution()) / double(surface_->logicalDpiX()),
                  printable.width() / page.width(), printable.height() / page.height()});
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.drawImage(0, 0, page);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw std::runtime_error(QStringLiteral("Printing on %1 failed: the job was not completed.")
                                     .arg(name)
                                     .toStdString());
}
