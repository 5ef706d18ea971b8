#include "app/picture.h"

#include <QPainter>

#include <cstring>
#include <new>

#include "image/load_rgba_image.h"

namespace skarvo {

void Picture::LoadFromFile(const std::string& path) {
    const RgbaImage decoded = LoadRgbaImage(path);
    // RgbaImage holds straight alpha in R, G, B, A order: RGBA8888 exactly.
    QImage image(decoded.Width(), decoded.Height(), QImage::Format_RGBA8888);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    for (int32_t y = 0; y < decoded.Height(); ++y) {
        std::memcpy(image.scanLine(y), decoded.Row(y), decoded.RowBytes());
    }
    image_ = std::move(image);
}

void Picture::Draw(QPainter& painter, int x, int y) const {
    if (image_.isNull()) {
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(x, y, image_);
}

}  // namespace skarvo
