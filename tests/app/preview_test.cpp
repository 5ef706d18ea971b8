#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <utility>

#include "app/Main.h"
#include "app/checkerboard.h"
#include "app/hot_spot.h"
#include "app/preview_loader.h"
#include "base/limits.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"
#include "tests/app/window_test_support.h"

using skarvo::SpritePreview;
using skarvo::TForm1;
using skarvo::test::AwaitPreview;
using skarvo::test::ClickConvertAndWait;
using skarvo::test::Filled;
using skarvo::test::RowNamed;
using skarvo::test::SavePng;
using skarvo::test::SelectFolder;
using skarvo::test::WriteBytes;

namespace {

// A picture whose every pixel tells where it came from.
QImage Coordinates(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)));
        }
    }
    return image;
}

// A picture with every alpha from opaque to clear, in colours that the
// lossy modes cannot all keep.
QImage Ghosts(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba((x * 37) & 0xff, (y * 53) & 0xff, ((x + y) * 11) & 0xff, ((x * 4) ^ y) & 0xff));
        }
    }
    return image;
}

// What the screen shows of the preview's view: a grab of the screen where
// there is one (X), of the widget where it is drawn off screen.
QImage ShownOnScreen(SpritePreview& preview) {
    QCoreApplication::processEvents();
    QWidget& view = *preview.viewport();
    view.repaint();
    QImage image;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QPoint at = view.mapToGlobal(QPoint());
        image = view.screen()->grabWindow(0, at.x(), at.y(), view.width(), view.height()).toImage();
    } else {
        image = view.grab().toImage();
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The picture drawn at 1x over the preview's checkerboard, as the view
// should show it with its corner at `corner`.
QImage OverCheckerboard(const QImage& picture, const QSize& view, const QPoint& corner, QRgb background) {
    QImage expected(view, QImage::Format_RGB32);
    expected.fill(background);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (QRect(QPoint(), view).contains(corner + QPoint(x, y))) {
                expected.setPixel(corner + QPoint(x, y), skarvo::CheckerboardAt(x, y));
            }
        }
    }
    QPainter painter(&expected);
    painter.drawImage(corner, picture.convertToFormat(QImage::Format_ARGB32));
    return expected;
}

QImage ToQImage(const skarvo::RgbaImage& image) {
    return QImage(image.Data(), image.Width(), image.Height(), static_cast<qsizetype>(image.RowBytes()),
                  QImage::Format_RGBA8888)
        .copy();
}

// The first pixel where two pictures differ, for a message.
QString FirstDifference(const QImage& shown, const QImage& expected) {
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                return QString("(%1, %2): shown %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
            }
        }
    }
    return {};
}

// What `skarvo-sprite info` says of a sprite's origin.
QString InfoOrigin(const QString& sprite) {
    QProcess info;
    info.start(QStringLiteral(SKARVO_SPRITE_PROGRAM), {"info", sprite});
    if (!info.waitForFinished(30000)) return "(info did not finish)";
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        if (line.trimmed().startsWith("origin:")) return line.trimmed();
    }
    return "(no origin)";
}

// The files of one folder that were opened while it watched, in order.
class OpenedFiles {
public:
    explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    ~OpenedFiles() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool Watching() const { return watching_; }

    // Waits for the file to be opened, reading the events before it.
    bool AwaitOpened(const QString& name) const {
        QStringList names;
        for (pollfd wait{fd_, POLLIN, 0}; !names.contains(name);) {
            if (poll(&wait, 1, 20000) <= 0) return false;
            names << Names();
        }
        return true;
    }

    QStringList Names() const {
        QStringList names;
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (ssize_t length; (length = read(fd_, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                    names << QFile::decodeName(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
    bool watching_ = false;
};

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ShowsTheSpriteConvertWouldWrite_data();
    void ShowsTheSpriteConvertWouldWrite();
    void TheSourceShowsAtTheToggle();
    void APictureLargerThanTheViewShowsWholeAtFit();
    void ZoomsByKeysWheelAndControl();
    void AClickSetsTheHotSpot_data();
    void AClickSetsTheHotSpot();
    void OriginTextThatDoesNotParseIsMarked_data();
    void OriginTextThatDoesNotParseIsMarked();
    void AFileThatCannotBeConvertedSaysWhy();
    void ASheetPreviewsTheFrameAskedFor();
    void ASheetShowsItsGridAndTheFrameClicked();
    void KeepsABoundedCopyOfALargePicture();
    void AZoomedLargePictureShowsItsOwnPixels();
    void UnselectingAndChangingFolderLeaveThePreview();
    void SelectingManyRowsAtOnceDecodesOnlyTheLast();
    void TheWindowAnswersWhileAPictureDecodes();
    void ANewerSelectionSupersedesAnOlderDecode();
    void TheToolTipNamesTheFileAndItsSize();
    void TheLoaderDecodesWithinItsCallersLimits();
    void TheOriginMovesNoPixel_data();
    void TheOriginMovesNoPixel();
    void AClickConvertsNothingAnew();
    void ANewerRequestStopsTheOneInProgress();
    void AnOptionChangeDecodesTheFileOnce();

private:
    QTemporaryDir temp_;
    QDir folder_;
};

void PreviewTest::initTestCase() {
    QVERIFY(temp_.isValid());
    folder_ = QDir(temp_.path());
    QVERIFY(SavePng(folder_.filePath("ghosts.png"), Ghosts(64, 64)));
    QVERIFY(SavePng(folder_.filePath("wide.png"), Filled(600, 100, qRgb(0, 0, 255))));
    QVERIFY(WriteBytes(folder_.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
}

// The preview showed the source over white whatever the options: now it
// shows the sprite's own pixels, read back from its bytes, at 1x over the
// checkerboard, and follows each option as it changes.
void PreviewTest::ShowsTheSpriteConvertWouldWrite_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("mask");
    for (const char* mode : {"Mode16Button", "Mode32Button", "Mode64Button"}) {
        for (const char* mask : {"BitmaskButton", "AlphaButton", "SolidButton"}) {
            QTest::addRow("%s %s", mode, mask) << QString(mode) << QString(mask);
        }
    }
}

void PreviewTest::ShowsTheSpriteConvertWouldWrite() {
    QFETCH(QString, mode);
    QFETCH(QString, mask);
    QTemporaryDir temp;
    QVERIFY(SavePng(QDir(temp.path()).filePath("ghosts.png"), Ghosts(64, 64)));
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The hot spot's crosshair off the picture.
    form.XOEdit.setText("1000");
    form.YOEdit.setText("1000");
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    form.findChild<QRadioButton*>(mask)->setChecked(true);
    if (mask != "AlphaButton") QVERIFY(AwaitPreview(form));
    form.findChild<QRadioButton*>(mode)->setChecked(true);
    if (mode != "Mode32Button") QVERIFY(AwaitPreview(form));
    QCOMPARE(form.Img.Zoom(), 1);

    ClickConvertAndWait(form);
    QVERIFY(form.LastFailures().empty());
    const skarvo::SpriteFile sprite =
        skarvo::ReadSprite(QDir(temp.path()).filePath("ghosts.spr").toStdString(), skarvo::Limits{});
    const QImage written = ToQImage(skarvo::SpriteToImage(sprite));
    const QImage shown = ShownOnScreen(form.Img);
    const QSize view = QSize(form.Img.viewport()->size()) * form.Img.viewport()->devicePixelRatio();
    QCOMPARE(form.Img.PictureCorner(), (QPoint((view.width() - 64) / 2, (view.height() - 64) / 2)));
    const QImage expected =
        OverCheckerboard(written, view, form.Img.PictureCorner(), form.Img.palette().color(QPalette::Window).rgb());
    QVERIFY2(shown == expected, qPrintable(FirstDifference(shown, expected)));
}

// Ctrl+T and the button show the source image, its alpha over the checkerboard.
void PreviewTest::TheSourceShowsAtTheToggle() {
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.XOEdit.setText("1000");
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    form.Mode16Button.setChecked(true);
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage sprite = ShownOnScreen(form.Img);
    QTest::keyClick(&form.Img, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(form.Img.ShowsSource());
    QVERIFY(form.Img.SourceButton().isChecked());
    const QImage shown = ShownOnScreen(form.Img);
    const QSize view = QSize(form.Img.viewport()->size()) * form.Img.viewport()->devicePixelRatio();
    const QImage expected = OverCheckerboard(Ghosts(64, 64), view, form.Img.PictureCorner(),
                                             form.Img.palette().color(QPalette::Window).rgb());
    QVERIFY2(shown == expected, qPrintable(FirstDifference(shown, expected)));
    QVERIFY(shown != sprite);
    form.Img.SourceButton().click();
    QVERIFY(!form.Img.ShowsSource());
    QCOMPARE(ShownOnScreen(form.Img), sprite);
}

// A large picture showed only its central 270 pixels.
void PreviewTest::APictureLargerThanTheViewShowsWholeAtFit() {
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "wide.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.Img.Zoom(), SpritePreview::Fit);
    const QSize view = form.Img.viewport()->size() * form.Img.viewport()->devicePixelRatio();
    QVERIFY(form.Img.Scale() * 600 <= view.width());
    QCOMPARE(form.Img.PictureCorner().x(), (view.width() - int(std::lround(600 * form.Img.Scale()))) / 2);
    // Both ends show, in the picture's own colour.
    const QImage shown = ShownOnScreen(form.Img);
    const int middle = form.Img.PictureCorner().y() + 2;
    QCOMPARE(shown.pixel(form.Img.PictureCorner().x(), middle), qRgb(0, 0, 255));
    const int right = form.Img.PictureCorner().x() + int(std::lround(600 * form.Img.Scale())) - 1;
    QCOMPARE(shown.pixel(right, middle), qRgb(0, 0, 255));
    QCOMPARE(form.Img.horizontalScrollBar()->maximum(), 0);
}

void PreviewTest::ZoomsByKeysWheelAndControl() {
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "wide.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    form.Img.setFocus();
    QCOMPARE(form.Img.Zoom(), SpritePreview::Fit);
    for (const int zoom : {1, 2, 4, 8, 16, 16}) {
        QTest::keyClick(&form.Img, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(form.Img.Zoom(), zoom);
        QCOMPARE(form.Img.ZoomBox().currentData().toInt(), zoom);
    }
    // Pixels stay square and whole: at 16x a pixel is 16 x 16 screen pixels.
    QCOMPARE(form.Img.Scale(), 16.0);
    QVERIFY(form.Img.horizontalScrollBar()->maximum() > 0);
    // The scroll bar covered the zoom and Source, which sat in the widget's foot.
    QCoreApplication::processEvents();
    const QScrollBar& bar = *form.Img.horizontalScrollBar();
    QVERIFY(bar.isVisible());
    const QRect barPlace(bar.mapTo(&form.Img, QPoint()), bar.size());
    QVERIFY(!barPlace.intersects(form.Img.ZoomBox().geometry()));
    QVERIFY(!barPlace.intersects(form.Img.SourceButton().geometry()));
    QVERIFY(form.Img.rect().contains(form.Img.ZoomBox().geometry()));
    QTest::keyClick(&form.Img, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(form.Img.Zoom(), 8);
    QTest::keyClick(&form.Img, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(form.Img.Zoom(), SpritePreview::Fit);
    QCOMPARE(form.Img.horizontalScrollBar()->maximum(), 0);

    const QPoint centre = form.Img.viewport()->rect().center();
    QWheelEvent up(centre, form.Img.viewport()->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Img.viewport(), &up);
    QCOMPARE(form.Img.Zoom(), 1);
    QWheelEvent down(centre, form.Img.viewport()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Img.viewport(), &down);
    QCOMPARE(form.Img.Zoom(), SpritePreview::Fit);

    form.Img.ZoomBox().setCurrentIndex(form.Img.ZoomBox().findData(4));
    emit form.Img.ZoomBox().activated(form.Img.ZoomBox().currentIndex());
    QCOMPARE(form.Img.Zoom(), 4);
    QCOMPARE(form.Img.Scale(), 4.0);
}

// The hot spot could only be typed. A click puts the pixel under the
// pointer into the fields, at any zoom, and Convert writes it.
void PreviewTest::AClickSetsTheHotSpot_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("1x") << 1 << QPoint(5, 40);
    QTest::newRow("4x") << 4 << QPoint(33, 30);
    QTest::newRow("16x") << 16 << QPoint(31, 33);
}

void PreviewTest::AClickSetsTheHotSpot() {
    QFETCH(int, zoom);
    QFETCH(QPoint, pixel);
    QTemporaryDir temp;
    QVERIFY(SavePng(QDir(temp.path()).filePath("ghosts.png"), Ghosts(64, 64)));
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    form.Img.SetZoom(zoom);
    const QPoint at = form.Img.PointOf(pixel);
    QVERIFY(form.Img.viewport()->rect().contains(at));
    if (form.Img.PixelAt(at) != pixel && form.Img.Scale() < form.Img.devicePixelRatio()) {
        QSKIP("on a scaled screen a pixel at 1x is smaller than a point that the pointer can take");
    }
    QCOMPARE(form.Img.PixelAt(at), std::optional<QPoint>(pixel));
    QTest::mouseClick(form.Img.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(form.XOEdit.text(), QString::number(pixel.x()));
    QCOMPARE(form.YOEdit.text(), QString::number(pixel.y()));
    // The crosshair moves at once, before the sprite is converted anew
    // (which a large image takes seconds for): its white arm left of the pixel.
    QCOMPARE(form.Img.HotSpotShown(), pixel);
    const QImage now = form.Img.viewport()->grab().toImage();
    const double ratio = now.devicePixelRatio();
    const QPoint spot = form.Img.PictureCorner() + pixel * zoom;
    QCOMPARE(now.pixel(spot.x() - int(3 * ratio), spot.y() + (std::max(1, zoom) - 1) / 2), qRgb(255, 255, 255));
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Origin(), pixel);

    ClickConvertAndWait(form);
    const QString sprite = QDir(temp.path()).filePath("ghosts.spr");
    QCOMPARE(InfoOrigin(sprite), QString("origin:        x %1, y %2").arg(pixel.x()).arg(pixel.y()));

    // Ctrl+Z takes the click back.
    QTest::keyClick(&form.Img, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.XOEdit.text(), QString("0"));
    QCOMPARE(form.YOEdit.text(), QString("0"));
}

// "abc" in X silently meant the centre for both.
void PreviewTest::OriginTextThatDoesNotParseIsMarked_data() {
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("xMarked");
    QTest::addColumn<bool>("yMarked");
    QTest::newRow("both numbers") << "5"
                                  << "$10" << false << false;
    QTest::newRow("x not a number") << "abc"
                                    << "5" << true << false;
    QTest::newRow("y not a number") << "5"
                                    << "abc" << false << true;
    QTest::newRow("minus one is the centre, not a fault") << "-1"
                                                          << "-1" << false << false;
    QTest::newRow("empty") << ""
                           << "7" << true << false;
}

void PreviewTest::OriginTextThatDoesNotParseIsMarked() {
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, xMarked);
    QFETCH(bool, yMarked);
    TForm1 form;
    form.XOEdit.setText(x);
    form.YOEdit.setText(y);
    QCOMPARE(skarvo::OriginFieldMarked(form.XOEdit), xMarked);
    QCOMPARE(skarvo::OriginFieldMarked(form.YOEdit), yMarked);
    if (xMarked) QVERIFY(form.XOEdit.toolTip().contains("centre is used for both X and Y"));
    if (yMarked) QVERIFY(form.YOEdit.toolTip().contains("centre is used for Y"));
    // Typing a number again takes the mark away.
    form.XOEdit.setText("1");
    form.YOEdit.setText("2");
    QVERIFY(!skarvo::OriginFieldMarked(form.XOEdit));
    QVERIFY(!skarvo::OriginFieldMarked(form.YOEdit));
    QCOMPARE(form.XOEdit.toolTip(), QString());
}

// A file that failed left the area blank, with no word why.
void PreviewTest::AFileThatCannotBeConvertedSaysWhy() {
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "broken.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QVERIFY2(form.Img.Message().startsWith("broken.png: "), qPrintable(form.Img.Message()));
    QVERIFY(!form.Img.HasPicture());
    // Drawn in the style's text colour on its window colour.
    const QImage shown = ShownOnScreen(form.Img);
    const QRgb text = form.Img.palette().color(QPalette::WindowText).rgb();
    const QRgb background = form.Img.palette().color(QPalette::Window).rgb();
    int textPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Nearer the text colour than the background, smoothing or not.
            const int pixel = qGray(shown.pixel(x, y));
            textPixels += std::abs(pixel - qGray(text)) < std::abs(pixel - qGray(background)) ? 1 : 0;
        }
    }
    QVERIFY(textPixels > 20);
    QCOMPARE(shown.pixel(0, 0), background);

    // Settings no image converts with say so too.
    form.Files.clearSelection();
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QVERIFY(form.Img.HasPicture());
}

// A sheet's source shows its frame grid; a click there picks the frame
// that the sprite view shows.
void PreviewTest::ASheetPreviewsTheFrameAskedFor() {
    QTemporaryDir temp;
    QImage sheet(64, 32, QImage::Format_ARGB32);
    sheet.fill(qRgb(255, 0, 0));
    QPainter(&sheet).fillRect(32, 0, 32, 32, qRgb(0, 255, 0));
    QVERIFY(SavePng(QDir(temp.path()).filePath("sheet.png"), sheet));
    skarvo::PreviewLoader loader{skarvo::Limits{}};
    std::optional<skarvo::Picture> converted;
    connect(
        &loader, &skarvo::PreviewLoader::Decoded, this,
        [&converted](int, const skarvo::Picture& picture, const QString&) { converted = picture; },
        Qt::QueuedConnection);
    skarvo::ConversionSettings settings;
    settings.FrameWidth = 32;
    settings.FrameHeight = 32;
    for (const int frame : {0, 1, 7}) {
        converted.reset();
        loader.Request(1, QDir(temp.path()).filePath("sheet.png").toStdString(), settings, frame);
        QTRY_VERIFY(converted.has_value());
        QCOMPARE(converted->FrameSize(), QSize(32, 32));
        QCOMPARE(converted->SpriteSize(), QSize(32, 32));
        QCOMPARE(converted->SourceSize(), QSize(64, 32));
        QCOMPARE(converted->Frame(), std::min(frame, 1));
        QCOMPARE(QColor(converted->SpriteImage().pixel(3, 3)), QColor(frame == 0 ? Qt::red : Qt::green));
    }
}

// The window cuts a sheet as convert does: its source shows the frame grid,
// a click there picks the frame that the sprite view shows, and Convert
// writes C source of every frame.
void PreviewTest::ASheetShowsItsGridAndTheFrameClicked() {
    QTemporaryDir temp;
    QImage sheet(64, 32, QImage::Format_ARGB32);
    sheet.fill(qRgb(255, 0, 0));
    QPainter(&sheet).fillRect(32, 0, 32, 32, qRgb(0, 255, 0));
    QVERIFY(SavePng(QDir(temp.path()).filePath("sheet.png"), sheet));
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.XOEdit.setText("1000");
    form.FrameWidthEdit.setText("32");
    form.FrameHeightEdit.setText("32");
    form.CSourceButton.click();
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "sheet.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Frame(), 0);
    QCOMPARE(form.PreviewPicture->SpriteSize(), QSize(32, 32));
    QCOMPARE(QColor(ShownOnScreen(form.Img).pixel(form.Img.PictureCorner() + QPoint(3, 3))), QColor(Qt::red));

    form.Img.SetShowsSource(true);
    const QImage source = ShownOnScreen(form.Img);
    const QPoint corner = form.Img.PictureCorner();
    // The grid line between the frames, where the picture is plain colour.
    QVERIFY(source.pixel(corner + QPoint(32, 5)) != qRgb(0, 255, 0));
    QCOMPARE(source.pixel(corner + QPoint(33, 5)), qRgb(0, 255, 0));
    QCOMPARE(source.pixel(corner + QPoint(31, 5)), qRgb(255, 0, 0));

    // On a screen scaled by 2 a point covers two pixels at 1x: the click
    // lands on the pixel under the point nearest (40, 7).
    const QPoint point = form.Img.PointOf(QPoint(40, 7));
    const std::optional<QPoint> under = form.Img.PixelAt(point);
    QVERIFY(under.has_value());
    if (form.Img.devicePixelRatio() == 1) QCOMPARE(*under, QPoint(40, 7));
    QTest::mouseClick(form.Img.viewport(), Qt::LeftButton, {}, point);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Frame(), 1);
    QCOMPARE(form.XOEdit.text(), QString::number(under->x() - 32));
    QCOMPARE(form.YOEdit.text(), QString::number(under->y()));
    form.Img.SetShowsSource(false);
    QCOMPARE(QColor(ShownOnScreen(form.Img).pixel(form.Img.PictureCorner() + QPoint(3, 3))), QColor(Qt::green));

    ClickConvertAndWait(form);
    QVERIFY(form.LastFailures().empty());
    QVERIFY(QFile::exists(QDir(temp.path()).filePath("sheet.c")));
    QVERIFY(QFile::exists(QDir(temp.path()).filePath("sheet.h")));
}

// A large picture is kept reduced, every n-th pixel, never whole.
void PreviewTest::KeepsABoundedCopyOfALargePicture() {
    QTemporaryDir temp;
    QVERIFY(SavePng(QDir(temp.path()).filePath("large.png"), Coordinates(2049, 2100)));
    const skarvo::Picture picture = skarvo::Picture::Convert(QDir(temp.path()).filePath("large.png").toStdString(),
                                                             skarvo::ConversionSettings{}, 0, skarvo::Limits{});
    QCOMPARE(picture.SourceSize(), QSize(2049, 2100));
    QCOMPARE(picture.SourceReduction(), 2);
    QCOMPARE(picture.SourceImage().size(), QSize(1025, 1050));
    QCOMPARE(picture.SourceImage().pixel(7, 9), Coordinates(2049, 2100).pixel(14, 18));
    QVERIFY(int64_t{picture.SpriteImage().width()} * picture.SpriteImage().height() <= skarvo::Picture::KeptPixels);
}

// Zoomed in, a picture kept reduced showed each kept pixel as a block of
// the size of several: the part in view now comes at full size.
void PreviewTest::AZoomedLargePictureShowsItsOwnPixels() {
    QTemporaryDir temp;
    const QImage picture = Coordinates(2049, 2100);
    QVERIFY(SavePng(QDir(temp.path()).filePath("large.png"), picture));
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.XOEdit.setText("-5000");
    form.SolidButton.setChecked(true);
    form.Mode64Button.setChecked(true);
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "large.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->SpriteReduction(), 2);
    form.Img.SetZoom(1);
    // The part in view is asked for and comes.
    QVERIFY(AwaitPreview(form));
    QVERIFY(!form.PreviewPicture->SpriteDetail().isNull());
    QVERIFY(int64_t{form.PreviewPicture->SpriteDetail().width()} * form.PreviewPicture->SpriteDetail().height() <
            int64_t{1024} * 1024);
    const QImage shown = ShownOnScreen(form.Img);
    const QPoint corner = form.Img.PictureCorner();
    for (const QPoint at : {QPoint(10, 10), QPoint(11, 10), QPoint(10, 11), QPoint(101, 77)}) {
        const QPoint pixel = at - corner;
        QCOMPARE(shown.pixel(at), picture.pixel(pixel));
    }
}

void PreviewTest::UnselectingAndChangingFolderLeaveThePreview() {
    // Made before the tree reads its parent folder, so that it shows.
    QTemporaryDir other;
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage before = ShownOnScreen(form.Img);
    QSignalSpy shown(&form, &TForm1::PreviewShown);

    RowNamed(form.Files, "ghosts.png")->setSelected(false);
    QVERIFY(SelectFolder(form.DirTree, other.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(ShownOnScreen(form.Img), before);
    QCOMPARE(shown.count(), 0);
}

// Ctrl+A over five large pictures decoded each in turn for the preview,
// though only the last stays in sight.
void PreviewTest::SelectingManyRowsAtOnceDecodesOnlyTheLast() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(SavePng(folder.filePath(QString("p%1.png").arg(i)), Filled(10 + i, 10, qRgb(40 * i, 0, 0))));
    }
    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 5);
    // The last row in list order is the one that stays shown.
    const QString last = form.Files.topLevelItem(4)->text(0);
    TForm1 alone;
    QVERIFY(SelectFolder(alone.DirTree, temp.path()) != nullptr);
    RowNamed(alone.Files, last)->setSelected(true);
    QVERIFY(AwaitPreview(alone));

    {
        const OpenedFiles opened(temp.path());
        QVERIFY(opened.Watching());
        form.Files.setFocus();
        QTest::keyClick(&form.Files, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.Files.selectedItems().size(), 5);
        QVERIFY(AwaitPreview(form));
        QCOMPARE(opened.Names(), QStringList{last});
    }
    QCOMPARE(form.PreviewPicture->SourceImage(), alone.PreviewPicture->SourceImage());

    // When the last one does not load the area says so, as it would after
    // drawing every row in turn.
    form.Files.clearSelection();
    QVERIFY(WriteBytes(folder.filePath(last), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    {
        const OpenedFiles opened(temp.path());
        form.Files.selectAll();
        QVERIFY(AwaitPreview(form));
        QCOMPARE(opened.Names(), QStringList{last});
    }
    QVERIFY(form.Img.Message().startsWith(last + ": "));

    // Rows selected one by one, each shown before the next, are each drawn.
    form.Files.clearSelection();
    {
        const OpenedFiles opened(temp.path());
        for (int row : {1, 3}) {
            form.Files.topLevelItem(row)->setSelected(true);
            QVERIFY(AwaitPreview(form));
        }
        QCOMPARE(opened.Names(),
                 (QStringList{form.Files.topLevelItem(1)->text(0), form.Files.topLevelItem(3)->text(0)}));
    }
}

// Selecting a large picture blocked the window until it was decoded: now
// the selection returns at once and the picture follows.
void PreviewTest::TheWindowAnswersWhileAPictureDecodes() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("large.png"), Coordinates(1500, 1200)));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "large.png")->setSelected(true);
    QVERIFY(form.PreviewPicture->IsEmpty());
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Width(), 1500);
    QCOMPARE(form.PreviewPicture->SourceImage().pixel(615, 465), Coordinates(1500, 1200).pixel(615, 465));
}

// A selection made while an older one decodes takes its place: the older
// picture, once decoded, is never drawn.
void PreviewTest::ANewerSelectionSupersedesAnOlderDecode() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("first.png"), Coordinates(800, 600)));
    QVERIFY(SavePng(folder.filePath("second.png"), Filled(20, 10, qRgb(0, 200, 0))));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    {
        const OpenedFiles opened(temp.path());
        RowNamed(form.Files, "first.png")->setSelected(true);
        // Its decoding has begun: the file is open.
        QVERIFY(opened.AwaitOpened("first.png"));
    }
    form.Files.clearSelection();
    RowNamed(form.Files, "second.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Width(), 20);
    QCOMPARE(form.PreviewPicture->SourceImage().pixel(0, 0), qRgb(0, 200, 0));
}

// A cropped large picture left the user guessing how large it was.
void PreviewTest::TheToolTipNamesTheFileAndItsSize() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("ship.png"), Filled(48, 32, qRgb(9, 9, 9))));
    QVERIFY(SavePng(folder.filePath("huge.png"), Filled(3000, 2001, qRgb(9, 9, 9))));
    QVERIFY(WriteBytes(folder.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    const auto show = [&form](const char* name) {
        form.Files.clearSelection();
        RowNamed(form.Files, QString::fromLatin1(name))->setSelected(true);
        return AwaitPreview(form) ? form.Img.toolTip() : QString("(not shown)");
    };
    QCOMPARE(show("ship.png"), QString::fromUtf8("ship.png \u2014 48 \u00d7 32 pixels"));
    QCOMPARE(show("huge.png"), QString::fromUtf8("huge.png \u2014 3000 \u00d7 2001 pixels"));
    // A file that does not load shows why, and no picture to describe.
    QCOMPARE(show("broken.png"), QString("broken.png"));
}

// The preview decodes within the limits its window chose, not a default of
// its own: a picture the caller's limits refuse shows nothing.
void PreviewTest::TheLoaderDecodesWithinItsCallersLimits() {
    skarvo::Limits tight;
    tight.MaxPixelsPerByte = 1;  // 600 x 100 pixels in far fewer bytes
    for (const auto& [limits, shown] : {std::pair{tight, false}, std::pair{skarvo::Limits{}, true}}) {
        skarvo::PreviewLoader loader(limits);
        std::optional<bool> decoded;
        connect(
            &loader, &skarvo::PreviewLoader::Decoded, this,
            [&decoded](int, const skarvo::Picture& picture, const QString&) { decoded = !picture.IsEmpty(); },
            Qt::QueuedConnection);
        loader.Request(1, folder_.filePath("wide.png").toStdString(), skarvo::ConversionSettings{}, 0);
        QTRY_VERIFY(decoded.has_value());
        QCOMPARE(*decoded, shown);
    }
}

// The window moves the crosshair of the picture it has rather than
// converting again: that holds only while the origin changes no pixel, in
// any mode, mask or shadow, and the header's origin is the one shown.
void PreviewTest::TheOriginMovesNoPixel_data() {
    QTest::addColumn<skarvo::ColourMode>("mode");
    QTest::addColumn<skarvo::MaskType>("mask");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<int>("frameSide");
    QTest::newRow("16 bitmask") << skarvo::ColourMode::Mode16 << skarvo::MaskType::Bitmask << false << 0;
    QTest::newRow("16 alpha shadow") << skarvo::ColourMode::Mode16 << skarvo::MaskType::Alpha << true << 0;
    QTest::newRow("32 alpha") << skarvo::ColourMode::Mode32 << skarvo::MaskType::Alpha << false << 0;
    QTest::newRow("32 solid") << skarvo::ColourMode::Mode32 << skarvo::MaskType::Solid << false << 0;
    QTest::newRow("64 alpha shadow") << skarvo::ColourMode::Mode64 << skarvo::MaskType::Alpha << true << 0;
    QTest::newRow("64 bitmask") << skarvo::ColourMode::Mode64 << skarvo::MaskType::Bitmask << false << 0;
    QTest::newRow("sheet, alpha shadow") << skarvo::ColourMode::Mode32 << skarvo::MaskType::Alpha << true << 32;
}

void PreviewTest::TheOriginMovesNoPixel() {
    QFETCH(skarvo::ColourMode, mode);
    QFETCH(skarvo::MaskType, mask);
    QFETCH(bool, shadow);
    QFETCH(int, frameSide);
    const std::string path = folder_.filePath("ghosts.png").toStdString();
    skarvo::ConversionSettings first;
    first.ColourChoice = mode;
    first.MaskChoice = mask;
    first.ShadowEnabled = shadow;
    first.FrameWidth = frameSide;
    first.FrameHeight = frameSide;
    first.XOriginText = "3";
    first.YOriginText = "4";
    const skarvo::Picture converted = skarvo::Picture::Convert(path, first, 1, skarvo::Limits{});
    // Numbers, the centre, text that means the centre, and origins beyond
    // the header's 16 bits.
    for (const auto& [x, y] :
         {std::pair{"17", "$21"}, std::pair{"-1", "9"}, std::pair{"abc", "9"}, std::pair{"70000", "-40000"}}) {
        skarvo::ConversionSettings second = first;
        second.XOriginText = x;
        second.YOriginText = y;
        const skarvo::Picture moved = converted.WithOrigin(second);
        const skarvo::Picture anew = skarvo::Picture::Convert(path, second, 1, skarvo::Limits{});
        QCOMPARE(moved.Origin(), anew.Origin());
        QCOMPARE(moved.SpriteImage(), anew.SpriteImage());
        QCOMPARE(moved.Frame(), anew.Frame());
    }
}

// A click on a large picture waited for a whole conversion, though only the
// sprite's header changes: the crosshair moves on the picture shown, and the
// file is not read again until an option that changes pixels does.
void PreviewTest::AClickConvertsNothingAnew() {
    QTemporaryDir temp;
    QVERIFY(SavePng(QDir(temp.path()).filePath("ghosts.png"), Ghosts(64, 64)));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "ghosts.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage sprite = form.PreviewPicture->SpriteImage();
    {
        const OpenedFiles opened(temp.path());
        QVERIFY(opened.Watching());
        form.Img.SetZoom(4);
        QTest::mouseClick(form.Img.viewport(), Qt::LeftButton, {}, form.Img.PointOf(QPoint(10, 20)));
        QVERIFY(AwaitPreview(form));
        QCOMPARE(form.PreviewPicture->Origin(), QPoint(10, 20));
        QCOMPARE(form.Img.HotSpotShown(), QPoint(10, 20));
        form.XOEdit.setText("-1");
        QVERIFY(AwaitPreview(form));
        QCOMPARE(form.PreviewPicture->Origin(), QPoint(32, 20));
        QCOMPARE(form.PreviewPicture->SpriteImage(), sprite);
        QCOMPARE(opened.Names(), QStringList());
    }
    // An option that changes pixels converts anew, keeping the hot spot.
    form.Mode16Button.setChecked(true);
    QVERIFY(AwaitPreview(form));
    QVERIFY(form.PreviewPicture->SpriteImage() != sprite);
    QCOMPARE(form.PreviewPicture->Origin(), QPoint(32, 20));
}

// A request made while an older one converts stops it: the older picture
// never comes, rather than arriving late and holding up the newer one.
void PreviewTest::ANewerRequestStopsTheOneInProgress() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("large.png"), Ghosts(1800, 1800)));
    skarvo::PreviewLoader loader{skarvo::Limits{}};
    QList<int> decoded;
    connect(
        &loader, &skarvo::PreviewLoader::Decoded, this,
        [&decoded](int request, const skarvo::Picture&, const QString&) { decoded << request; }, Qt::QueuedConnection);
    {
        const OpenedFiles opened(temp.path());
        loader.Request(1, folder.filePath("large.png").toStdString(), skarvo::ConversionSettings{}, 0);
        QVERIFY(opened.AwaitOpened("large.png"));
    }
    loader.Request(2, folder_.filePath("ghosts.png").toStdString(), skarvo::ConversionSettings{}, 0);
    QTRY_VERIFY(decoded.contains(2));
    QCOMPARE(decoded, QList<int>{2});
}

// Decoding was most of an option change's wait: the same file, unchanged,
// is converted again from the image decoded before; a file rewritten
// meanwhile, or another one, is read anew.
void PreviewTest::AnOptionChangeDecodesTheFileOnce() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("ship.png"), Filled(30, 20, qRgb(200, 0, 0))));
    QVERIFY(SavePng(folder.filePath("other.png"), Filled(10, 10, qRgb(0, 0, 200))));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "ship.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    {
        const OpenedFiles opened(temp.path());
        form.Mode16Button.setChecked(true);
        QVERIFY(AwaitPreview(form));
        form.SolidButton.setChecked(true);
        QVERIFY(AwaitPreview(form));
        QCOMPARE(opened.Names(), QStringList());
    }
    // A larger picture in its place: its size and time on disk differ.
    QVERIFY(SavePng(folder.filePath("ship.png"), Filled(31, 20, qRgb(0, 200, 0))));
    form.Mode32Button.setChecked(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Width(), 31);
    QCOMPARE(QColor(form.PreviewPicture->SourceImage().pixel(3, 3)), QColor(0, 200, 0));

    form.Files.clearSelection();
    RowNamed(form.Files, "other.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(QColor(form.PreviewPicture->SourceImage().pixel(3, 3)), QColor(0, 0, 200));
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
