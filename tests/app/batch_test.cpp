#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;
using skarvo::test::Filled;
using skarvo::test::RowNamed;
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

}  // namespace

class BatchTest : public QObject {
    Q_OBJECT

private slots:
    void ConvertsTheSelectedRowsAndSkipsADamagedFile();
    void LaterRowsInListOrderWriteLast();
    void NothingSelectedConvertsNothing();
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
    form.ConvertButton.click();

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
    form.ConvertButton.click();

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
    form.ConvertButton.click();
    QCOMPARE(folder.entryList(QDir::Files), QStringList{"a.png"});
}

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
