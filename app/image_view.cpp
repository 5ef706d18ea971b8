#include "app/image_view.h"

#include <QPainter>

namespace skarvo {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

QImage& ImageView::Surface() {
    // The window grows and shrinks: a new picture is drawn at the view's size.
    if (surface_.isNull() || surface_.size() != size()) {
        surface_ = QImage(size(), QImage::Format_RGB32);
        surface_.fill(Qt::white);
    }
    return surface_;
}

void ImageView::paintEvent(QPaintEvent*) {
    if (surface_.isNull()) {
        return;
    }
    // Drawn at a size the view has since left, centred over white.
    QPainter painter(this);
    if (surface_.size() != size()) {
        painter.fillRect(rect(), Qt::white);
    }
    painter.drawImage((width() - surface_.width()) / 2, (height() - surface_.height()) / 2, surface_);
}

}  // namespace skarvo
