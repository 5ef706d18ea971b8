#pragma once

#include <QImage>
#include <QWidget>

namespace skarvo {

// Shows its drawing surface unscaled at its top-left corner. Until the surface
// is first asked for there is none, and the parent's background shows through.
class ImageView : public QWidget {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent);

    bool HasSurface() const { return !surface_.isNull(); }
    // Made white, the view's size at that moment, on the first call and
    // whenever the view's size has changed since.
    QImage& Surface();
    const QImage& Surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage surface_;
};

}  // namespace skarvo
