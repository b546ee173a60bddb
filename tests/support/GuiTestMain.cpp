// main() for tests that build widgets: one QApplication for the whole run, set up as the
// viewer sets itself up.
#include "platform/Platform.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the viewer keeps between runs goes to a folder of this run, not the user's.
    const testsupport::TempDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(config.path().string())));
    QApplication app(argc, argv);
    platform::InitApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
