#include "app/image_view.h"

#include <QPainter>

namespace skarvo {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

QImage& ImageView::Surface() {
    if (surface_.isNull()) {
        surface_ = QImage(size(), QImage::Format_RGB32);
        surface_.fill(Qt::white);
    }
    return surface_;
}

void ImageView::paintEvent(QPaintEvent*) {
    if (surface_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
}

}  // namespace skarvo
