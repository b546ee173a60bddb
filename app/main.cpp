// Start-up: the application, the one main window, the message loop.
#include "app/Unit1.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::InitApplication(app);
    try {
        TForm1 form;
        const QRect screen = form.screen()->availableGeometry();
        form.move(screen.center() - QPoint(form.width() / 2, form.height() / 2));
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    return 0;
}
