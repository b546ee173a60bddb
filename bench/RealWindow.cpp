/*
 * Prepares the application, then installs two handlers that print box texts to stdout and raise
 * one flag owned by the caller.
 */
#include "bench/RealWindow.h"

#include "platform/Platform.h"

#include <QGuiApplication>

#include <cstdio>

namespace bench {

void SetUpRealWindow(QApplication& app, bool& boxShown) {
    platform::InitApplication(app);
    // Another platform, such as offscreen, only gets a warning; setup carries on.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::printf("warning: platform %s, not a real X server\n",
                    qPrintable(QGuiApplication::platformName()));
    boxShown = false;
    // Both handlers keep a reference to the flag and never clear it, so one box of either kind
    // leaves it true.
    platform::SetMessageBoxHandler([&boxShown](const QString& text) {
        std::printf("message: %s\n", qPrintable(text));
        boxShown = true;
    });
    platform::SetExceptionBoxHandler([&boxShown](const QString& text) {
        std::printf("exception: %s\n", qPrintable(text));
        boxShown = true;
    });
}

} // namespace bench
