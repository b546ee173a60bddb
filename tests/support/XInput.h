#pragma once
// A user's input through a real X server, for the tests that run the window under Xvfb:
// xdotool moves the pointer and clicks, as a user's mouse would.

#include <QPoint>
#include <QStringList>

class QWidget;

namespace testsupport {

// Runs xdotool with args; a test failure when it does not finish (within a minute, only to end
// a hang) or fails.
void Xdotool(const QStringList& args);
// The pointer to a point of the screen.
void PointerTo(QPoint global);
// A left click at a point of the widget.
void ClickAt(const QWidget* w, QPoint local);

} // namespace testsupport
