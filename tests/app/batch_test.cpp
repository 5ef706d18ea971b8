#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/Main.h"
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
    QMessageBox::Icon Icon;
    QString Text;
    QString DetailedText;
};

// Runs the action, closing every message box it opens; gives them in the order shown.
QList<ShownBox> MessageBoxesOf(const std::function<void()>& action) {
    QList<ShownBox> shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.append({box->icon(), box->text(), box->detailedText()});
            box->close();
        }
    });
    timer.start(10);
    action();
    return shown;
}

}  // namespace

class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void ConvertsTheSelectedRowsAndSkipsADamagedFile();
    void LaterRowsInListOrderWriteLast();
    void NothingSelectedConvertsNothing();
    void ReportsEveryFailureInListOrderInOneBox();
    void AReportTooLongForTheScreenKeepsTheRestInDetails();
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
    QCOMPARE(boxes.front().Icon, QMessageBox::Warning);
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

void BatchTest::AReportTooLongForTheScreenKeepsTheRestInDetails() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    for (int i = 0; i < 25; ++i) {
        QVERIFY(WriteBytes(folder.filePath(QString("bad%1.png").arg(i, 2, 10, QChar('0'))), QByteArray("x")));
    }
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    form.Files.selectAll();
    const QList<ShownBox> boxes = MessageBoxesOf([&form] { form.ConvertButton.click(); });

    QCOMPARE(boxes.size(), 1);
    const QStringList rows = RowNames(form.Files);
    QCOMPARE(rows.size(), 25);
    const QStringList lines = boxes.front().Text.split(u'\n');
    QCOMPARE(lines.size(), 2 + 20 + 1);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(lines[2 + i], rows[i] + ": not a PNG file");
    }
    QCOMPARE(lines.back(), QString("... and 5 more (Show Details)."));
    const QStringList details = boxes.front().DetailedText.split(u'\n');
    QCOMPARE(details.size(), 25);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(details[i], rows[i] + ": not a PNG file");
    }
}

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
