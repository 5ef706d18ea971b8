#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <utility>

#include "app/Main.h"
#include "app/preview_loader.h"
#include "base/limits.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;
using skarvo::test::AwaitPreview;
using skarvo::test::Filled;
using skarvo::test::RowNamed;
using skarvo::test::SavePng;
using skarvo::test::SelectFolder;
using skarvo::test::WriteBytes;

namespace {

constexpr QRgb White = 0xffffffff;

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

bool AllWhite(const QImage& surface) {
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y) != White) {
                return false;
            }
        }
    }
    return true;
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
    void SmallPictureSitsCentredOnWhite();
    void LargePictureShowsItsCentre();
    void HalfTransparentRedShowsPink();
    void FailedLoadLeavesWhiteAndKeepsThePicture();
    void FirstSelectionThatFailsStillTurnsWhite();
    void UnselectingAndChangingFolderLeaveThePreview();
    void SelectingManyRowsAtOnceDecodesOnlyTheLast();
    void TheWindowAnswersWhileAPictureDecodes();
    void ANewerSelectionSupersedesAnOlderDecode();
    void KeepsOnlyWhatShows_data();
    void KeepsOnlyWhatShows();
    void TheToolTipNamesTheFileAndItsSize();
    void TheLoaderDecodesWithinItsCallersLimits();

private:
    QTemporaryDir temp_;
    QDir folder_;
};

void PreviewTest::initTestCase() {
    QVERIFY(temp_.isValid());
    folder_ = QDir(temp_.path());
    QVERIFY(SavePng(folder_.filePath("wide.png"), Filled(100, 50, qRgb(0, 0, 255))));
    QVERIFY(SavePng(folder_.filePath("big.png"), Coordinates(301, 300)));
    QImage pink(2, 1, QImage::Format_ARGB32);
    pink.setPixel(0, 0, qRgba(255, 0, 0, 128));
    pink.setPixel(1, 0, qRgba(0, 0, 255, 0));
    QVERIFY(SavePng(folder_.filePath("pink.png"), pink));
    QVERIFY(WriteBytes(folder_.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    // A BMP by content that claims to be a PNG.
    QVERIFY(Filled(4, 4, qRgb(0, 0, 0)).save(folder_.filePath("fake.png"), "BMP"));
}

void PreviewTest::SmallPictureSitsCentredOnWhite() {
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "wide.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage& surface = form.Img.Surface();
    QCOMPARE(surface.size(), QSize(270, 269));
    // (270 - 100) / 2 = 85 and (269 - 50) / 2 = 109.
    QCOMPARE(surface.pixel(85, 109), qRgb(0, 0, 255));
    QCOMPARE(surface.pixel(184, 158), qRgb(0, 0, 255));
    QCOMPARE(surface.pixel(84, 109), White);
    QCOMPARE(surface.pixel(85, 108), White);
    QCOMPARE(surface.pixel(185, 158), White);
    QCOMPARE(surface.pixel(184, 159), White);
    QCOMPARE(surface.pixel(0, 0), White);
}

void PreviewTest::LargePictureShowsItsCentre() {
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "big.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage& surface = form.Img.Surface();
    // Drawn at (-15, -15), truncated toward zero: columns 15 to 284, rows 15 to 283.
    const QImage source = Coordinates(301, 300);
    QCOMPARE(surface.pixel(0, 0), source.pixel(15, 15));
    QCOMPARE(surface.pixel(269, 268), source.pixel(284, 283));
    QCOMPARE(surface.pixel(135, 7), source.pixel(150, 22));
}

void PreviewTest::HalfTransparentRedShowsPink() {
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "pink.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const QImage& surface = form.Img.Surface();
    const QRgb pink = surface.pixel(134, 134);
    QCOMPARE(qRed(pink), 255);
    QVERIFY2(qAbs(qGreen(pink) - 127) <= 1 && qAbs(qBlue(pink) - 127) <= 1, qPrintable(QString::number(pink, 16)));
    QCOMPARE(surface.pixel(135, 134), White);
}

void PreviewTest::FailedLoadLeavesWhiteAndKeepsThePicture() {
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    for (const char* bad : {"broken.png", "fake.png"}) {
        RowNamed(form.Files, "wide.png")->setSelected(true);
        QVERIFY(AwaitPreview(form));
        QVERIFY(!AllWhite(form.Img.Surface()));
        form.Files.clearSelection();
        RowNamed(form.Files, QString::fromLatin1(bad))->setSelected(true);
        QVERIFY(AwaitPreview(form));
        QVERIFY2(AllWhite(form.Img.Surface()), bad);
        QCOMPARE(form.PreviewPicture->Width(), 100);
        QCOMPARE(form.PreviewPicture->Height(), 50);
        form.Files.clearSelection();
    }
}

void PreviewTest::FirstSelectionThatFailsStillTurnsWhite() {
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    QVERIFY(!form.Img.HasSurface());
    RowNamed(form.Files, "broken.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QVERIFY(form.Img.HasSurface());
    QCOMPARE(form.Img.Surface().size(), QSize(270, 269));
    QVERIFY(AllWhite(form.Img.Surface()));
    QVERIFY(form.PreviewPicture->IsEmpty());
}

void PreviewTest::UnselectingAndChangingFolderLeaveThePreview() {
    // Made before the tree reads its parent folder, so that it shows.
    QTemporaryDir other;
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp_.path()) != nullptr);
    RowNamed(form.Files, "wide.png")->setSelected(true);
    QVERIFY(AwaitPreview(form));
    // A mark that any redraw would wipe out.
    form.Img.Surface().setPixel(0, 0, qRgb(1, 2, 3));
    const QImage before = form.Img.Surface().copy();

    RowNamed(form.Files, "wide.png")->setSelected(false);
    QCOMPARE(form.Img.Surface(), before);

    QVERIFY(SelectFolder(form.DirTree, other.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 0);
    QCOMPARE(form.Img.Surface(), before);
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
    QVERIFY(QTest::qWaitForWindowExposed(&form));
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
    QCOMPARE(form.Img.Surface(), alone.Img.Surface());

    // When the last one does not load the area is white, as it would be
    // after drawing every row in turn.
    form.Files.clearSelection();
    QVERIFY(WriteBytes(folder.filePath(last), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    {
        const OpenedFiles opened(temp.path());
        form.Files.selectAll();
        QVERIFY(AwaitPreview(form));
        QCOMPARE(opened.Names(), QStringList{last});
    }
    QVERIFY(AllWhite(form.Img.Surface()));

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
// the selection returns at once, the area white, and the picture follows.
void PreviewTest::TheWindowAnswersWhileAPictureDecodes() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("large.png"), Coordinates(1500, 1200)));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "large.png")->setSelected(true);
    QVERIFY(AllWhite(form.Img.Surface()));
    QVERIFY(form.PreviewPicture->IsEmpty());
    QVERIFY(AwaitPreview(form));
    QCOMPARE(form.PreviewPicture->Width(), 1500);
    QCOMPARE(form.Img.Surface().pixel(0, 0), Coordinates(1500, 1200).pixel(615, 465));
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
    QCOMPARE(form.Img.Surface().pixel(135, 134), qRgb(0, 200, 0));
    QCOMPARE(form.Img.Surface().pixel(0, 0), White);
}

// The preview held the whole decoded picture, twice over while it was made,
// to show 270 x 269 pixels of it.
void PreviewTest::KeepsOnlyWhatShows_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("kept");  // in the picture
    QTest::newRow("larger both ways") << QSize(2001, 1500) << QRect(865, 615, 270, 269);
    QTest::newRow("smaller both ways") << QSize(100, 50) << QRect(0, 0, 100, 50);
    QTest::newRow("wide and low") << QSize(900, 20) << QRect(315, 0, 270, 20);
    QTest::newRow("exactly the area") << QSize(270, 269) << QRect(0, 0, 270, 269);
}

void PreviewTest::KeepsOnlyWhatShows() {
    QFETCH(QSize, size);
    QFETCH(QRect, kept);
    QTemporaryDir temp;
    const QImage picture = Coordinates(size.width(), size.height());
    QVERIFY(SavePng(QDir(temp.path()).filePath("p.png"), picture));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.topLevelItem(0)->setSelected(true);
    QVERIFY(AwaitPreview(form));
    QCOMPARE(QSize(form.PreviewPicture->Width(), form.PreviewPicture->Height()), size);
    QCOMPARE(form.PreviewPicture->Kept().size(), kept.size());
    QCOMPARE(form.PreviewPicture->Kept().convertToFormat(QImage::Format_RGB32),
             picture.copy(kept).convertToFormat(QImage::Format_RGB32));
    // What shows is what drawing the whole picture centred would show.
    QImage whole(270, 269, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter(&whole).drawImage((270 - size.width()) / 2, (269 - size.height()) / 2, picture);
    QCOMPARE(form.Img.Surface(), whole);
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
    QCOMPARE(form.Img.toolTip(), QString());
    const auto show = [&form](const char* name) {
        form.Files.clearSelection();
        RowNamed(form.Files, QString::fromLatin1(name))->setSelected(true);
        return AwaitPreview(form) ? form.Img.toolTip() : QString("(not shown)");
    };
    QCOMPARE(show("ship.png"), QString::fromUtf8("ship.png \u2014 48 \u00d7 32 pixels"));
    QCOMPARE(show("huge.png"), QString::fromUtf8("huge.png \u2014 3000 \u00d7 2001 pixels"));
    // A file that does not load shows white, and no picture to describe.
    QCOMPARE(show("broken.png"), QString());
}

// The preview decodes within the limits its window chose, not a default of
// its own: a picture the caller's limits refuse shows nothing.
void PreviewTest::TheLoaderDecodesWithinItsCallersLimits() {
    skarvo::Limits tight;
    tight.MaxPixelsPerByte = 1;  // 100 x 50 pixels in far fewer bytes
    for (const auto& [limits, shown] : {std::pair{tight, false}, std::pair{skarvo::Limits{}, true}}) {
        skarvo::PreviewLoader loader(limits);
        std::optional<bool> decoded;
        connect(
            &loader, &skarvo::PreviewLoader::Decoded, this,
            [&decoded](int, const skarvo::Picture& picture) { decoded = !picture.IsEmpty(); }, Qt::QueuedConnection);
        loader.Request(1, folder_.filePath("wide.png").toStdString(), QSize(270, 269));
        QTRY_VERIFY(decoded.has_value());
        QCOMPARE(*decoded, shown);
    }
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
