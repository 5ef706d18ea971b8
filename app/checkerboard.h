#pragma once

#include <QRect>
#include <QRgb>

class QPainter;

namespace skarvo {

// The squares that show through a picture's transparent pixels, in screen
// pixels: at most 16, as wanted, and at any zoom, so that the pattern never
// reads as part of the picture.
constexpr int CheckerSquare = 8;

// Mid greys, which read as "nothing here" against light and dark styles
// alike, and never as the white of an opaque pixel.
constexpr QRgb CheckerLight = 0xff999999;
constexpr QRgb CheckerDark = 0xff666666;

// The colour at (x, y) screen pixels from the picture's top-left corner.
constexpr QRgb CheckerboardAt(int x, int y) {
    return ((x / CheckerSquare) + (y / CheckerSquare)) % 2 == 0 ? CheckerLight : CheckerDark;
}

// Fills area, in the painter's coordinates taken as screen pixels, with the
// squares counted from corner, which lies above and left of it.
void PaintCheckerboard(QPainter& painter, const QRect& area, const QPoint& corner);

}  // namespace skarvo
