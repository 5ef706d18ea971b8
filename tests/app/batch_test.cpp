#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/Main.h"
#include "app/application_title.h"
#include "app/failure_report.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;
using skarvo::test::Filled;
using skarvo::test::RowNamed;
using skarvo::test::RowNames;
using skarvo::test::SavePng;
using skarvo::test::SelectFolder;
using skarvo::test::WriteBytes;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a conversion of the file on its own writes, with the same settings.
QByteArray ConvertedAlone(const QString& source, const skarvo::ConversionSettings& settings) {
    QTemporaryDir scratch;
    const QString copy = QDir(scratch.path()).filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, copy)) {
        return {};
    }
    skarvo::ConvertFile(copy.toStdString(), settings);
    return ReadAll(QString::fromStdString(skarvo::OutputPathFor(copy.toStdString(), settings)));
}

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
    QList<ShownBox> shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&shown, &whileShown] {
        if (auto* box = qobject_cast<skarvo::FailureReport*>(QApplication::activeModalWidget())) {
            shown.append({box->windowTitle(), box->Summary() + "\n\n" + box->Details(), box->Details(), box->size(),
                          box->screen()->availableGeometry()});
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

QString LongName(const QString& start, int bytes, const QString& extension) {
    QString name = start;
    while (name.size() + extension.size() < bytes) {
        name += QChar(static_cast<char16_t>(u'a' + name.size() % 26));
    }
    return name + extension;
}

}  // namespace

class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void ConvertsTheSelectedRowsAndSkipsADamagedFile();
    void LaterRowsInListOrderWriteLast();
    void NothingSelectedConvertsNothing();
    void ReportsEveryFailureInListOrderInOneBox();
    void AReportTooLongForTheScreenScrolls();
    void ConvertsFilesWithTheLongestNames_data();
    void ConvertsFilesWithTheLongestNames();
    void LongNamedFailuresAreReadableAndCopyable();
    void ConvertsAFileWhoseNameIsNotUtf8();
};

void BatchTest::ConvertsTheSelectedRowsAndSkipsADamagedFile() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("a.png"), Filled(3, 2, qRgba(255, 0, 0, 255))));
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
    const skarvo::ConversionSettings settings = form.TakeSettings();
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { form.ConvertButton.click(); });

    for (const char* name : {"a.png", "SHIP.PNG"}) {
        const QString source = folder.filePath(QString::fromLatin1(name));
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
    const QString reason = QString::fromStdString(form.LastFailures().front().Reason);
    QVERIFY(!reason.isEmpty());
    QVERIFY2(boxes.front().Text.contains("\nbroken.png: " + reason + "\n") ||
                 boxes.front().Text.endsWith("\nbroken.png: " + reason),
             qPrintable(boxes.front().Text));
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
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(SavePng(folder.filePath("twin.png"), Filled(3, 3, qRgba(255, 255, 0, 255))));
    QVERIFY(SavePng(folder.filePath("twin.PNG"), Filled(7, 1, qRgba(0, 255, 255, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    // A batch without failures says nothing.
    QVERIFY(MessageBoxesOf([&form] { form.ConvertButton.click(); }).isEmpty());
    QVERIFY(form.LastFailures().empty());

    QCOMPARE(form.Files.topLevelItemCount(), 2);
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
    QVERIFY(MessageBoxesOf([&form] { form.ConvertButton.click(); }).isEmpty());
    QCOMPARE(folder.entryList(QDir::Files), QStringList{"a.png"});
}

// A damaged file, a read-only sprite and a file whose content is not what its
// name says: one box, one line each, in the list's order.
void BatchTest::ReportsEveryFailureInListOrderInOneBox() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(WriteBytes(folder.filePath("c_empty.bmp"), QByteArray()));
    QVERIFY(SavePng(folder.filePath("a_locked.png"), Filled(2, 2, qRgba(9, 9, 9, 255))));
    QVERIFY(WriteBytes(folder.filePath("a_locked.spr"), QByteArray("old sprite")));
    QVERIFY(QFile::setPermissions(folder.filePath("a_locked.spr"), QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(SavePng(folder.filePath("b_fine.png"), Filled(2, 2, qRgba(9, 9, 9, 255))));
    QVERIFY(SavePng(folder.filePath("d_pretend.jpg"), Filled(2, 2, qRgba(9, 9, 9, 255))));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { form.ConvertButton.click(); });

    QVERIFY(folder.exists("b_fine.spr"));
    QCOMPARE(ReadAll(folder.filePath("a_locked.spr")), QByteArray("old sprite"));
    QCOMPARE(form.LastFailures().size(), std::size_t{3});
    QCOMPARE(boxes.size(), 1);
    const QStringList lines = boxes.front().Text.split(u'\n');
    QCOMPARE(lines.mid(0, 2), (QStringList{"3 of the 4 selected files could not be converted:", ""}));
    const QMap<QString, QString> expected = {
        {"a_locked.png", "a_locked.png: a_locked.spr: cannot create the file: "},
        {"c_empty.bmp", "c_empty.bmp: the file is empty"},
        {"d_pretend.jpg", "d_pretend.jpg: not a JPEG file (its content is PNG)"},
    };
    QStringList failedInListOrder = RowNames(form.Files);
    failedInListOrder.removeAll("b_fine.png");
    failedInListOrder.removeAll("a_locked.spr");
    QCOMPARE(lines.size(), 2 + failedInListOrder.size());
    for (int i = 0; i < failedInListOrder.size(); ++i) {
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
        QVERIFY(WriteBytes(folder.filePath(QString("bad%1.png").arg(i, 2, 10, QChar('0'))), QByteArray("x")));
    }
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    int scrollRange = 0;
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { form.ConvertButton.click(); },
                                                 [&scrollRange](skarvo::FailureReport& box) {
                                                     box.findChild<QTextEdit*>()->document()->adjustSize();
                                                     scrollRange =
                                                         box.findChild<QTextEdit*>()->verticalScrollBar()->maximum();
                                                 });

    QCOMPARE(boxes.size(), 1);
    const QStringList rows = RowNames(form.Files);
    QCOMPARE(rows.size(), 25);
    const QStringList lines = boxes.front().Text.split(u'\n');
    QCOMPARE(lines.size(), 2 + 25);
    QCOMPARE(lines[0], QString("25 of the 25 selected files could not be converted:"));
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(lines[2 + i], rows[i] + ": not a PNG file");
    }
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
    QTest::newRow("250 bytes, _spr") << LongName("ship", 250, ".png") << true << false;
    QTest::newRow("255 bytes, .jpeg, asm") << LongName("ship", 255, ".jpeg") << false << true;
    QTest::newRow("250 bytes in UTF-8") << LongName(QStringLiteral("skib_\u00e6\u00f8\u00e5"), 247, ".png") << false
                                        << false;
}

// A name near the longest the file system takes failed with "File name too
// long": the temporary file beside the sprite was named after it.
void BatchTest::ConvertsFilesWithTheLongestNames() {
    QFETCH(QString, name);
    QFETCH(bool, underscore);
    QFETCH(bool, assembly);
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
    QVERIFY(MessageBoxesOf([&form] { form.ConvertButton.click(); }).isEmpty());
    QVERIFY(form.LastFailures().empty());
    const QString written = QString::fromStdString(skarvo::OutputPathFor(source.toStdString(), form.TakeSettings()));
    QCOMPARE(ReadAll(written), ConvertedAlone(source, form.TakeSettings()));
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Three failures with long names gave a box of 800 x 212 that broke words,
// hid the third failure, did not scroll and could not be copied from.
void BatchTest::LongNamedFailuresAreReadableAndCopyable() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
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
    QTextOption::WrapMode wrapping = QTextOption::NoWrap;
    bool readOnly = false;
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { form.ConvertButton.click(); },
                                                 [&](skarvo::FailureReport& box) {
                                                     auto* text = box.findChild<QTextEdit*>();
                                                     wrapping = text->wordWrapMode();
                                                     readOnly = text->isReadOnly();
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
    QCOMPARE(copied, box.Details);
    QVERIFY(box.Size.width() <= box.Screen.width() && box.Size.height() <= box.Screen.height());
}

// The path was formed from the row's caption, in which a byte that is not
// UTF-8 had become a replacement character: no such file.
void BatchTest::ConvertsAFileWhoseNameIsNotUtf8() {
    QTemporaryDir temp;
    const std::string folder = QFile::encodeName(temp.path()).toStdString() + "/";
    const std::string latin1 = "sk\xe6rm";
    // QTemporaryDir cannot remove a name that is not UTF-8.
    struct RemovedAtEnd {
        std::string Folder;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(Folder, ignored);
        }
    } const removedAtEnd{folder};
    QVERIFY(SavePng(temp.path() + "/made.png", Filled(3, 2, qRgba(1, 200, 3, 255))));
    QCOMPARE(std::rename((folder + "made.png").c_str(), (folder + latin1 + ".png").c_str()), 0);

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 1);
    form.Files.topLevelItem(0)->setSelected(true);
    QCOMPARE(form.PreviewPicture->Width(), 3);
    QVERIFY(MessageBoxesOf([&form] { form.ConvertButton.click(); }).isEmpty());
    QVERIFY(form.LastFailures().empty());
    QVERIFY(std::filesystem::is_regular_file(folder + latin1 + ".spr"));
}

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
