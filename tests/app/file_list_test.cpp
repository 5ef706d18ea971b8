#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLocale>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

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

QStringList ChildNames(const QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        names << node->child(i)->text(0);
    }
    return names;
}

QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == name) {
            return node->child(i);
        }
    }
    return nullptr;
}

void Reexpand(QTreeWidgetItem* node) {
    node->setExpanded(false);
    node->setExpanded(true);
}

// The tooltip that hovering over the row's name brings up; empty when none.
QString ToolTipOver(QTreeWidget& view, QTreeWidgetItem* row) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
        return QStringLiteral("(an earlier tooltip stays)");
    }
    const QPoint place = view.visualItemRect(row).center();
    QHelpEvent event(QEvent::ToolTip, place, view.viewport()->mapToGlobal(place));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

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
    void TreeIsReadAgainAtEveryExpansion();
    void AFolderFoundEmptyGetsItsButtonBackWhenItsParentIsReread();
    void SizeThatCannotBeReadIsLeftBlank();
    void CutNamesShowInFullInATooltip();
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

// A folder made after its parent was first expanded never showed, and a
// removed one stayed, however often the parent was expanded again.
void FileListTest::TreeIsReadAgainAtEveryExpansion() {
    QTemporaryDir temp;
    QDir folder(temp.path());
    QVERIFY(folder.mkdir("kept"));
    QVERIFY(folder.mkdir("removed"));
    QVERIFY(folder.mkpath("open/inner"));
    Touch(QDir(folder.filePath("kept")), "a.png");

    TForm1 form;
    QTreeWidgetItem* node = SelectFolder(form.DirTree, temp.path());
    QVERIFY(node != nullptr);
    node->setExpanded(true);
    QTreeWidgetItem* open = ChildNamed(node, "open");
    open->setExpanded(true);
    QCOMPARE(ChildNames(open), QStringList{"inner"});
    QTreeWidgetItem* kept = SelectFolder(form.DirTree, folder.filePath("kept"));
    QCOMPARE(form.DirTree.currentItem(), kept);

    QVERIFY(folder.mkdir("made"));
    QVERIFY(folder.rmdir("removed"));
    QVERIFY(folder.mkdir("open/added"));
    // Expanding again without collapsing reads nothing; collapsing and expanding does.
    node->setExpanded(true);
    QVERIFY(ChildNamed(node, "made") == nullptr);
    Reexpand(node);

    const QStringList now = {"kept", "open", "made"};
    QCOMPARE(ChildNames(node), ReaddirOrder(temp.path(), now));
    QCOMPARE(ChildNames(node).size(), now.size());
    // A subfolder that shows expanded again is read again too.
    QCOMPARE(ChildNamed(node, "open"), open);
    QVERIFY(open->isExpanded());
    QCOMPARE(ChildNames(open), ReaddirOrder(folder.filePath("open"), {"inner", "added"}));
    QCOMPARE(ChildNames(open).size(), 2);
    // The selected folder keeps its node, its selection and the list.
    QCOMPARE(ChildNamed(node, "kept"), kept);
    QVERIFY(kept->isSelected());
    QCOMPARE(RowNames(form.Files), QStringList{"a.png"});

    // The new folder can be selected like any other.
    QVERIFY(SelectFolder(form.DirTree, folder.filePath("made")) != nullptr);
    QCOMPARE(QString::fromStdString(form.Files.Folder()), folder.filePath("made") + "/");
}

void FileListTest::AFolderFoundEmptyGetsItsButtonBackWhenItsParentIsReread() {
    QTemporaryDir temp;
    QDir folder(temp.path());
    QVERIFY(folder.mkdir("empty"));
    TForm1 form;
    QTreeWidgetItem* node = SelectFolder(form.DirTree, temp.path());
    node->setExpanded(true);
    QTreeWidgetItem* empty = ChildNamed(node, "empty");
    empty->setExpanded(true);
    empty->setExpanded(false);
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    QVERIFY(folder.mkdir("empty/now_full"));
    Reexpand(node);
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    empty->setExpanded(true);
    QCOMPARE(ChildNames(empty), QStringList{"now_full"});
}

// A file whose size could not be read showed "0 bytes".
void FileListTest::SizeThatCannotBeReadIsLeftBlank() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(QFile::link(folder.filePath("nowhere.png"), folder.filePath("dangling.png")));
    QVERIFY(WriteBytes(folder.filePath("empty.png"), QByteArray()));
    QVERIFY(WriteBytes(folder.filePath("three.png"), "abc"));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(RowNamed(form.Files, "dangling.png")->text(1), QString());
    QCOMPARE(RowNamed(form.Files, "empty.png")->text(1), QLocale().formattedDataSize(0));
    QCOMPARE(RowNamed(form.Files, "three.png")->text(1), QLocale().formattedDataSize(3));
}

// A long name was cut off at the right, its extension with it.
void FileListTest::CutNamesShowInFullInATooltip() {
    QTemporaryDir temp;
    const QString longName = QString("sprite_").repeated(35) + "end.png";
    QCOMPARE(QFile::encodeName(longName).size(), 252);
    Touch(QDir(temp.path()), longName);
    Touch(QDir(temp.path()), "a.png");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);

    const QString tip = ToolTipOver(form.Files, RowNamed(form.Files, longName));
    // Broken into lines that fit on the screen, the whole name.
    QCOMPARE(QString(tip).remove(u'\n'), longName);
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : tip.split(u'\n')) {
        QVERIFY(metrics.horizontalAdvance(line) <= form.screen()->availableGeometry().width());
    }
    QCOMPARE(ToolTipOver(form.Files, RowNamed(form.Files, "a.png")), QString());
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
