/*
 * Drives a real TForm1 against temporary folders and checks what its folder tree and file list
 * show, select and signal. Apart from the name comparison, which calls NaturalCompare directly, a
 * test fills a folder on disk, creates the form, selects the folder in the tree and reads the rows
 * back as text. Tests that click, hover, press keys or look at pixels first show the window and
 * wait until it is exposed, since they need laid-out rows or the focus. Changes made on disk after
 * that reach the window by expansion, Refresh, F5 or the folder watch, and the watch is heard only
 * while the event loop runs.
 */
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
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
#include "app/natural_order.h"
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
    // The handle is closed on both ways out. The encoded name is a temporary that lives until the
    // end of this statement, long enough for opendir.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()), closedir);
    // A folder that cannot be opened gives an empty list, so callers also compare the number of
    // names: two empty lists would otherwise pass as equal.
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        // Drops the "." and ".." entries and names the test expects to be hidden, while keeping
        // the order of the rest.
        if (wanted.contains(name)) {
            names << name;
        }
    }
    return names;
}

// QVERIFY returns from this helper only. A failed write marks the test as failed, but the calling
// test runs on.
void Touch(const QDir& folder, const QString& name) { QVERIFY(WriteBytes(folder.filePath(name), "x")); }

// Reads the direct children from top to bottom, without going deeper, so the result can be
// compared with ReaddirOrder.
QStringList ChildNames(const QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        names << node->child(i)->text(0);
    }
    return names;
}

// Gives the first direct child of that name, or null. Tests use the null to prove that a folder is
// not shown, and the pointer to prove that a node was kept.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* node, const QString& name) {
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == name) {
            return node->child(i);
        }
    }
    return nullptr;
}

// Expanding a node that is already expanded changes nothing and signals nothing, so it has to be
// collapsed first for the tree to read the folder again.
void Reexpand(QTreeWidgetItem* node) {
    node->setExpanded(false);
    node->setExpanded(true);
}

// The tooltip that hovering over the row's name brings up; empty when none.
QString ToolTipOver(QTreeWidget& view, QTreeWidgetItem* row) {
    // Tooltips are shared by the whole application and may take a moment to go. Without the wait,
    // the text of an earlier row could be taken for this one's.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
        // Matches neither a file name nor the empty string, so the caller's comparison fails and
        // shows the reason.
        return QStringLiteral("(an earlier tooltip stays)");
    }
    // Over the name, which the other columns leave in its place.
    const QPoint place = view.visualRect(view.indexFromItem(row, 0)).center();
    QHelpEvent event(QEvent::ToolTip, place, view.viewport()->mapToGlobal(place));
    // sendEvent delivers the event before it returns, so whether a tooltip came up can be asked
    // right away.
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The modifiers come from the caller: with NoModifier this is a plain click, which replaces the
// selection instead of toggling one row. The rectangle is in viewport coordinates, so the click
// goes to the viewport and not to the list itself.
void CtrlClick(QTreeWidget& list, QTreeWidgetItem* row, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(row).center());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, apart from the one ending in
// _data, which supplies the rows for its namesake. No state is kept between tests: each makes the
// folders and the form it needs.
class FileListTest : public QObject {
    Q_OBJECT

private slots:
    void ListsMatchingFilesInNaturalOrder();
    void TreeShowsSubfoldersOnlyInEnumerationOrder();
    void FolderChangeDropsTheSelectionAndRereads();
    void SelectingTheCurrentFolderAgainDoesNothing();
    void MissingFolderIsReportedAndTheListKept();
    void EverySelectionChangeIsReportedInOrder();
    void TreeIsReadAgainAtEveryExpansion();
    void AFolderFoundEmptyGetsItsButtonBackWhenItsParentIsReread();
    void SizeThatCannotBeReadIsLeftBlank();
    void CutNamesShowInFullInATooltip();
    void NamesCompareAsPeopleCount_data();
    void NamesCompareAsPeopleCount();
    void AClickOnAColumnSortsByIt();
    void TheSpriteColumnComparesTimes();
    void TheListFollowsItsFolder();
    void F5ReadsTheFolderAtOnce();
    void TheFolderStaysMarkedWithoutTheFocus();
};

// The list was in the file system's order: frame_0561 before frame_0002.
void FileListTest::ListsMatchingFilesInNaturalOrder() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir folder(temp.path());
    // The expected order as well as the files to make: case is ignored, so Photo comes before SHIP
    // and both before x, and digits count by value, so 2 comes before 10 and 10 before Frame_11.
    const QStringList listed = {"[x].png",   "a.png",    "frame_2.png", "frame_10.png", "Frame_11.png",
                                "Photo.JPG", "SHIP.PNG", "x.jpeg",      "y.bmp",        "z.Bmp"};
    for (const QString& name : listed) {
        Touch(folder, name);
    }
    // Near misses that must stay out: another type, an image suffix that is not the last one, a
    // hidden file, a name without a suffix, and an image type the list does not take.
    for (const char* name : {"notes.txt", "image.png.bak", ".hidden.png", "png", "b.gif"}) {
        Touch(folder, QString::fromLatin1(name));
    }
    // A folder must not be listed as a file, even with an image suffix.
    QVERIFY(folder.mkdir("folder.png"));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    // The form keeps the folder with a trailing slash, which QTemporaryDir leaves off.
    QCOMPARE(QString::fromStdString(form.Files.Folder()), temp.path() + "/");
    QCOMPARE(RowNames(form.Files), listed);
}

void FileListTest::TreeShowsSubfoldersOnlyInEnumerationOrder() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    // The last one looks like an image by name but is a folder, so the tree must show it.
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
        // A subfolder has its expand button before it has been read. Whether it is empty comes out
        // only when it is expanded.
        QCOMPARE(node->child(i)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }
    QCOMPARE(children, ReaddirOrder(temp.path(), shown));
    // Catches the case where both lists are empty because the folder could not be read.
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

    // Written while the other folder is shown. A third row after coming back proves that the
    // folder was read again and not remembered.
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

    // The event loop does not run from here to the checks, so the folder watch cannot add b.png.
    // If it appeared, selecting the folder again would have caused it.
    Touch(QDir(temp.path()), "b.png");
    // Clearing the selection leaves the current item alone, so the next call selects the same
    // folder once more.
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
    // Removed only after the other folder is listed with a row selected, so there is a list and a
    // selection for the failure to leave alone.
    QVERIFY(parent.rmdir("gone"));

    // The selection is made inside the helper because the message box it brings up has to be
    // closed before the test can go on.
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
    // The rows are kept as pointers to be compared with those in the signals, so the list must not
    // be filled anew before the end of the test.
    QTreeWidgetItem* rows[] = {form.Files.topLevelItem(0), form.Files.topLevelItem(1), form.Files.topLevelItem(2)};

    // Attached after the folder is selected, so that only the clicks below are recorded.
    QSignalSpy spy(&form.Files, &skarvo::FileList::SelectionStateChanged);
    // The four clicks give six changes: row 0 on, row 1 on, then the plain click turns 0 and 1 off
    // and 2 on, and the last one turns 2 off.
    CtrlClick(form.Files, rows[0], Qt::ControlModifier);
    CtrlClick(form.Files, rows[1], Qt::ControlModifier);
    CtrlClick(form.Files, rows[2], Qt::NoModifier);
    CtrlClick(form.Files, rows[2], Qt::ControlModifier);

    // Unselected rows come before selected ones within one change, each in row order.
    const QList<QPair<QTreeWidgetItem*, bool>> expected = {{rows[0], true},  {rows[1], true}, {rows[0], false},
                                                           {rows[1], false}, {rows[2], true}, {rows[2], false}};
    // Ends the test when the counts differ, which keeps the index into expected within range
    // below.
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
    // Makes both levels, so that "open" has a child to show when it is expanded.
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

    // One folder added, one removed and one added a level deeper, so that a single reading of the
    // parent has to deal with all three.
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
    // The line above compared the pointers without following them, so the node is known to be
    // still in the tree before it is used here.
    QVERIFY(open->isExpanded());
    QCOMPARE(ChildNames(open), ReaddirOrder(folder.filePath("open"), {"inner", "added"}));
    QCOMPARE(ChildNames(open).size(), 2);
    // The selected folder keeps its node, its selection and the list.
    QCOMPARE(ChildNamed(node, "kept"), kept);
    // Rereading the parent must not rebuild this node: a new one would lose the selection, and the
    // list belongs to it.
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
    // Reading the folder finds nothing and takes the button away. It is collapsed again so that
    // the later expansion is a change and reads the folder.
    empty->setExpanded(true);
    empty->setExpanded(false);
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    QVERIFY(folder.mkdir("empty/now_full"));
    Reexpand(node);
    // The button returns when the parent is read, before the folder itself is looked into. Its new
    // child appears only with the next expansion.
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    empty->setExpanded(true);
    QCOMPARE(ChildNames(empty), QStringList{"now_full"});
}

// A file whose size could not be read showed "0 bytes".
void FileListTest::SizeThatCannotBeReadIsLeftBlank() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    // The target is never made, so the link is a directory entry whose size cannot be had.
    QVERIFY(QFile::link(folder.filePath("nowhere.png"), folder.filePath("dangling.png")));
    QVERIFY(WriteBytes(folder.filePath("empty.png"), QByteArray()));
    QVERIFY(WriteBytes(folder.filePath("three.png"), "abc"));

    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    QCOMPARE(RowNamed(form.Files, "dangling.png")->text(1), QString());
    // An empty file does have a size, so it must read as zero and not as blank. The expected text
    // comes from QLocale, which keeps the test independent of the language it runs in.
    QCOMPARE(RowNamed(form.Files, "empty.png")->text(1), QLocale().formattedDataSize(0));
    QCOMPARE(RowNamed(form.Files, "three.png")->text(1), QLocale().formattedDataSize(3));
}

// A long name was cut off at the right, its extension with it.
void FileListTest::CutNamesShowInFullInATooltip() {
    QTemporaryDir temp;
    const QString longName = QString("sprite_").repeated(35) + "end.png";
    // 35 times 7 bytes plus 7 is 252, just within the 255 bytes that common file systems allow for
    // a name, and too wide for the column.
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
    // Measured in the tooltip's own font, as the list's font could give other widths.
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : tip.split(u'\n')) {
        QVERIFY(metrics.horizontalAdvance(line) <= form.screen()->availableGeometry().width());
    }
    // A name that fits needs no tooltip. This also follows a visible one, which ToolTipOver has to
    // clear first.
    QCOMPARE(ToolTipOver(form.Files, RowNamed(form.Files, "a.png")), QString());
}

// The order is the sign expected when a is compared with b: -1 when a comes first, 1 when b does,
// 0 when they are equal.
void FileListTest::NamesCompareAsPeopleCount_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Character by character, "1" would put frame_10 first; by value 2 is less than 10.
    QTest::newRow("by value") << "frame_2.png"
                              << "frame_10.png" << -1;
    QTest::newRow("zeros") << "frame_0002.png"
                           << "frame_0561.png" << -1;
    QTest::newRow("case") << "Frame_3.png"
                          << "frame_20.png" << -1;
    QTest::newRow("digits before letters") << "a1.png"
                                           << "ab.png" << -1;
    QTest::newRow("prefix first") << "a.png"
                                  << "a1.png" << -1;
    // Neither number fits a 64-bit integer, so a comparison that converted the digits would
    // overflow.
    QTest::newRow("runs past 64 bits") << "x99999999999999999999999.png"
                                       << "x100000000000000000000000.png" << -1;
    // The first numbers are equal, so the second pair decides: 10 is greater than 9, and a comes
    // last.
    QTest::newRow("later runs") << "a2b10.png"
                                << "a2b9.png" << 1;
    QTest::newRow("fewer zeros first") << "f2.png"
                                       << "f02.png" << 1;
    QTest::newRow("same") << "f2.png"
                          << "f2.png" << 0;
}

void FileListTest::NamesCompareAsPeopleCount() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // Reduces the result to -1, 0 or 1, so that only its sign matters and not its size.
    QCOMPARE((skarvo::NaturalCompare(a, b) > 0) - (skarvo::NaturalCompare(a, b) < 0), order);
    // Swapping the names must turn the sign round, or sorting by this comparison would have no
    // consistent order. For equal names both sides are 0.
    QCOMPARE((skarvo::NaturalCompare(b, a) > 0) - (skarvo::NaturalCompare(b, a) < 0), -order);
}

namespace {

// Moves the modification time into the past: 30 minutes ago is 1800 seconds before now. A larger
// number therefore means an older file.
void SetTime(const QDir& folder, const QString& name, int minutesAgo) {
    QFile file(folder.filePath(name));
    // The time can be set only on an open file, and ReadWrite keeps the contents, so sizes written
    // earlier still hold.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
}

void ClickHeader(QTreeWidget& list, int column) {
    QHeaderView* header = list.header();
    // The middle of the section, because a press near its edge would start resizing the column
    // instead of sorting.
    const QPoint place(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, place);
}

}  // namespace

void FileListTest::AClickOnAColumnSortsByIt() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    QVERIFY(WriteBytes(folder.filePath("big.png"), QByteArray(3000, 'x')));
    QVERIFY(WriteBytes(folder.filePath("small.png"), "x"));
    QVERIFY(WriteBytes(folder.filePath("middle.png"), QByteArray(200, 'x')));
    // From small to big the files grow in size (1, 200 and 3000 bytes) and also get newer (30, 20
    // and 10 minutes old), so both columns give the same ascending order.
    SetTime(folder, "big.png", 10);
    SetTime(folder, "small.png", 30);
    SetTime(folder, "middle.png", 20);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    // Before any click the rows are in name order.
    QCOMPARE(RowNames(form.Files), (QStringList{"big.png", "middle.png", "small.png"}));
    ClickHeader(form.Files, 1);
    QCOMPARE(RowNames(form.Files), (QStringList{"small.png", "middle.png", "big.png"}));
    // A second click on the same column turns the order round.
    ClickHeader(form.Files, 1);
    QCOMPARE(RowNames(form.Files), (QStringList{"big.png", "middle.png", "small.png"}));
    // Another column starts ascending again and does not take over the descending order just
    // chosen.
    ClickHeader(form.Files, 2);
    QCOMPARE(RowNames(form.Files), (QStringList{"small.png", "middle.png", "big.png"}));
    // A file that appears takes its place in the order chosen.
    QVERIFY(WriteBytes(folder.filePath("new.png"), "x"));
    form.Files.Refresh();
    // The new file has the latest time and so comes last. By name it would stand before small.png.
    QCOMPARE(RowNames(form.Files), (QStringList{"small.png", "middle.png", "big.png", "new.png"}));
}

// Against the sprite that Convert would write with the options as they are.
void FileListTest::TheSpriteColumnComparesTimes() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    for (const char* name : {"none.png", "done.png", "done.spr", "stale.png", "stale.spr", "stale_asm.png",
                             "stale_asm.asm", "under.png", "under_spr"}) {
        Touch(folder, name);
    }
    // The sprite is 10 minutes old and the image 20, so the sprite is the newer one. The stale
    // pairs below have it the other way round.
    SetTime(folder, "done.png", 20);
    SetTime(folder, "done.spr", 10);
    SetTime(folder, "stale.png", 10);
    SetTime(folder, "stale.spr", 20);
    SetTime(folder, "stale_asm.png", 10);
    SetTime(folder, "stale_asm.asm", 20);
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    const auto state = [&form](const char* name) { return RowNamed(form.Files, name)->text(3); };
    QCOMPARE(state("none.png"), QString("no sprite yet"));
    QCOMPARE(state("done.png"), QString("up to date"));
    QCOMPARE(state("stale.png"), QString("older than the image"));
    // An .asm file lies beside this image, but the options at the start ask for .spr, so it does
    // not count.
    QCOMPARE(state("stale_asm.png"), QString("no sprite yet"));
    QCOMPARE(state("under.png"), QString("no sprite yet"));
    // The column now looks for .asm files: stale_asm.asm is 20 minutes old against the image's 10,
    // and done.png has only an .spr.
    form.AssemblyButton.click();
    QCOMPARE(state("stale_asm.png"), QString("older than the image"));
    QCOMPARE(state("done.png"), QString("no sprite yet"));
    form.BinaryButton.click();
    // Turns the separator from a dot to an underscore, so under_spr now counts and done.spr no
    // longer does. Neither of the two "under" files had its time changed, and the sprite was
    // written after its image.
    form.SepBox.click();
    QCOMPARE(state("under.png"), QString("up to date"));
    QCOMPARE(state("done.png"), QString("no sprite yet"));
}

// A new or deleted image showed only after leaving the folder and coming back.
void FileListTest::TheListFollowsItsFolder() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    Touch(folder, "a.png");
    Touch(folder, "b.png");
    Touch(folder, "gone.png");
    TForm1 form;
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    RowNamed(form.Files, "b.png")->setSelected(true);
    // No Refresh is called after this. QTRY_COMPARE runs the event loop until the watch has
    // brought the list up to date or the time is out.
    Touch(folder, "new.png");
    QVERIFY(QFile::remove(folder.filePath("gone.png")));
    QTRY_COMPARE(RowNames(form.Files), (QStringList{"a.png", "b.png", "new.png"}));
    // The selected row must come through the update, with no other row joining it.
    QVERIFY(RowNamed(form.Files, "b.png")->isSelected());
    QCOMPARE(form.Files.selectedItems().size(), 1);
    // A sprite written shows as such; the image written again in place, as an editor saves, makes it older.
    Touch(folder, "a.spr");
    // Makes the image older than the sprite just written, which has the present time.
    SetTime(folder, "a.png", 10);
    QTRY_COMPARE(RowNamed(form.Files, "a.png")->text(3), QString("up to date"));
    QFile image(folder.filePath("a.png"));
    // Appending changes the file's contents and time but no name in the folder, so the row must
    // follow the image itself and not just the list of names.
    QVERIFY(image.open(QIODevice::Append));
    QVERIFY(image.write("y") == 1);
    // Closing writes out the buffered byte. Until then the file on disk would keep its old time.
    image.close();
    QTRY_COMPARE(RowNamed(form.Files, "a.png")->text(3), QString("older than the image"));
}

void FileListTest::F5ReadsTheFolderAtOnce() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(SelectFolder(form.DirTree, temp.path()) != nullptr);
    // The key is sent to the list, so the list gets the focus as it would have in use.
    form.Files.setFocus();
    Touch(folder, "a.png");
    // Before the watch has been heard.
    QTest::keyClick(&form.Files, Qt::Key_F5);
    // Compared without waiting: the row has to be there when the key press returns, and so cannot
    // have come from the watch.
    QCOMPARE(RowNames(form.Files), QStringList{"a.png"});
}

// Without the focus the tree hid its highlight: nothing showed which folder the list was of.
void FileListTest::TheFolderStaysMarkedWithoutTheFocus() {
    QTemporaryDir temp;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTreeWidgetItem* node = SelectFolder(form.DirTree, temp.path());
    QVERIFY(node != nullptr);
    form.Files.setFocus();
    // The focus may move a moment later, and the pixels mean something only once the tree has lost
    // it.
    QTRY_VERIFY(!form.DirTree.hasFocus());
    const QRect row = form.DirTree.visualItemRect(node);
    const QImage drawn = form.DirTree.viewport()->grab().toImage();
    // Right of the name, where only the highlight can colour the row.
    const QColor highlight = drawn.pixelColor(row.right() - 4, row.center().y());
    // Any colour other than the plain background will do, since the exact shade of the highlight
    // depends on the style.
    QVERIFY2(highlight != form.DirTree.palette().color(QPalette::Inactive, QPalette::Base),
             qPrintable(highlight.name()));
}

// Supplies main with a QApplication, which must exist before a test creates a widget.
QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
