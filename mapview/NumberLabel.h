#pragma once
// A "%02d" label over a buffer of its own: QString::fromRawData shares it, so drawing the
// overlay labels allocates nothing during a redraw.

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace mapview {

class NumberLabel {
public:
    explicit NumberLabel(int value) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%02d", value);
        size_ = std::clamp(n, 0, static_cast<int>(sizeof text) - 1);
        for (int i = 0; i < size_; ++i)
            chars_[i] = QLatin1Char(text[i]);
    }
    // Valid while this label lives.
    QString text() const { return QString::fromRawData(chars_, size_); }

private:
    QChar chars_[16];
    int size_ = 0;
};

} // namespace mapview
