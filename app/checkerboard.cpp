/*
 * Paints the squares as a light ground with the dark ones on top. They are counted from the
 * picture's corner, not from the area, so a partial repaint joins the squares around it.
 */
#include "app/checkerboard.h"

#include <QColor>
#include <QPainter>

namespace skarvo {
namespace {

// The first square edge at or before value, counting from corner.
int SquareStart(int value, int corner) { return corner + (value - corner) / CheckerSquare * CheckerSquare; }

}  // namespace

void PaintCheckerboard(QPainter& painter, const QRect& area, const QPoint& corner) {
    painter.save();
    // The outer squares may begin before the area and run past it; the clip cuts them off.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, QColor::fromRgb(CheckerLight));
    const QColor dark = QColor::fromRgb(CheckerDark);
    // With the corner at 3 and the top at 20, (20 - 3) / 8 * 8 is 16, so the first row starts at
    // 19.
    for (int y = SquareStart(area.top(), corner.y()); y <= area.bottom(); y += CheckerSquare) {
        for (int x = SquareStart(area.left(), corner.x()); x <= area.right(); x += CheckerSquare) {
            if (CheckerboardAt(x - corner.x(), y - corner.y()) == CheckerDark) {
                painter.fillRect(x, y, CheckerSquare, CheckerSquare, dark);
            }
        }
    }
    painter.restore();
}

}  // namespace skarvo
