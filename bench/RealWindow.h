#pragma once
// What the benchmarks that run the real window under an X server share: a warning when the
// platform is not one, and the window's message and exception boxes printed instead of shown.

#include <QApplication>

namespace bench {

// Sets the application up as the viewer does; boxShown becomes true when the window would
// have shown a box (a benchmark run that needed one has gone wrong). boxShown must outlive the
// application.
void SetUpRealWindow(QApplication& app, bool& boxShown);

} // namespace bench
