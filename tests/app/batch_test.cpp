/*
 * Drives the real window through whole batches on pictures written to temporary folders, and
 * checks the files, the failure report and the state of the controls afterwards. The usual path is
 * to select a folder, set options, select rows, take the settings and press Convert inside
 * MessageBoxesOf, which closes the modal report that would otherwise block the test. The sprites
 * written are then compared byte for byte with ConvertedAlone, or with the command line program's
 * output. Tests that stop a batch midway use LargePictures to keep it busy and
 * VerifyWholeOrNothing to accept any split between converted and skipped files.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <system_error>

#include "app/Main.h"
#include "app/application_title.h"
#include "app/failure_report.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;

// Lets a QTest data column hold a function and QFETCH take it out again;
// ConvertsAsTheCommandLineDoes passes its option clicks that way.
Q_DECLARE_METATYPE(std::function<void(TForm1&)>)
using skarvo::test::AwaitPreview;
using skarvo::test::ClickConvertAndWait;
using skarvo::test::Filled;
using skarvo::test::RowNamed;
using skarvo::test::RowNames;
using skarvo::test::SavePng;
using skarvo::test::SelectFolder;
using skarvo::test::WriteBytes;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file. Two missing files
// therefore compare equal, so a comparison proves something only where one side is known to have
// content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a conversion of the file on its own writes, with the same settings.
QByteArray ConvertedAlone(const QString& source, const skarvo::ConversionSettings& settings) {
    // The copy goes to a folder of its own so that the reference conversion neither overwrites the
    // sprite under test nor adds to the folder's file count. It keeps the file's name, so that
    // anything derived from the name comes out the same. The bytes are read before the folder is
    // removed on return.
    QTemporaryDir scratch;
    const QString copy = QDir(scratch.path()).filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, copy)) {
        return {};
    }
    skarvo::ConvertFile(copy.toStdString(), settings);
    return ReadAll(QString::fromStdString(skarvo::OutputPathFor(copy.toStdString(), settings)));
}

// A copy of what a report showed, taken while it was open, since the box is closed before the test
// gets to compare anything.
struct ShownBox {
    QString Title;
    QString Text;  // the summary, a blank line, then the failures
    QString Details;
    QSize Size;
    QRect Screen;
};

// Runs the action, closing every failure report it opens; gives them in the order shown.
QList<ShownBox> MessageBoxesOf(const std::function<void()>& action,
                               const std::function<void(skarvo::FailureReport&)>& whileShown = {}) {
    // A modal box runs its own event loop inside action, so code after action cannot reach it. The
    // timer fires in that inner loop instead, finds the box, records it and closes it, upon which
    // action goes on. Only boxes open before action returns are seen, so an action that starts a
    // batch must also wait for its end.
    QList<ShownBox> shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&shown, &whileShown] {
        // Other modal widgets, a QMessageBox among them, are neither recorded nor closed here; a
        // tick with no report open does nothing.
        if (auto* box = qobject_cast<skarvo::FailureReport*>(QApplication::activeModalWidget())) {
            shown.append({box->windowTitle(), box->Summary() + "\n\n" + box->Details(), box->Details(), box->size(),
                          box->screen()->availableGeometry()});
            // Runs while the box is still open and after its texts were copied, so what the hook
            // does to the box does not alter the texts recorded.
            if (whileShown) {
                whileShown(*box);
            }
            box->close();
        }
    });
    timer.start(10);
    action();
    return shown;
}

// Pictures of 2048 x 2048, each taking long enough to convert that the
// test's next input comes while the first are still converting.
QStringList LargePictures(const QDir& folder, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QImage image = Filled(2048, 2048, qRgba(10 * i, 100, 200, 255));
        // Strewn pixels break up the runs of one colour. Every seventh row has one in each eleven
        // columns, shifted by row: row 0 starts at column 0, row 7 at (7 * 3) % 11 = 10. Their
        // alpha stays below 128, while the ground is opaque, so the mask varies too.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = (y * 3) % 11; x < image.width(); x += 11)
                image.setPixel(x, y, qRgba(x & 0xff, y & 0xff, i, x & 0x7f));
        }
        names << QString("large%1.png").arg(i);
        if (!SavePng(folder.filePath(names.back()), image)) return {};
    }
    return names;
}

// Each file either converted as alone, or not converted at all, leaving
// nothing behind.
void VerifyWholeOrNothing(const QDir& folder, const QStringList& names, const skarvo::ConversionSettings& settings,
                          const std::vector<skarvo::Failure>& notConverted) {
    // How many files got converted before a stop depends on the machine, so the test takes the
    // window's own list of failures and checks that the folder agrees with it. A failed check here
    // returns only from this function; the calling test goes on, but is recorded as failed.
    for (const QString& name : names) {
        const std::string source = folder.filePath(name).toStdString();
        const QString written = QString::fromStdString(skarvo::OutputPathFor(source, settings));
        // Matched by the full path, so the failure must spell it just as folder.filePath does.
        const bool skipped = std::ranges::any_of(notConverted, [&](const auto& f) { return f.Path == source; });
        // Exactly one must hold: the sprite is there or the file is among the failures. A sprite
        // beside a reported failure is as wrong as a missing one without a report.
        QVERIFY2(QFile::exists(written) != skipped, qPrintable(name));
        if (!skipped) QVERIFY2(ReadAll(written) == ConvertedAlone(folder.filePath(name), settings), qPrintable(name));
    }
    // Each picture counts once and each sprite once: 6 pictures with 2 skipped leave 6 * 2 - 2 =
    // 10 files. A leftover with large in its name, hidden or not, would make it more.
    QCOMPARE(folder.entryList({"*large*"}, QDir::Files | QDir::Hidden).size(),
             names.size() * 2 - static_cast<int>(notConverted.size()));
}

// Fills up with letters chosen by position, so a start of four characters goes on with e. The
// length is counted in QChars, which equals bytes only for ASCII: each letter beyond that in start
// adds to the encoded length. A start that is already too long is not cut.
QString LongName(const QString& start, int bytes, const QString& extension) {
    QString name = start;
    while (name.size() + extension.size() < bytes) {
        name += QChar(static_cast<char16_t>(u'a' + name.size() % 26));
    }
    return name + extension;
}

}  // namespace

// Each test makes its own folder and its own window, so no files or settings pass from one to the
// next. A slot ending in _data fills the table for the test of the same name, which then runs once
// per row.
class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void ConvertsTheSelectedRowsAndSkipsADamagedFile();
    void LaterRowsInListOrderWriteLast();
    void NothingSelectedConvertsNothing();
    void ConvertWaitsForASelection();
    void ClosingDuringABatchAsks();
    void ReportsEveryFailureInListOrderInOneBox();
    void AReportTooLongForTheScreenScrolls();
    void ConvertsFilesWithTheLongestNames_data();
    void ConvertsFilesWithTheLongestNames();
    void LongNamedFailuresAreReadableAndCopyable();
    void ConvertsAFileWhoseNameIsNotUtf8();
    void ABatchRunsBesideTheWindowAndHoldsItsInput();
    void EscapeStopsAfterTheFilesInProgress();
    void AClickDuringABatch_data();
    void AClickDuringABatch();
    void ConvertsAsTheCommandLineDoes_data();
    void ConvertsAsTheCommandLineDoes();
};

// Four pictures, three selected: two that convert, a damaged one between them, and left.png, which
// must stay untouched because its row is not selected.
void BatchTest::ConvertsTheSelectedRowsAndSkipsADamagedFile() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("a.png"), Filled(3, 2, qRgba(255, 0, 0, 255))));
    // Begins with the PNG signature, so the file passes for a PNG by its first bytes and fails
    // only further in. The length of 20 takes in the literal's closing null.
    QVERIFY(WriteBytes(folder.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\n not really", 20)));
    QVERIFY(SavePng(folder.filePath("SHIP.PNG"), Filled(5, 4, qRgba(0, 0, 255, 128))));
    QVERIFY(SavePng(folder.filePath("left.png"), Filled(2, 2, qRgba(0, 255, 0, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.AssemblyButton.click();
    form.SepBox.click();
    form.Mode16Button.click();
    for (const char* name : {"a.png", "broken.png", "SHIP.PNG"}) {
        RowNamed(form.Files, QString::fromLatin1(name))->setSelected(true);
    }
    // Taken before the batch, so that the reference conversions use the options the batch was
    // started with.
    const skarvo::ConversionSettings settings = form.TakeSettings();
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { ClickConvertAndWait(form); });

    for (const char* name : {"a.png", "SHIP.PNG"}) {
        const QString source = folder.filePath(QString::fromLatin1(name));
        // SepBox puts an underscore where the dot of the extension would be, and the case of the
        // name is kept: SHIP.PNG gives SHIP_asm.
        const QString written = QFileInfo(source).completeBaseName() + "_asm";
        QVERIFY2(folder.exists(written), name);
        QCOMPARE(ReadAll(folder.filePath(written)), ConvertedAlone(source, settings));
    }
    QVERIFY(!folder.exists("broken_asm"));
    QVERIFY(!folder.exists("left_asm"));
    QCOMPARE(form.LastFailures().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(form.LastFailures().front().Path), folder.filePath("broken.png"));
    // One warning, naming the damaged file once and with its reason, without its folder.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.front().Title, skarvo::ApplicationTitle());
    // The reason is read from the window rather than spelt out, so this test holds the report to
    // the window's failure list whatever the wording.
    const QString reason = QString::fromStdString(form.LastFailures().front().Reason);
    QVERIFY(!reason.isEmpty());
    // The failure's line must end right after the reason, either at a line break or at the end of
    // the text.
    QVERIFY2(boxes.front().Text.contains("\nbroken.png: " + reason + "\n") ||
                 boxes.front().Text.endsWith("\nbroken.png: " + reason),
             qPrintable(boxes.front().Text));
    // Once only: the reason must not name the file again after the line has begun with it.
    QCOMPARE(boxes.front().Text.count("broken.png"), 1);
    QVERIFY(!boxes.front().Text.contains(temp.path()));
    QVERIFY(!boxes.front().Text.contains("a.png") && !boxes.front().Text.contains("SHIP.PNG"));
    QVERIFY(boxes.front().Text.contains("1 of the 3 selected files"));
    // The window goes on: the list and its selection are as they were.
    QCOMPARE(form.Files.topLevelItemCount(), 4);
    QCOMPARE(form.Files.selectedItems().size(), 3);
}

// Two files that differ only in their extension write the same sprite file;
// the one later in list order is converted later and stays.
void BatchTest::LaterRowsInListOrderWriteLast() {
    // Needs a file system that tells upper from lower case, or the second picture would replace
    // the first and the list would have one row.
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("twin.png"), Filled(3, 3, qRgba(255, 255, 0, 255))));
    // Differs from the first in size and colour, so that the two sprites cannot be equal and the
    // last check can tell which one stayed.
    QVERIFY(SavePng(folder.filePath("twin.PNG"), Filled(7, 1, qRgba(0, 255, 255, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    // A batch without failures says nothing.
    QVERIFY(MessageBoxesOf([&form] { ClickConvertAndWait(form); }).isEmpty());
    QVERIFY(form.LastFailures().empty());

    QCOMPARE(form.Files.topLevelItemCount(), 2);
    // Which of the two comes first is read off the list, not assumed, as the rule under test is
    // about the list's order.
    const QString later = folder.filePath(form.Files.topLevelItem(1)->text(0));
    const QString earlier = folder.filePath(form.Files.topLevelItem(0)->text(0));
    const QByteArray written = ReadAll(folder.filePath("twin.spr"));
    QCOMPARE(written, ConvertedAlone(later, form.TakeSettings()));
    QVERIFY(written != ConvertedAlone(earlier, form.TakeSettings()));
}

void BatchTest::NothingSelectedConvertsNothing() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("a.png"), Filled(2, 2, qRgba(1, 2, 3, 255))));
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    // The button is disabled without a selection, and a click on a disabled button does nothing in
    // Qt; the folder must then still hold the picture alone.
    QVERIFY(MessageBoxesOf([&form] { ClickConvertAndWait(form); }).isEmpty());
    QCOMPARE(folder.entryList(QDir::Files), QStringList{"a.png"});
}

// Convert with nothing selected did nothing, silently: now it cannot be pressed.
void BatchTest::ConvertWaitsForASelection() {
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(SavePng(QDir(first.path()).filePath("a.png"), Filled(2, 2, qRgba(1, 2, 3, 255))));
    TForm1 form;
    // Walks through the changes of selection in turn: no folder yet, a folder with nothing
    // selected, all rows selected, and the selection cleared again.
    QVERIFY(!form.ConvertButton.isEnabled());
    QVERIFY(form.ConvertButton.isDefault());
    QVERIFY(SelectFolder(form.DirTree, first.path()) != nullptr);
    QVERIFY(!form.ConvertButton.isEnabled());
    form.Files.selectAll();
    QVERIFY(form.ConvertButton.isEnabled());
    form.Files.clearSelection();
    QVERIFY(!form.ConvertButton.isEnabled());
    form.Files.selectAll();
    // The second folder is empty. Going there with rows still selected takes those rows away, and
    // the button must follow although nobody cleared the selection.
    QVERIFY(SelectFolder(form.DirTree, second.path()) != nullptr);
    QVERIFY(!form.ConvertButton.isEnabled());
}

// Closing during a batch silently dropped the rest: now it asks, and No goes on.
void BatchTest::ClosingDuringABatchAsks() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QStringList names = LargePictures(folder, 6);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const skarvo::ConversionSettings settings = form.TakeSettings();
    // Closes the window and answers the question that comes up, giving its text, or an empty text
    // when no question was asked. close blocks in the question's own event loop, so the answer has
    // to come from a timer; at 0 ms it fires as soon as that loop runs. It fires once only, so
    // each call answers one question at most.
    const auto closeAnswering = [&form](QMessageBox::StandardButton answer) {
        QString asked;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&asked, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(answer)->click();
            }
        });
        timer.start(0);
        form.close();
        return asked;
    };
    // Made before the click, so that an end of the batch during the first question is counted as
    // well.
    QSignalSpy ended(&form, &TForm1::BatchEnded);
    form.ConvertButton.click();
    QVERIFY(closeAnswering(QMessageBox::No).contains("Stop the batch and close the window?"));
    QVERIFY(form.isVisible());
    // The batch may finish while the question is open. That counts as going on too, and the second
    // half of the test is then left out.
    QVERIFY(form.BatchRunning() || !ended.isEmpty());
    if (form.BatchRunning()) {
        QVERIFY(!closeAnswering(QMessageBox::Yes).isEmpty());
        // The window goes as soon as Yes is answered, while BatchEnded is still to come; form must
        // live on until then, which the wait sees to.
        QVERIFY(!form.isVisible());
        QVERIFY(ended.wait(60000));
    }
    VerifyWholeOrNothing(folder, names, settings, form.LastFailures());
}

// A damaged file, a read-only sprite and a file whose content is not what its
// name says: one box, one line each, in the list's order.
void BatchTest::ReportsEveryFailureInListOrderInOneBox() {
    // Names run against the order of creation, and the good picture is put among the bad ones, so
    // a report in any order but the list's does not match.
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(WriteBytes(folder.filePath("c_empty.bmp"), QByteArray()));
    QVERIFY(SavePng(folder.filePath("a_locked.png"), Filled(2, 2, qRgba(9, 9, 9, 255))));
    // Stands where the sprite of a_locked.png would go. Its content is known, so the test can show
    // that the failed conversion left it as it was.
    QVERIFY(WriteBytes(folder.filePath("a_locked.spr"), QByteArray("old sprite")));
    QVERIFY(QFile::setPermissions(folder.filePath("a_locked.spr"), QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(SavePng(folder.filePath("b_fine.png"), Filled(2, 2, qRgba(9, 9, 9, 255))));
    // PNG content under a JPEG name, which has to be told from the bytes rather than from the
    // extension.
    QVERIFY(SavePng(folder.filePath("d_pretend.jpg"), Filled(2, 2, qRgba(9, 9, 9, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { ClickConvertAndWait(form); });

    QVERIFY(folder.exists("b_fine.spr"));
    QCOMPARE(ReadAll(folder.filePath("a_locked.spr")), QByteArray("old sprite"));
    QCOMPARE(form.LastFailures().size(), std::size_t{3});
    QCOMPARE(boxes.size(), 1);
    const QStringList lines = boxes.front().Text.split(u'\n');
    QCOMPARE(lines.mid(0, 2), (QStringList{"3 of the 4 selected files could not be converted:", ""}));
    // Beginnings of lines only: the first message goes on with the system's own reason, which
    // differs between systems.
    const QMap<QString, QString> expected = {
        {"a_locked.png", "a_locked.png: a_locked.spr: cannot create the file: "},
        {"c_empty.bmp", "c_empty.bmp: the file is empty"},
        {"d_pretend.jpg", "d_pretend.jpg: not a JPEG file (its content is PNG)"},
    };
    // The expected order is the list's own, with the names that do not fail taken out.
    QStringList failedInListOrder = RowNames(form.Files);
    failedInListOrder.removeAll("b_fine.png");
    failedInListOrder.removeAll("a_locked.spr");
    QCOMPARE(lines.size(), 2 + failedInListOrder.size());
    for (int i = 0; i < failedInListOrder.size(); ++i) {
        // A name that is not in the map gives "?", which no line begins with, so an unexpected
        // failure is caught rather than matched by an empty beginning.
        QVERIFY2(lines[2 + i].startsWith(expected.value(failedInListOrder[i], "?")), qPrintable(lines[2 + i]));
    }
    QVERIFY(!boxes.front().Text.contains(temp.path()));
}

// Beyond 20 failures the rest went behind Show Details; now they all are in
// the one text, which scrolls, and the box still fits on the screen.
void BatchTest::AReportTooLongForTheScreenScrolls() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    for (int i = 0; i < 25; ++i) {
        // The number is padded to two digits, bad00.png to bad24.png, and one byte is enough to be
        // refused as a PNG.
        QVERIFY(WriteBytes(folder.filePath(QString("bad%1.png").arg(i, 2, 10, QChar('0'))), QByteArray("x")));
    }
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    int scrollRange = 0;
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { ClickConvertAndWait(form); },
                                                 [&scrollRange](skarvo::FailureReport& box) {
                                                     // The document is sized before the scroll bar is
                                                     // asked, as the bar's range follows from the
                                                     // document's height.
                                                     box.findChild<QTextEdit*>()->document()->adjustSize();
                                                     scrollRange =
                                                         box.findChild<QTextEdit*>()->verticalScrollBar()->maximum();
                                                 });

    QCOMPARE(boxes.size(), 1);
    const QStringList rows = RowNames(form.Files);
    QCOMPARE(rows.size(), 25);
    const QStringList lines = boxes.front().Text.split(u'\n');
    // The summary, the blank line, and then one line for each of the 25 failures.
    QCOMPARE(lines.size(), 2 + 25);
    QCOMPARE(lines[0], QString("25 of the 25 selected files could not be converted:"));
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(lines[2 + i], rows[i] + ": not a PNG file");
    }
    // A range above 0 means that part of the text lies outside the view and can be scrolled to.
    QVERIFY(scrollRange > 0);
    QVERIFY(boxes.front().Size.width() <= boxes.front().Screen.width());
    QVERIFY(boxes.front().Size.height() <= boxes.front().Screen.height());
}

void BatchTest::ConvertsFilesWithTheLongestNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("underscore");
    QTest::addColumn<bool>("assembly");
    // 255 bytes is the longest name the usual file systems take.
    QTest::newRow("255 bytes, .png") << LongName("ship", 255, ".png") << false << false;
    // The underscore form swaps .png for _spr, four bytes for four, so the sprite's name is 250
    // bytes as well.
    QTest::newRow("250 bytes, _spr") << LongName("ship", 250, ".png") << true << false;
    QTest::newRow("255 bytes, .jpeg, asm") << LongName("ship", 255, ".jpeg") << false << true;
    // The three letters take two bytes each in UTF-8, so 247 characters make the 250 bytes of the
    // row's title.
    QTest::newRow("250 bytes in UTF-8") << LongName(QStringLiteral("skib_\u00e6\u00f8\u00e5"), 247, ".png") << false
                                        << false;
}

// A name near the longest the file system takes failed with "File name too
// long": the temporary file beside the sprite was named after it.
void BatchTest::ConvertsFilesWithTheLongestNames() {
    QFETCH(QString, name);
    QFETCH(bool, underscore);
    QFETCH(bool, assembly);
    // Measures the name in the bytes the file system gets. With the check against 255 below, it
    // makes sure that a row tests what its title says, and that a failure to save is not down to
    // the name.
    QVERIFY(QFile::encodeName(name).size() >= 250);
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QString source = folder.filePath(name);
    QVERIFY(QFile::encodeName(name).size() <= 255);
    QVERIFY(name.endsWith(".jpeg") ? Filled(3, 2, qRgb(200, 10, 10)).save(source, "JPEG")
                                   : SavePng(source, Filled(3, 2, qRgba(200, 10, 10, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    if (underscore) {
        form.SepBox.click();
    }
    if (assembly) {
        form.AssemblyButton.click();
    }
    RowNamed(form.Files, name)->setSelected(true);
    QVERIFY(MessageBoxesOf([&form] { ClickConvertAndWait(form); }).isEmpty());
    QVERIFY(form.LastFailures().empty());
    const QString written = QString::fromStdString(skarvo::OutputPathFor(source.toStdString(), form.TakeSettings()));
    QCOMPARE(ReadAll(written), ConvertedAlone(source, form.TakeSettings()));
    // The picture and its sprite. Hidden files are counted so that a temporary file left behind
    // would show.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Three failures with long names gave a box of 800 x 212 that broke words,
// hid the third failure, did not scroll and could not be copied from.
void BatchTest::LongNamedFailuresAreReadableAndCopyable() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    // One failure of each kind, damaged, empty and wrongly named, each with a name long enough to
    // need wrapping in the box.
    const QStringList names = {LongName("broken_one_", 240, ".png"), LongName("empty_two_", 240, ".bmp"),
                               LongName("pretend_three_", 240, ".jpg")};
    QVERIFY(WriteBytes(folder.filePath(names[0]), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    QVERIFY(WriteBytes(folder.filePath(names[1]), QByteArray()));
    QVERIFY(SavePng(folder.filePath(names[2]), Filled(2, 2, qRgb(1, 2, 3))));
    QVERIFY(SavePng(folder.filePath("fine.png"), Filled(2, 2, qRgb(1, 2, 3))));

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    QString copied;
    // This and readOnly start at values that the checks below refuse, so the test cannot pass if
    // the report never opened.
    QTextOption::WrapMode wrapping = QTextOption::NoWrap;
    bool readOnly = false;
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { ClickConvertAndWait(form); },
                                                 [&](skarvo::FailureReport& box) {
                                                     auto* text = box.findChild<QTextEdit*>();
                                                     wrapping = text->wordWrapMode();
                                                     readOnly = text->isReadOnly();
                                                     // Selects and copies with the keys a user would
                                                     // press, so the text must take the focus and handle
                                                     // them itself. The clipboard is read while the box
                                                     // is still open.
                                                     text->setFocus();
                                                     QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
                                                     QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
                                                     copied = QApplication::clipboard()->text();
                                                 });

    QCOMPARE(boxes.size(), 1);
    const ShownBox& box = boxes.front();
    QCOMPARE(box.Text.section(u'\n', 0, 0), QString("3 of the 4 selected files could not be converted:"));
    // Each failure whole, with its own reason, in list order.
    QStringList failedInListOrder = RowNames(form.Files);
    failedInListOrder.removeAll("fine.png");
    QStringList expected;
    // Builds each line from the window's own failures, with the folder dropped from the path, and
    // then holds the report to them line by line.
    for (const skarvo::Failure& failure : form.LastFailures()) {
        expected << QFileInfo(QString::fromStdString(failure.Path)).fileName() + ": " +
                        QString::fromStdString(failure.Reason);
    }
    QCOMPARE(box.Details.split(u'\n'), expected);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(expected[i].startsWith(failedInListOrder[i] + ": "), qPrintable(expected[i]));
    }
    QVERIFY2(box.Details.contains(names[0] + ": damaged chunk header"), qPrintable(box.Details));
    QVERIFY(box.Details.contains(names[1] + ": the file is empty"));
    QVERIFY(box.Details.contains(names[2] + ": not a JPEG file (its content is PNG)"));
    // Wraps at spaces, and is read-only text that can be selected and copied.
    QCOMPARE(wrapping, QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(readOnly);
    // The scrolling text holds the failures alone: selecting all of it gives Details, without the
    // summary.
    QCOMPARE(copied, box.Details);
    QVERIFY(box.Size.width() <= box.Screen.width() && box.Size.height() <= box.Screen.height());
}

// The path was formed from the row's caption, in which a byte that is not
// UTF-8 had become a replacement character: no such file.
void BatchTest::ConvertsAFileWhoseNameIsNotUtf8() {
    QTemporaryDir temp;
    // Kept as bytes, since a QString cannot carry the name used here through to the file system
    // unchanged.
    const std::string folder = QFile::encodeName(temp.path()).toStdString() + "/";
    // In UTF-8 the byte E6 opens a sequence of three, and the r after it cannot continue one, so
    // the name is not valid.
    const std::string latin1 = "sk\xe6rm";
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct RemovedAtEnd {
        // Declared after temp and so destroyed before it, also when a check ends the test early.
        // The form comes later still and is gone by then. The error_code overload keeps a failure
        // to remove from throwing out of the destructor.
        std::string Folder;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(Folder, ignored);
        }
    } const removedAtEnd{folder};
    QVERIFY(SavePng(temp.path() + "/made.png", Filled(3, 2, qRgba(1, 200, 3, 255))));
    // The picture is saved under a plain name first and renamed through the C library, which takes
    // the bytes as they are.
    QCOMPARE(std::rename((folder + "made.png").c_str(), (folder + latin1 + ".png").c_str()), 0);

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 1);
    // Picked by its position, as the caption does not hold the true name to look for.
    form.Files.topLevelItem(0)->setSelected(true);
    QVERIFY(AwaitPreview(form));
    // The picture is 3 wide, so the preview too found the file by its bytes.
    QCOMPARE(form.PreviewPicture->Width(), 3);
    QVERIFY(MessageBoxesOf([&form] { ClickConvertAndWait(form); }).isEmpty());
    QVERIFY(form.LastFailures().empty());
    QVERIFY(std::filesystem::is_regular_file(folder + latin1 + ".spr"));
}

// The window goes on while a batch converts: Convert turns into Cancel with
// the progress, the pointer is busy, and the options and the folder hold
// still, so that clicks and keys on them are dropped rather than acted on
// after the batch. The list and the preview stay in use: the list was locked,
// so no other file could be looked at meanwhile.
void BatchTest::ABatchRunsBesideTheWindowAndHoldsItsInput() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    // The three large pictures make the batch; other.png is there to be looked at while it runs.
    const QStringList names = LargePictures(folder, 3);
    QVERIFY(SavePng(folder.filePath("other.png"), Filled(2, 2, qRgb(1, 2, 3))));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    for (const QString& name : names) RowNamed(form.Files, name)->setSelected(true);
    QVERIFY(AwaitPreview(form));
    const skarvo::ConversionSettings settings = form.TakeSettings();
    QSignalSpy ended(&form, &TForm1::BatchEnded);

    form.ConvertButton.click();
    QVERIFY(form.BatchRunning());
    // Read straight after the click, before the event loop runs again, so no file has been counted
    // yet.
    QCOMPARE(form.ConvertButton.text(), QString("Cancel 0/3"));
    QVERIFY(form.ConvertButton.isEnabled());
    QCOMPARE(form.cursor().shape(), Qt::BusyCursor);
    QVERIFY(form.StatusBar.Progress().isVisible());
    QCOMPARE(form.StatusBar.Progress().text(), QString("0 of 3"));
    // The element type is spelt out because the pointers are of different widget classes and would
    // not deduce to a common one.
    for (QWidget* held : std::initializer_list<QWidget*>{
             &form.DirTree, &form.Mode16Button, &form.SolidButton, &form.AssemblyButton, &form.SepBox, &form.RLECheck,
             &form.ShadowCheck, &form.NameEdit, &form.XOEdit, &form.PathBar.Box}) {
        QVERIFY2(!held->isEnabled(), qPrintable(held->objectName()));
    }
    // This input goes to disabled widgets while the batch runs. Whether it was dropped or only
    // held back is checked after the end, where the mode, the RLE option and the empty name must
    // be unchanged.
    QTest::mouseClick(&form.Mode16Button, Qt::LeftButton);
    QTest::mouseClick(&form.RLECheck, Qt::LeftButton);
    QTest::keyClicks(&form.NameEdit, "typed");
    QTreeWidgetItem* other = RowNamed(form.Files, "other.png");
    // Mouse events for an item view go to its viewport, and the row's rectangle is in viewport
    // coordinates. A plain click replaces the selection, which leaves one row selected instead of
    // three.
    QTest::mouseClick(form.Files.viewport(), Qt::LeftButton, {},
                      form.Files.visualRect(form.Files.indexFromItem(other, 0)).center());
    QVERIFY(other->isSelected());
    QCOMPARE(form.Files.selectedItems().size(), 1);
    QVERIFY(AwaitPreview(form));
    // A click on the preview would set the hot spot, but the options are locked.
    QVERIFY(form.Img.PixelAt(form.Img.viewport()->rect().center()).has_value());
    QTest::mouseClick(form.Img.viewport(), Qt::LeftButton, {}, form.Img.viewport()->rect().center());
    QTest::keyClick(&form.Img, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.XOEdit.text(), QString("0"));
    QVERIFY(ended.wait(60000));

    QVERIFY(!form.BatchRunning());
    QVERIFY(form.LastFailures().empty());
    QCOMPARE(form.ConvertButton.text(), QString("&Convert"));
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(form.Mode16Button.isEnabled() && form.NameEdit.isEnabled() && form.DirTree.isEnabled());
    QVERIFY(form.Mode32Button.isChecked() && form.RLECheck.isChecked() && form.NameEdit.text().isEmpty());
    // The batch converted the files it was given, not the one selected since.
    QCOMPARE(form.XOEdit.text(), QString("0"));
    // No failures are expected, so each large picture must have its sprite; other.png does not
    // match the count's pattern.
    VerifyWholeOrNothing(folder, names, settings, {});
    QVERIFY(!folder.exists("other.spr"));
    QVERIFY(!form.StatusBar.Progress().isVisible());
    // The time varies from run to run, so only its form is checked, with one decimal, such as 0.4
    // s.
    QVERIFY2(form.StatusBar.Line().contains(QRegularExpression("^3 sprites written in [0-9]+\\.[0-9] s")),
             qPrintable(form.StatusBar.Line()));
    QVERIFY(form.StatusBar.Line().contains("Open the folder"));
}

// Escape stops a batch after the files in progress, which finish whole. A
// cancel was a warning box listing every file "cancelled before it was
// converted": now one line says how many, and the files show on request.
void BatchTest::EscapeStopsAfterTheFilesInProgress() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QStringList names = LargePictures(folder, 6);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const skarvo::ConversionSettings settings = form.TakeSettings();
    QString buttonText;
    // The whole batch, its end included, runs inside MessageBoxesOf, so that the empty list
    // afterwards proves that no report came up by itself. The check in here returns only from the
    // lambda.
    const QList<ShownBox> boxes = MessageBoxesOf([&form, &buttonText] {
        QSignalSpy ended(&form, &TForm1::BatchEnded);
        form.ConvertButton.click();
        // Sent before the event loop runs again, so the stop comes with no file counted as ended
        // and the button reads 0/6.
        QTest::keyClick(&form, Qt::Key_Escape);
        buttonText = form.ConvertButton.text();
        QVERIFY(ended.wait(60000));
    });

    QCOMPARE(buttonText, QString("Stopping 0/6"));
    const std::vector<skarvo::Failure>& skipped = form.LastFailures();
    // At least one file must have been left out, or nothing was stopped; how many is up to the
    // machine, and the texts below are built from the actual number.
    QVERIFY(!skipped.empty());
    VerifyWholeOrNothing(folder, names, settings, skipped);
    QVERIFY(boxes.isEmpty());
    const int notConverted = static_cast<int>(skipped.size());
    // With 4 files skipped this reads "Cancelled: 2 converted, 4 not converted".
    QVERIFY2(form.StatusBar.Line().startsWith(
                 QString("Cancelled: %1 converted, %2 not converted").arg(6 - notConverted).arg(notConverted)),
             qPrintable(form.StatusBar.Line()));

    // Emits the status bar's signal directly, in place of a user asking for the files there, and
    // expects the report that was not shown at the end of the batch.
    const QList<ShownBox> asked = MessageBoxesOf([&form] { emit form.StatusBar.NotConvertedFilesAsked(); });
    QCOMPARE(asked.size(), 1);
    QStringList lines = asked.front().Text.split(u'\n');
    // Takes the heading and then the blank line off the front, which leaves only the lines of the
    // files.
    QCOMPARE(lines.takeFirst(),
             QString("The batch was cancelled: %1 of the 6 selected files were not converted:").arg(notConverted));
    QCOMPARE(lines.takeFirst(), QString());
    QCOMPARE(lines.size(), notConverted);
    for (const QString& line : lines) {
        QVERIFY2(line.endsWith(": cancelled before it was converted"), qPrintable(line));
    }
}

void BatchTest::AClickDuringABatch_data() {
    QTest::addColumn<int>("doubleClickInterval");
    QTest::addColumn<bool>("cancels");
    // The second click of a double click neither cancels nor starts a second batch.
    QTest::newRow("double click") << 60000 << false;
    // With an interval of 0 even a click that follows at once counts as a separate one.
    QTest::newRow("a later click cancels") << 0 << true;
}

void BatchTest::AClickDuringABatch() {
    QFETCH(int, doubleClickInterval);
    QFETCH(bool, cancels);
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QStringList names = LargePictures(folder, 5);
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const skarvo::ConversionSettings settings = form.TakeSettings();
    // The interval belongs to the whole application, so the old value is kept and put back for the
    // tests that follow. A wait that fails inside the lambda leaves only the lambda, so the value
    // is restored then too.
    const int usual = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(doubleClickInterval);
    QSignalSpy ended(&form, &TForm1::BatchEnded);
    MessageBoxesOf([&form, &ended] {
        form.ConvertButton.click();
        form.ConvertButton.click();
        QVERIFY(ended.wait(60000));
    });
    QApplication::setDoubleClickInterval(usual);

    QVERIFY(!form.BatchRunning());
    // One end means one batch: a second click that started another would give a second signal.
    QCOMPARE(ended.size(), 1);
    // A cancelled batch lists the files it skipped as failures, so the list is empty exactly when
    // the second click was ignored.
    QCOMPARE(!form.LastFailures().empty(), cancels);
    VerifyWholeOrNothing(folder, names, settings, form.LastFailures());
    // Gives a second batch that was only queued the chance to start before the last check.
    QCoreApplication::processEvents();
    QVERIFY(!form.BatchRunning());
}

void BatchTest::ConvertsAsTheCommandLineDoes_data() {
    // Each row says the same settings twice, as clicks in the window and as options of the
    // program; a new option needs both to be compared.
    QTest::addColumn<std::function<void(TForm1&)>>("choose");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("defaults") << std::function<void(TForm1&)>([](TForm1&) {}) << QStringList{};
    QTest::newRow("asm, mode 16, bitmask, _, name, origin") << std::function<void(TForm1&)>([](TForm1& form) {
        form.AssemblyButton.click();
        form.Mode16Button.click();
        form.BitmaskButton.click();
        form.SepBox.click();
        form.NameEdit.setText("hero");
        form.XOEdit.setText("-1");
        form.YOEdit.setText("7");
    }) << QStringList{"--format", "asm",  "--mode",     "16", "--mask",     "bitmask", "--underscore",
                      "--name",   "hero", "--x-origin", "-1", "--y-origin", "7"};
    QTest::newRow("mode 64, solid, no RLE") << std::function<void(TForm1&)>([](TForm1& form) {
        form.Mode64Button.click();
        form.SolidButton.click();
        // The box is checked at the start, so one click switches RLE off, which is --no-rle on the
        // command line.
        form.RLECheck.click();
    }) << QStringList{"--mode", "64", "--mask", "solid", "--no-rle"};
    QTest::newRow("shadow") << std::function<void(TForm1&)>([](TForm1& form) { form.ShadowCheck.click(); })
                            << QStringList{"--shadow"};
}

// The window's batch, several files at once, writes what skarvo-sprite
// convert writes with the same options, byte for byte.
void BatchTest::ConvertsAsTheCommandLineDoes() {
    QFETCH(std::function<void(TForm1&)>, choose);
    QFETCH(QStringList, options);
    QTemporaryDir byWindow;
    QTemporaryDir byCommand;
    // Each channel changes from pixel to pixel, alpha too, so a difference in the handling of
    // colour or mask shows in the bytes.
    QImage picture(700, 520, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x & 0xff, y & 0xff, (x ^ y) & 0xff, (x + y) & 0xff));
    }
    const QStringList names = {"picture.png", "photo.jpg", "small.bmp", "tiny.png"};
    // Both folders get the same pictures under the same names, so that file names cannot make the
    // sprites differ. The base names are all different, so no sprite replaces another.
    for (const QTemporaryDir* dir : {&byWindow, &byCommand}) {
        const QDir folder(dir->path());
        QVERIFY(SavePng(folder.filePath(names[0]), picture));
        QVERIFY(picture.convertToFormat(QImage::Format_RGB32).save(folder.filePath(names[1]), "JPEG", 80));
        QVERIFY(
            picture.copy(0, 0, 61, 33).convertToFormat(QImage::Format_RGB32).save(folder.filePath(names[2]), "BMP"));
        QVERIFY(SavePng(folder.filePath(names[3]), Filled(3, 2, qRgba(200, 10, 10, 90))));
    }

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, byWindow.path()) != nullptr);
    choose(form);
    form.Files.selectAll();
    QVERIFY(MessageBoxesOf([&form] { ClickConvertAndWait(form); }).isEmpty());
    QVERIFY(form.LastFailures().empty());

    QProcess command;
    // The names are given to the program without a folder, so it has to run in the one that holds
    // its pictures.
    command.setWorkingDirectory(byCommand.path());
    command.start(QStringLiteral(SKARVO_SPRITE_PROGRAM), QStringList{"convert"} + options + names);
    QVERIFY(command.waitForFinished(60000));
    // The program's error output becomes the message of a failed check.
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());

    const QStringList written = QDir(byCommand.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(byWindow.path()).entryList(QDir::Files, QDir::Name), written);
    // Four pictures and four sprites. Without this, two folders in which nothing was converted
    // would compare equal.
    QCOMPARE(written.size(), 2 * names.size());
    for (const QString& name : written) {
        // The pictures are compared along with the sprites, which also shows that both sides
        // started from the same input and left it alone.
        QVERIFY2(ReadAll(QDir(byWindow.path()).filePath(name)) == ReadAll(QDir(byCommand.path()).filePath(name)),
                 qPrintable(name));
    }
}

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
