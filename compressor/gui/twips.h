#pragma once

#include <QRect>

namespace zumbrel::gui {

// Window layouts are written in twips; at 96 dpi 15 twips make one pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

// A control's place in its window, in twips.
struct Twips {
    int left, top, width, height;
};

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

inline QRect twipsRect(const Twips& t) {
    return twipsRect(t.left, t.top, t.width, t.height);
}

} // namespace zumbrel::gui
