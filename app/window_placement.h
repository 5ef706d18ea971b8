#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace skarvo {

// Where a window of the given size sits centred on the screen's area, moved
// right and down as far as needed to keep its top-left corner on the screen
// when the screen is smaller than the window.
QPoint CentredOnScreen(const QRect& screenArea, const QSize& windowSize);

}  // namespace skarvo
