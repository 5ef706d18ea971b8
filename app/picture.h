#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <string>

#include "base/limits.h"

class QPainter;

namespace skarvo {

// Where a picture drawn centred on an area has its top-left corner: integer
// division truncating toward zero, so a picture one pixel wider than an even
// margin shifts left by the smaller half.
QPoint CentredIn(const QSize& area, const QSize& picture);

// A decoded picture with its transparency, of which only the part that shows
// when it is drawn centred on an area is kept: a large photo costs the
// preview the area's pixels, not its own.
class Picture {
public:
    // Decodes the file (the decoder chosen by its extension) within the
    // limits and keeps what shows, drawn centred, on an area of the given
    // size. Throws on failure.
    static Picture Load(const std::string& path, const QSize& area, const Limits& limits);

    // The whole picture's size, not the kept part's.
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    bool IsEmpty() const { return kept_.isNull(); }
    const QImage& Kept() const { return kept_; }

    // Unscaled with its top-left corner at (x, y), its alpha composited
    // source-over onto what the surface holds.
    void Draw(QPainter& painter, int x, int y) const;

private:
    QSize size_;
    QImage kept_;
    QPoint keptAt_;  // the kept part's place in the whole picture
};

}  // namespace skarvo
