/*
 * Sends pointer input to the X server through blocking xdotool runs; the caller must then process
 * Qt events before widgets react.
 */
#include "tests/support/XInput.h"

#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

void Xdotool(const QStringList& args) {
    constexpr int kGuardMs = 60000;
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(p.waitForFinished(kGuardMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void PointerTo(QPoint global) {
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

void ClickAt(const QWidget* w, QPoint local) {
    const QPoint at = w->mapToGlobal(local);
    // One run does both, so the click follows the move.
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

} // namespace testsupport
