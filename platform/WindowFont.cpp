#include "platform/WindowFont.h"

#include <QString>
#include <QStringList>

namespace platform {

QFont WindowFont() {
    // The classic face is not on Linux; a sans with Arial's metrics keeps captions and
    // labels within the fixed control sizes, where a wider face would cut them off.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace platform
