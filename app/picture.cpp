#include "app/picture.h"

#include <QPainter>
#include <QRect>

#include <cstring>
#include <new>

#include "image/load_rgba_image.h"

namespace skarvo {

QPoint CentredIn(const QSize& area, const QSize& picture) {
    return {(area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2};
}

Picture Picture::Load(const std::string& path, const QSize& area, const Limits& limits) {
    const RgbaImage decoded = LoadRgbaImage(path, limits);
    Picture picture;
    picture.size_ = QSize(decoded.Width(), decoded.Height());
    const QRect shown = QRect(QPoint(), picture.size_).intersected(QRect(-CentredIn(area, picture.size_), area));
    // RgbaImage holds straight alpha in R, G, B, A order: RGBA8888 exactly.
    QImage kept(shown.size(), QImage::Format_RGBA8888);
    if (kept.isNull()) {
        throw std::bad_alloc();
    }
    for (int y = 0; y < shown.height(); ++y) {
        std::memcpy(kept.scanLine(y), decoded.Row(shown.top() + y) + static_cast<std::size_t>(shown.left()) * 4,
                    static_cast<std::size_t>(shown.width()) * 4);
    }
    picture.kept_ = std::move(kept);
    picture.keptAt_ = shown.topLeft();
    return picture;
}

void Picture::Draw(QPainter& painter, int x, int y) const {
    if (kept_.isNull()) {
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(x, y) + keptAt_, kept_);
}

}  // namespace skarvo
