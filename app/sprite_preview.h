#pragma once

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QPoint>
#include <QShortcut>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/picture.h"

namespace skarvo {

// The preview area: the sprite that Convert would write, or its source
// image, on a checkerboard, zoomed with square pixels and panned by dragging
// or by the scroll bars. A click names the image pixel under the pointer.
// At 1x each image pixel is one screen pixel.
class SpritePreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    // 0 stands for Fit: the whole picture within the view.
    static constexpr int Fit = 0;
    static constexpr int Zooms[] = {Fit, 1, 2, 4, 8, 16};

    explicit SpritePreview(QWidget* parent);

    // Shows a new file's picture at the zoom that suits it: Fit when it is
    // larger than the view, 1x otherwise.
    void ShowNewPicture(std::shared_ptr<const Picture> picture);
    // Shows the same file's picture again, converted anew, at the zoom the user chose.
    void ShowPicture(std::shared_ptr<const Picture> picture);
    // Shows why the file cannot be previewed, in place of any picture.
    void ShowMessage(const QString& message);
    const QString& Message() const { return message_; }
    bool HasPicture() const { return picture_ != nullptr; }

    bool ShowsSource() const { return sourceButton_.isChecked(); }
    void SetShowsSource(bool source) { sourceButton_.setChecked(source); }
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    void ZoomIn();
    void ZoomOut();

    // Screen pixels per image pixel as drawn now.
    double Scale() const;
    // Where the picture's top-left corner is drawn, in the viewport's
    // screen pixels.
    QPoint PictureCorner() const;
    // The picture's pixel under a point of the viewport (logical
    // coordinates), if the point is on the picture.
    std::optional<QPoint> PixelAt(const QPoint& viewportPoint) const;
    // The viewport point (logical coordinates) over the centre of an image pixel.
    QPoint PointOf(const QPoint& pixel) const;

    // The pixel of the shown picture where the crosshair is drawn.
    QPoint HotSpotShown() const;

    QToolButton& SourceButton() { return sourceButton_; }
    QComboBox& ZoomBox() { return zoomBox_; }

signals:
    // The pixel a click landed on: in the sprite, or in the source image;
    // for a sheet's source the pixel within its frame, and the frame.
    void PixelClicked(const QPoint& pixel, std::optional<int64_t> frame);
    // Ctrl+Z over the preview.
    void UndoRequested();
    // A zoomed view of a picture kept reduced needs this part of it at full size.
    void DetailWanted(const QRect& pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The picture shown: the sprite, or the source.
    const QImage& Shown() const;
    QSize ShownSize() const;
    int ShownReduction() const;
    const QImage& ShownDetail() const;
    QRect ShownDetailRect() const;
    // The picture's pixels that the view shows now.
    QRect VisiblePixels() const;
    void AskForDetail();
    double DevicePixelRatio() const;
    // The view's size in screen pixels.
    QSize ViewSize() const;
    double FitScale() const;
    void UpdateScrollBars();
    int NextZoom(bool in) const;
    void ApplyZoom(int zoom, const QPoint& keep);
    void PlaceControls();

    std::shared_ptr<const Picture> picture_;
    QString message_;
    int zoom_ = Fit;
    QToolButton sourceButton_{this};
    QComboBox zoomBox_{this};
    QShortcut zoomInKey_{QKeySequence::ZoomIn, this};
    QShortcut zoomInKeyPlus_{QKeySequence(Qt::CTRL | Qt::Key_Equal), this};
    QShortcut zoomOutKey_{QKeySequence::ZoomOut, this};
    QShortcut fitKey_{QKeySequence(Qt::CTRL | Qt::Key_0), this};
    QShortcut sourceKey_{QKeySequence(Qt::CTRL | Qt::Key_T), this};
    QShortcut undoKey_{QKeySequence::Undo, this};
    // The hot spot and frame of a click whose picture is not converted yet.
    std::optional<std::pair<QPoint, std::optional<int64_t>>> clickedOrigin_;
    QRect detailAsked_;  // the last part asked for, until a picture brings it
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
    QPoint dragScroll_;
};

}  // namespace skarvo
