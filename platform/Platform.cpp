#include "platform/Platform.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <clocale>

namespace platform {

namespace {
bool g_hourGlass = false;

void ExecBox(QMessageBox& box) {
    box.exec();
}

BoxExecFn& BoxExecutor() {
    static BoxExecFn fn = ExecBox;
    return fn;
}

void DefaultMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VYL"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Qt would guess rich text from a "<b>" or "<br>" in a file name or an information text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    BoxExecutor()(box);
}

void DefaultExceptionBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("VYL"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    BoxExecutor()(box);
}

MessageBoxFn& MessageHandler() {
    static MessageBoxFn fn = DefaultMessageBox;
    return fn;
}

ExceptionBoxFn& ExceptionHandler() {
    static ExceptionBoxFn fn = DefaultExceptionBox;
    return fn;
}
} // namespace

void InitApplication(QApplication& app) {
    // Qt sets the C locale from the environment; the formats we print use a point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("VYL"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    QApplication::setFont(WindowFont());
    // The window is laid out left to right whatever the command line or the language says:
    // every control has its fixed place in client coordinates.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    (void)app;
}

QRgb ButtonFace() {
    return QApplication::palette().color(QPalette::Button).rgb();
}

void SetScreenCursor(Cursor cursor) {
    if (cursor == Cursor::HourGlass && !g_hourGlass) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        g_hourGlass = true;
    } else if (cursor == Cursor::Arrow && g_hourGlass) {
        QGuiApplication::restoreOverrideCursor();
        g_hourGlass = false;
    }
}

void ShowMessage(const QString& text) {
    MessageHandler()(text);
}

MessageBoxFn SetMessageBoxHandler(MessageBoxFn fn) {
    return std::exchange(MessageHandler(), fn ? std::move(fn) : MessageBoxFn(DefaultMessageBox));
}

void ShowException(const std::exception& e) {
    ExceptionHandler()(QString::fromLocal8Bit(e.what()));
}

BoxExecFn SetBoxExecutor(BoxExecFn fn) {
    return std::exchange(BoxExecutor(), fn ? std::move(fn) : BoxExecFn(ExecBox));
}

ExceptionBoxFn SetExceptionBoxHandler(ExceptionBoxFn fn) {
    return std::exchange(ExceptionHandler(),
                         fn ? std::move(fn) : ExceptionBoxFn(DefaultExceptionBox));
}

} // namespace platform
