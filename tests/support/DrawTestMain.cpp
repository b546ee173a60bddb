// main() for the drawing tests: one QGuiApplication for the whole run, off-screen, with the
// window font as the default font and C number formats, as the viewer draws. No widgets.
#include "platform/WindowFont.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setFont(platform::WindowFont());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
