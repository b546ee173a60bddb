#pragma once
// The window font, apart from the rest of the platform layer: drawing code and its tests need
// it without widgets.

#include <QFont>

namespace platform {

// The window font: "MS Sans Serif" at 11 pixels, falling back to an installed sans.
QFont WindowFont();

} // namespace platform
