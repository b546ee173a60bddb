#pragma once
// Application-wide pieces of the platform layer: start-up settings, the button-face colour,
// the screen cursor, message boxes and the exception box that guards every handler.

#include "platform/WindowFont.h"

#include <QRgb>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QApplication;
class QFont;
class QMessageBox;

namespace platform {

// Fusion style and palette (the look must not depend on the desktop), the window font, the
// application name "VYL", and the C numeric locale for formatted numbers.
void InitApplication(QApplication& app);

// The colour of button faces and the form's background.
QRgb ButtonFace();

enum class Cursor { HourGlass, Arrow };
void SetScreenCursor(Cursor cursor);

// The hourglass while it lives; the arrow again when it ends, also when an exception leaves.
class HourGlassCursor {
public:
    HourGlassCursor() { SetScreenCursor(Cursor::HourGlass); }
    ~HourGlassCursor() { SetScreenCursor(Cursor::Arrow); }
    HourGlassCursor(const HourGlassCursor&) = delete;
    HourGlassCursor& operator=(const HourGlassCursor&) = delete;
};

// The modal message box with no icon, caption "VYL" and one OK button. Tests replace it.
using MessageBoxFn = std::function<void(const QString& text)>;
void ShowMessage(const QString& text);
MessageBoxFn SetMessageBoxHandler(MessageBoxFn fn); // returns the previous one

// The exception box: error icon, caption "VYL", the message, OK. Tests replace it.
using ExceptionBoxFn = std::function<void(const QString& message)>;
void ShowException(const std::exception& e);
ExceptionBoxFn SetExceptionBoxHandler(ExceptionBoxFn fn);

// How the default handlers above show the box they built (modally, by default). Tests replace
// it to look at the real box instead of waiting on it. Both boxes show their text exactly as
// it is, as plain text: a file name or an information text is never taken for markup.
using BoxExecFn = std::function<void(QMessageBox& box)>;
BoxExecFn SetBoxExecutor(BoxExecFn fn);

// Runs f; an exception that escapes it is shown in the exception box and the program goes
// on. Every event handler is entered through this.
template <class F> void Guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

} // namespace platform
