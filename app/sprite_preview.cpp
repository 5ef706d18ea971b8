/*
 * Draws a picture, either its sprite or its source, in a scrollable view with zoom, a frame grid
 * and a hot spot mark, and turns clicks on it into image pixels. Painting, clicking and zooming
 * share one mapping: Scale gives screen pixels per image pixel and PictureCorner the picture's
 * place in the view, both worked out afresh from the zoom, the view's size and the scroll bars.
 * Scroll bars and mouse positions are in Qt's points, the mapping in screen pixels, with
 * DevicePixelRatio between them. Whatever changes the picture, zoom or size must call
 * UpdateScrollBars, since the corner depends on the bars.
 */
#include "app/sprite_preview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "app/checkerboard.h"

namespace skarvo {
namespace {

// Room below the view for the zoom and the source switch.
int BarHeight(const QWidget& control) { return control.sizeHint().height() + 2; }

}  // namespace

SpritePreview::SpritePreview(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The window's tab order stays as it was: the keys below reach the
    // preview from anywhere in the window.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setFocusProxy(this);
    // paintEvent fills the whole viewport itself, so Qt need not fill it first.
    viewport()->setAutoFillBackground(false);
    setBackgroundRole(QPalette::Window);
    sourceButton_.setText(tr("Source"));
    sourceButton_.setCheckable(true);
    sourceButton_.setToolTip(tr("Show the source image in place of the sprite (Ctrl+T)"));
    sourceButton_.setFocusPolicy(Qt::ClickFocus);
    for (const int zoom : Zooms) {
        // The level is stored as the item's data, by which findData selects the entry and the
        // box's handler reads the zoom back, so the translated text can change freely.
        zoomBox_.addItem(zoom == Fit ? tr("Fit") : tr("%1\u00d7").arg(zoom), zoom);
    }
    zoomBox_.setToolTip(tr("Zoom (Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+0 to fit)"));
    zoomBox_.setFocusPolicy(Qt::ClickFocus);
    // The margin has to be set before PlaceControls runs below: the controls are laid out in the
    // strip that it leaves under the viewport.
    setViewportMargins(0, 0, 0, BarHeight(zoomBox_));

    // Source and sprite can differ in size, so the scroll ranges are worked out again while the
    // zoom level stays.
    connect(&sourceButton_, &QToolButton::toggled, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    // activated comes only from the user's choice, not from setCurrentIndex, so ApplyZoom can
    // select an entry without being called again.
    connect(&zoomBox_, &QComboBox::activated, this, [this](int index) { SetZoom(zoomBox_.itemData(index).toInt()); });
    connect(&zoomInKey_, &QShortcut::activated, this, &SpritePreview::ZoomIn);
    connect(&zoomInKeyPlus_, &QShortcut::activated, this, &SpritePreview::ZoomIn);
    connect(&zoomOutKey_, &QShortcut::activated, this, &SpritePreview::ZoomOut);
    connect(&fitKey_, &QShortcut::activated, this, [this] { SetZoom(Fit); });
    connect(&sourceKey_, &QShortcut::activated, &sourceButton_, &QToolButton::toggle);
    // Ctrl+Z in a field undoes its typing; over the preview, the last click.
    undoKey_.setContext(Qt::WidgetWithChildrenShortcut);
    connect(&undoKey_, &QShortcut::activated, this, &SpritePreview::UndoRequested);
    PlaceControls();
}

// For a new file: picks the zoom anew, where ShowPicture keeps zoom and scroll position. A picture
// larger than the view in either direction is fitted, any other is drawn at 1x. In a view of 800
// by 600, one of 1000 by 400 is fitted and one of 64 by 64 is not.
void SpritePreview::ShowNewPicture(std::shared_ptr<const Picture> picture) {
    picture_ = std::move(picture);
    detailAsked_ = {};
    clickedOrigin_.reset();
    message_.clear();
    const QSize shown = ShownSize();
    const QSize view = ViewSize();
    zoom_ = shown.width() > view.width() || shown.height() > view.height() ? Fit : 1;
    zoomBox_.setCurrentIndex(zoomBox_.findData(zoom_));
    // The ranges must suit the new picture and zoom before the centre is set, as a scroll bar
    // clamps its value to its range.
    UpdateScrollBars();
    // A new file starts at its centre.
    horizontalScrollBar()->setValue((horizontalScrollBar()->maximum() + 1) / 2);
    verticalScrollBar()->setValue((verticalScrollBar()->maximum() + 1) / 2);
    viewport()->update();
}

// For the same file converted again: the view stays where it was, except that a smaller picture
// may clamp the scrolling. Dropping the clicked origin lets the picture's own take over, and
// clearing detailAsked_ lets the next paint ask again if this picture lacks the detail in view.
void SpritePreview::ShowPicture(std::shared_ptr<const Picture> picture) {
    picture_ = std::move(picture);
    detailAsked_ = {};
    clickedOrigin_.reset();
    message_.clear();
    UpdateScrollBars();
    viewport()->update();
}

// With the picture gone, paintEvent draws the text instead and PixelAt finds no pixel, so clicks
// do nothing until another picture is shown.
void SpritePreview::ShowMessage(const QString& message) {
    picture_.reset();
    message_ = message;
    UpdateScrollBars();
    viewport()->update();
}

// Needs a picture, as do the reduction and detail getters below; only ShownSize answers without
// one, with an empty size.
const QImage& SpritePreview::Shown() const { return ShowsSource() ? picture_->SourceImage() : picture_->SpriteImage(); }

QSize SpritePreview::ShownSize() const {
    if (picture_ == nullptr) return {};
    return ShowsSource() ? picture_->SourceSize() : picture_->SpriteSize();
}

int SpritePreview::ShownReduction() const {
    return ShowsSource() ? picture_->SourceReduction() : picture_->SpriteReduction();
}

const QImage& SpritePreview::ShownDetail() const {
    return ShowsSource() ? picture_->SourceDetail() : picture_->SpriteDetail();
}

QRect SpritePreview::ShownDetailRect() const {
    return ShowsSource() ? picture_->SourceDetailRect() : picture_->SpriteDetailRect();
}

// The part of the picture in view, in full-size image pixels. Rounding outwards keeps pixels that
// show only in part; as a QRect made from two points includes both, it may take in one pixel too
// many at the far side. The intersection trims what lies outside the picture.
QRect SpritePreview::VisiblePixels() const {
    const double scale = Scale();
    const QPoint corner = PictureCorner();
    const QSize view = ViewSize();
    const QPoint first(int(std::floor(-corner.x() / scale)), int(std::floor(-corner.y() / scale)));
    const QPoint last(int(std::ceil((view.width() - corner.x()) / scale)),
                      int(std::ceil((view.height() - corner.y()) / scale)));
    return QRect(first, last).intersected(QRect(QPoint(), ShownSize()));
}

// A reduced picture is exact only where each kept pixel covers at most one
// screen pixel; closer, the view asks for what it shows at full size, with
// a margin for panning, and draws the reduced picture until it comes.
void SpritePreview::AskForDetail() {
    // With a reduction of 4, a scale of 0.25 gives each kept pixel one screen pixel and needs no
    // detail; at 0.5 each would cover two, so the detail is asked for.
    if (picture_ == nullptr || ShownReduction() == 1 || Scale() * ShownReduction() <= 1) return;
    const QRect visible = VisiblePixels();
    // This runs on each paint that draws a picture, so the test against detailAsked_ keeps
    // repaints from repeating a request that is still under way.
    if (visible.isEmpty() || ShownDetailRect().contains(visible) || detailAsked_.contains(visible)) return;
    // Half the visible size on each side, at most 256 pixels: 400 visible columns get 200 more on
    // either side, 1000 get 256.
    const int marginX = std::min(256, visible.width() / 2);
    const int marginY = std::min(256, visible.height() / 2);
    detailAsked_ = visible.adjusted(-marginX, -marginY, marginX, marginY).intersected(QRect(QPoint(), ShownSize()));
    emit DetailWanted(detailAsked_);
}

double SpritePreview::DevicePixelRatio() const { return viewport()->devicePixelRatioF(); }

// In screen pixels: a viewport of 300 by 200 points at a ratio of 1.5 is 450 by 300.
QSize SpritePreview::ViewSize() const { return (QSizeF(viewport()->size()) * DevicePixelRatio()).toSize(); }

// Smaller pictures are enlarged by whole factors only, so that their pixels
// stay square and equal.
double SpritePreview::FitScale() const {
    const QSize shown = ShownSize();
    const QSize view = ViewSize();
    // An empty picture or view would divide by zero or give a scale of 0, by which other methods
    // divide.
    if (shown.isEmpty() || view.isEmpty()) return 1;
    const double scale = std::min(double(view.width()) / shown.width(), double(view.height()) / shown.height());
    // A picture of 150 by 100 in a view of 500 by 400 could grow 3.33 times and is drawn at 3; one
    // of 1000 by 400 is shrunk to exactly 0.5.
    return scale >= 1 ? std::floor(scale) : scale;
}

double SpritePreview::Scale() const { return zoom_ == Fit ? FitScale() : zoom_; }

QPoint SpritePreview::PictureCorner() const {
    const QSize view = ViewSize();
    const double scale = Scale();
    const QSize drawn(int(std::lround(ShownSize().width() * scale)), int(std::lround(ShownSize().height() * scale)));
    const double ratio = DevicePixelRatio();
    QPoint corner = CentredIn(view, drawn);
    // Each axis is decided alone: one that overflows the view follows its scroll bar, converted
    // from points to screen pixels, while the other keeps its centred place.
    if (drawn.width() > view.width()) corner.setX(-int(std::lround(horizontalScrollBar()->value() * ratio)));
    if (drawn.height() > view.height()) corner.setY(-int(std::lround(verticalScrollBar()->value() * ratio)));
    return corner;
}

std::optional<QPoint> SpritePreview::PixelAt(const QPoint& viewportPoint) const {
    if (picture_ == nullptr) return std::nullopt;
    const double ratio = DevicePixelRatio();
    const QPoint corner = PictureCorner();
    const double scale = Scale();
    // floor, not a plain cast: half a pixel left of the picture must become -1 and be rejected,
    // where a cast would round it to 0 and hit the first column.
    const QPoint pixel(int(std::floor((viewportPoint.x() * ratio - corner.x()) / scale)),
                       int(std::floor((viewportPoint.y() * ratio - corner.y()) / scale)));
    if (!QRect(QPoint(), ShownSize()).contains(pixel)) return std::nullopt;
    return pixel;
}

// The way back from PixelAt: a viewport point for an image pixel, used by ApplyZoom to see where a
// pixel went.
QPoint SpritePreview::PointOf(const QPoint& pixel) const {
    const double ratio = DevicePixelRatio();
    const QPoint corner = PictureCorner();
    const double scale = Scale();
    // The point nearest the pixel's centre that still lies on the pixel.
    const auto along = [&](int start, int at) {
        const double from = start + at * scale;
        const int point = int(std::floor((from + scale / 2) / ratio));
        // When a point spans more than one image pixel, rounding down can land before the pixel's
        // start. At a ratio of 2 and 1x, pixel 1 of a picture at corner 0 starts at 1, 0.75 rounds
        // down to 0, and the next point, 1, is taken.
        return point * ratio >= from ? point : int(std::ceil(from / ratio));
    };
    return {along(corner.x(), pixel.x()), along(corner.y(), pixel.y())};
}

void SpritePreview::SetZoom(int zoom) { ApplyZoom(zoom, viewport()->rect().center()); }

void SpritePreview::ZoomIn() { ApplyZoom(NextZoom(true), viewport()->rect().center()); }

void SpritePreview::ZoomOut() { ApplyZoom(NextZoom(false), viewport()->rect().center()); }

// The next level above or below the scale drawn now; Fit lies wherever the
// picture and the view put it.
int SpritePreview::NextZoom(bool in) const {
    const double scale = Scale();
    const double fit = FitScale();
    if (in) {
        // The first match is the nearest level only while Zooms lists its levels in ascending
        // order; the loop for zooming out, which keeps the last match, relies on the same.
        for (const int zoom : Zooms) {
            if (zoom != Fit && zoom > scale) return zoom;
        }
        return zoom_;
    }
    // Levels at or below the fitted scale are passed over in favour of Fit. With levels 1, 2 and
    // 4, say, and a fitted scale of 3, zooming out from 4 gives Fit, not 2.
    int next = Fit;
    for (const int zoom : Zooms) {
        if (zoom != Fit && zoom < scale && zoom > fit) next = zoom;
    }
    return next;
}

// Keeps the image pixel under `keep` (a viewport point) where it is.
void SpritePreview::ApplyZoom(int zoom, const QPoint& keep) {
    if (std::find(std::begin(Zooms), std::end(Zooms), zoom) == std::end(Zooms)) return;
    // Must be read before zoom_ changes, while the mapping still matches what is on the screen.
    const std::optional<QPoint> pixel = PixelAt(keep);
    zoom_ = zoom;
    zoomBox_.setCurrentIndex(zoomBox_.findData(zoom_));
    UpdateScrollBars();
    if (pixel) {
        // PointOf already uses the new zoom and ranges. If the pixel is now at 250 and should be
        // at 100, scrolling 150 further brings it back, as far as the range allows.
        const QPoint now = PointOf(*pixel);
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + now.x() - keep.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + now.y() - keep.y());
    }
    viewport()->update();
}

void SpritePreview::UpdateScrollBars() {
    const double ratio = DevicePixelRatio();
    const double scale = Scale();
    // In points, rounded up so that the last part of a point can be scrolled to: 1000 pixels at 1x
    // and a ratio of 1.5 take 667 points, which in a view of 400 leaves a range of 267.
    const QSize drawn(int(std::ceil(ShownSize().width() * scale / ratio)),
                      int(std::ceil(ShownSize().height() * scale / ratio)));
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, drawn.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, drawn.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

// Below the view, inside the viewport's margin and so above a horizontal
// scroll bar when there is one.
void SpritePreview::PlaceControls() {
    const int height = BarHeight(zoomBox_);
    const QRect view = viewport()->geometry();
    // bottom() is the last row inside the view, so this leaves one row free between the view and
    // the controls.
    const int top = view.bottom() + 2;
    const QSize box = zoomBox_.sizeHint();
    zoomBox_.setGeometry(view.right() - box.width(), top, box.width(), height - 2);
    const QSize button = sourceButton_.sizeHint();
    sourceButton_.setGeometry(view.left() + 1, top, button.width(), height - 2);
}

bool SpritePreview::viewportEvent(QEvent* event) {
    // The viewport can change size while the widget does not, as when a scroll bar appears, and
    // the strip below it moves along.
    if (event->type() == QEvent::Resize) {
        PlaceControls();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SpritePreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    PlaceControls();
    // The fitted scale and the page steps depend on the view's size.
    UpdateScrollBars();
}

void SpritePreview::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The box's size hint follows font and style, so the strip is measured again before the
        // controls are put in it.
        setViewportMargins(0, 0, 0, BarHeight(zoomBox_));
        PlaceControls();
    }
}

// Nothing is shifted on the screen: the corner is read from the scroll bars at the next paint.
void SpritePreview::scrollContentsBy(int, int) { viewport()->update(); }

void SpritePreview::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    if (picture_ == nullptr) {
        if (!message_.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message_);
        }
        return;
    }
    // From here on in screen pixels, so that 1x is one screen pixel per
    // image pixel also on a scaled screen.
    const double ratio = DevicePixelRatio();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    // Without smoothing, enlarged pixels stay sharp squares.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double scale = Scale();
    const QPoint corner = PictureCorner();
    const QSize size = ShownSize();
    const QRect drawn(corner, QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale))));
    const QRect visible = drawn.intersected(QRect(QPoint(), ViewSize()));
    if (visible.isEmpty()) return;
    PaintCheckerboard(painter, visible, corner);

    // Only the kept pixels that show are drawn, each as a whole square.
    const QImage& image = Shown();
    // Screen pixels per kept pixel: at a scale of 0.5 and a reduction of 4, each kept pixel covers
    // 2.
    const double keptScale = scale * ShownReduction();
    const int left = int(std::floor((visible.left() - corner.x()) / keptScale));
    const int top = int(std::floor((visible.top() - corner.y()) / keptScale));
    const int right = std::min(image.width() - 1, int(std::ceil((visible.right() + 1 - corner.x()) / keptScale)) - 1);
    const int bottom =
        std::min(image.height() - 1, int(std::ceil((visible.bottom() + 1 - corner.y()) / keptScale)) - 1);
    const QRect source(QPoint(left, top), QPoint(right, bottom));
    const QRectF target(corner.x() + left * keptScale, corner.y() + top * keptScale, source.width() * keptScale,
                        source.height() * keptScale);
    // Kept pixels can reach past the picture's edge: 251 of them at a reduction of 4 would span
    // 1004 pixels of a picture 1001 wide. The clip cuts off the excess.
    painter.setClipRect(drawn);
    painter.drawImage(target, image, source);
    // Over it the part kept at full size, where the view shows it.
    if (const QRect detail = ShownDetailRect().intersected(VisiblePixels()); !detail.isEmpty()) {
        const QRectF at(corner.x() + detail.left() * scale, corner.y() + detail.top() * scale, detail.width() * scale,
                        detail.height() * scale);
        // The detail image begins at the corner of its rectangle, so the part to draw is moved
        // from picture coordinates into the image's own.
        painter.drawImage(at, ShownDetail(), detail.translated(-ShownDetailRect().topLeft()));
    }

    if (ShowsSource() && !picture_->FrameSize().isEmpty()) {
        // The frame grid, in a colour that shows on light and dark pictures.
        painter.setPen(QPen(QColor(255, 0, 255, 160), 1));
        const QSize frame = picture_->FrameSize();
        // Starts one frame in, so the picture's outer edge gets no line. The check for an empty
        // frame size above also matters here: a step of 0 would never end the loop.
        for (int x = frame.width(); x < size.width(); x += frame.width()) {
            const int at = corner.x() + int(std::lround(x * scale));
            painter.drawLine(at, drawn.top(), at, drawn.bottom());
        }
        for (int y = frame.height(); y < size.height(); y += frame.height()) {
            const int at = corner.y() + int(std::lround(y * scale));
            painter.drawLine(drawn.left(), at, drawn.right(), at);
        }
    }

    // The hot spot: thin arms around its pixel, which stays visible.
    const QPoint origin = HotSpotShown();
    // At least one screen pixel, also where the picture is shrunk so far that the hot spot's pixel
    // would round to nothing.
    const QRect spot(corner.x() + int(std::floor(origin.x() * scale)), corner.y() + int(std::floor(origin.y() * scale)),
                     std::max(1, int(std::lround(scale))), std::max(1, int(std::lround(scale))));
    const int arm = int(std::lround(6 * ratio));
    const int gap = int(std::lround(2 * ratio));
    // The arms may stick out of the picture when the hot spot lies near its edge.
    painter.setClipping(false);
    // Black first, one pixel right and down, then white over it, so that the arms show on light
    // and dark pictures alike.
    for (const auto& [colour, offset] : {std::pair{QColor(0, 0, 0), 1}, std::pair{QColor(255, 255, 255), 0}}) {
        painter.setPen(QPen(colour, 1));
        const int cx = spot.center().x() + offset;
        const int cy = spot.center().y() + offset;
        painter.drawLine(spot.left() - gap - arm, cy, spot.left() - gap - 1, cy);
        painter.drawLine(spot.right() + gap + 1, cy, spot.right() + gap + arm, cy);
        painter.drawLine(cx, spot.top() - gap - arm, cx, spot.top() - gap - 1);
        painter.drawLine(cx, spot.bottom() + gap + 1, cx, spot.bottom() + gap + arm);
    }
    AskForDetail();
}

// The origin counts from its frame's corner, so in the source the frame's own position is added.
// In a source 256 wide with frames of 64 by 32 there are 4 columns, and frame 5 adds (64, 32). A
// click not yet converted comes before the picture's origin and frame.
QPoint SpritePreview::HotSpotShown() const {
    if (picture_ == nullptr) return {};
    QPoint origin = clickedOrigin_ ? clickedOrigin_->first : picture_->Origin();
    if (ShowsSource() && !picture_->FrameSize().isEmpty()) {
        const int64_t frame = clickedOrigin_ && clickedOrigin_->second ? *clickedOrigin_->second : picture_->Frame();
        const int64_t columns = picture_->SourceSize().width() / picture_->FrameSize().width();
        origin += QPoint(int(frame % columns) * picture_->FrameSize().width(),
                         int(frame / columns) * picture_->FrameSize().height());
    }
    return origin;
}

void SpritePreview::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (const int steps = event->angleDelta().y(); steps != 0) {
            // One level per event, however large the turn, around the pixel under the pointer.
            ApplyZoom(NextZoom(steps > 0), event->position().toPoint());
        }
        // Accepted even without a vertical turn, so that the wheel with Ctrl held does not scroll.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void SpritePreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
    // Dragging is measured from the press and this position, not from move to move, so going past
    // the end of a range and back loses nothing.
    dragScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void SpritePreview::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPoint moved = event->position().toPoint() - *pressedAt_;
    // Small tremors stay a click; once past the threshold it remains a drag, even if the pointer
    // returns to where it started.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
    horizontalScrollBar()->setValue(dragScroll_.x() - moved.x());
    verticalScrollBar()->setValue(dragScroll_.y() - moved.y());
}

void SpritePreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    const QPoint pressed = *std::exchange(pressedAt_, std::nullopt);
    if (dragging_) {
        dragging_ = false;
        viewport()->unsetCursor();
        return;
    }
    // The press decides the pixel, not the release. Without a picture there is none, so picture_
    // can be used after the next check.
    const std::optional<QPoint> pixel = PixelAt(pressed);
    if (!pixel) return;
    const QSize frame = picture_->FrameSize();
    // The crosshair moves at once; the sprite converted anew follows.
    if (ShowsSource() && !frame.isEmpty()) {
        const int64_t columns = picture_->SourceSize().width() / frame.width();
        // The reverse of HotSpotShown: with frames of 64 by 32 in a source 256 wide, pixel (70,
        // 40) becomes origin (6, 8) in frame 1 * 4 + 1 = 5.
        clickedOrigin_.emplace(QPoint(pixel->x() % frame.width(), pixel->y() % frame.height()),
                               int64_t{pixel->y() / frame.height()} * columns + pixel->x() / frame.width());
    } else {
        // No frame was chosen by this click, so HotSpotShown falls back on the picture's own
        // frame.
        clickedOrigin_.emplace(*pixel, std::nullopt);
    }
    viewport()->update();
    emit PixelClicked(clickedOrigin_->first, clickedOrigin_->second);
}

}  // namespace skarvo
