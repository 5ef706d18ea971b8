#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>

#include <memory>

#include "app/Main.h"
#include "tests/app/window_test_support.h"

using skarvo::TForm1;
using skarvo::test::CloseMessageBoxOf;
using skarvo::test::RowNamed;
using skarvo::test::RowNames;
using skarvo::test::SelectFolder;
using skarvo::test::WriteBytes;

namespace {

// The folder's names in the order readdir gives them, as the window must show them.
QStringList ReaddirOrder(const QString& folder, const QStringList& wanted) {
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()), closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (wanted.contains(name)) {
            names << name;
        }
    }
    return names;
}

void Touch(const QDir& folder, const QString& name) { QVERIFY(WriteBytes(folder.filePath(name), "x")); }

void CtrlClick(QTreeWidget& list, QTreeWidgetItem* row, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(row).center());
}

}  // namespace

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void ListsMatchingFilesInEnumerationOrder();
    void TreeShowsSubfoldersOnlyInEnumerationOrder();
    void FolderChangeDropsTheSelectionAndRereads();
    void SelectingTheCurrentFolderAgainDoesNothing();
    void MissingFolderIsReportedAndTheListKept();
    void EverySelectionChangeIsReportedInOrder();
};

void FileListTest::ListsMatchingFilesInEnumerationOrder() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir folder(temp.path());
    const QStringList listed = {"a.png", "SHIP.PNG", "Photo.JPG", "x.jpeg", "y.bmp", "[x].png", "z.Bmp"};
    for (const QString& name : listed) {
        Touch(folder, name);
    }
    for (const char* name : {"notes.txt", "image.png.bak", ".hidden.png", "png", "b.gif"}) {
        Touch(folder, QString::fromLatin1(name));
    }
    QVERIFY(folder.mkdir("folder.png"));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(QString::fromStdString(form.Files.Folder()), temp.path() + "/");
    QCOMPARE(RowNames(form.Files), ReaddirOrder(temp.path(), listed));
    QCOMPARE(RowNames(form.Files).size(), listed.size());
}

void FileListTest::TreeShowsSubfoldersOnlyInEnumerationOrder() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QStringList shown = {"one", "two", "three", "four.png"};
    for (const QString& name : shown) {
        QVERIFY(folder.mkdir(name));
    }
    QVERIFY(folder.mkdir(".hidden"));
    Touch(folder, "file.png");

    TForm1 form;
    QTreeWidgetItem* node = SelectFolder(form.DirTree, temp.path());
    QVERIFY(node != nullptr);
    node->setExpanded(true);
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i) {
        children << node->child(i)->text(0);
        QCOMPARE(node->child(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }
    QCOMPARE(children, ReaddirOrder(temp.path(), shown));
    QCOMPARE(children.size(), shown.size());

    // A folder found empty on expansion loses its expand button.
    node->child(0)->setExpanded(true);
    QCOMPARE(node->child(0)->childCount(), 0);
    QCOMPARE(node->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
}

void FileListTest::FolderChangeDropsTheSelectionAndRereads() {
    QTemporaryDir first;
    QTemporaryDir second;
    Touch(QDir(first.path()), "a.png");
    Touch(QDir(first.path()), "b.png");
    Touch(QDir(second.path()), "c.png");

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, first.path()) != nullptr);
    form.Files.selectAll();
    QCOMPARE(form.Files.selectedItems().size(), 2);

    QVERIFY(SelectFolder(form.DirTree, second.path()) != nullptr);
    QCOMPARE(RowNames(form.Files), QStringList{"c.png"});
    QVERIFY(form.Files.selectedItems().isEmpty());

    Touch(QDir(first.path()), "new.png");
    QVERIFY(SelectFolder(form.DirTree, first.path()) != nullptr);
    QCOMPARE(form.Files.topLevelItemCount(), 3);
    QVERIFY(RowNamed(form.Files, "new.png") != nullptr);
    QVERIFY(form.Files.selectedItems().isEmpty());
}

void FileListTest::SelectingTheCurrentFolderAgainDoesNothing() {
    QTemporaryDir temp;
    Touch(QDir(temp.path()), "a.png");
    TForm1 form;
    QTreeWidgetItem* node = SelectFolder(form.DirTree, temp.path());
    QVERIFY(node != nullptr);
    RowNamed(form.Files, "a.png")->setSelected(true);

    Touch(QDir(temp.path()), "b.png");
    form.DirTree.clearSelection();
    form.DirTree.setCurrentItem(node);
    QCOMPARE(RowNames(form.Files), QStringList{"a.png"});
    QVERIFY(RowNamed(form.Files, "a.png")->isSelected());
}

void FileListTest::MissingFolderIsReportedAndTheListKept() {
    QTemporaryDir temp;
    QDir parent(temp.path());
    QVERIFY(parent.mkdir("kept"));
    QVERIFY(parent.mkdir("gone"));
    Touch(QDir(parent.filePath("kept")), "a.png");

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, parent.filePath("kept")) != nullptr);
    RowNamed(form.Files, "a.png")->setSelected(true);
    QVERIFY(parent.rmdir("gone"));

    const QString error = CloseMessageBoxOf([&] { SelectFolder(form.DirTree, parent.filePath("gone")); });
    QVERIFY2(error.contains(parent.filePath("gone")), qPrintable(error));
    QCOMPARE(QString::fromStdString(form.Files.Folder()), parent.filePath("kept") + "/");
    QCOMPARE(RowNames(form.Files), QStringList{"a.png"});
    QVERIFY(RowNamed(form.Files, "a.png")->isSelected());
}

void FileListTest::EverySelectionChangeIsReportedInOrder() {
    QTemporaryDir temp;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        Touch(QDir(temp.path()), QString::fromLatin1(name));
    }
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QTreeWidgetItem* rows[] = {form.Files.topLevelItem(0), form.Files.topLevelItem(1), form.Files.topLevelItem(2)};

    QSignalSpy spy(&form.Files, &skarvo::FileList::SelectionStateChanged);
    CtrlClick(form.Files, rows[0], Qt::ControlModifier);
    CtrlClick(form.Files, rows[1], Qt::ControlModifier);
    CtrlClick(form.Files, rows[2], Qt::NoModifier);
    CtrlClick(form.Files, rows[2], Qt::ControlModifier);

    // Unselected rows come before selected ones within one change, each in row order.
    const QList<QPair<QTreeWidgetItem*, bool>> expected = {{rows[0], true},  {rows[1], true}, {rows[0], false},
                                                           {rows[1], false}, {rows[2], true}, {rows[2], false}};
    QCOMPARE(spy.size(), expected.size());
    for (qsizetype i = 0; i < spy.size(); ++i) {
        QCOMPARE(spy.at(i).at(0).value<QTreeWidgetItem*>(), expected[i].first);
        QCOMPARE(spy.at(i).at(1).toBool(), expected[i].second);
    }
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
