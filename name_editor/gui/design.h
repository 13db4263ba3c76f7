#pragma once

#include <QFont>
#include <QRect>

namespace kestrow::gui {

// Windows are laid out in twips, 15 to a pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

struct Twips {
    int left, top, width, height;
};

inline QRect FromTwips(const Twips& t) {
    return QRect(t.left / kTwipsPerPixel, t.top / kTwipsPerPixel, t.width / kTwipsPerPixel,
                 t.height / kTwipsPerPixel);
}

// The small sans-serif face the layouts were designed around; the platform's
// default is too large for the 19-pixel boxes and the narrow buttons.
inline QFont DesignFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace kestrow::gui
