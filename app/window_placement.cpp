/*
 * Subtracts the window's own centre from the screen's, then clamps the result to the left and top
 * edges.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace skarvo {

QPoint CentredOnScreen(const QRect& screenArea, const QSize& windowSize) {
    const QPoint centred = screenArea.center() - QRect(QPoint(), windowSize).center();
    return {std::max(centred.x(), screenArea.left()), std::max(centred.y(), screenArea.top())};
}

}  // namespace skarvo
