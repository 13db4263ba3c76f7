#pragma once

#include <QFont>

namespace zumbrel::gui {

// The face and size the windows are laid out for: a small sans-serif face
// at a fixed pixel size, so that the captions fit their controls whatever
// font size the desktop sets. The Debian package depends on the fonts that
// carry it.
inline QFont designFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace zumbrel::gui
