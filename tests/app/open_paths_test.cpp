// What the window takes: its command line, and the paths given or dropped.
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "app/Main.h"
#include "app/command_line.h"
#include "app/open_paths.h"
#include "base/error.h"
#include "tests/app/window_test_support.h"

using skarvo::OpenRequest;
using skarvo::TForm1;
using skarvo::WindowCommandLine;
using Action = skarvo::WindowCommandLine::Action;

// Tests the way from the program's arguments, or from a drop, to a folder open in the window.
// ReadWindowCommandLine sorts arguments into an action and paths, RequestFor turns paths into one
// folder and the names to select in it, and OpenInWindow applies that request to a form. The first
// tests check the parsing and the request without a window; the later ones build a TForm1 and look
// at its file list, folder tree and preview. Most work on a fresh Images folder.
Q_DECLARE_METATYPE(Action)

namespace {

// Goes through the rows from the top, so the names come in the list's order and not in the order
// they were selected.
QStringList SelectedNames(const skarvo::FileList& list) {
    QStringList names;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->isSelected()) names << list.topLevelItem(row)->text(0);
    }
    return names;
}

// The absolute path with a slash at its end, the form in which OpenRequest and the file list give
// a folder; a file name can be appended to it directly.
std::string Folder(const QTemporaryDir& folder) { return QDir(folder.path()).absolutePath().toStdString() + "/"; }

// A folder with three images and a text file.
struct Images {
    // Deletes the folder and its files when it is destroyed. The tests declare Images before the
    // form, so the form goes first.
    QTemporaryDir Folder;
    Images() {
        for (const char* name : {"a.png", "b.png", "c.bmp"}) {
            skarvo::test::SavePng(Folder.filePath(name), skarvo::test::Filled(2, 2, qRgba(9, 9, 9, 255)));
        }
        skarvo::test::WriteBytes(Folder.filePath("notes.txt"), "x");
    }
};

}  // namespace

class OpenPathsTest : public QObject {
    Q_OBJECT

private slots:
    void TheCommandLine_data();
    void TheCommandLine();
    void PathsLeadToOneFolder();
    void PathsThatLeadNowhere();
    void AFolderOpens();
    void FilesOpenTheirFolderSelected();
    void ADropOpensWhatIsDropped();
};

void OpenPathsTest::TheCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("asked");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing") << QStringList{} << Action::Open << QStringList{} << "";
    QTest::newRow("a folder") << QStringList{"sprites"} << Action::Open << QStringList{"sprites"} << "";
    QTest::newRow("files") << QStringList{"a.png", "b.png"} << Action::Open << QStringList{"a.png", "b.png"} << "";
    // Help wins over a path given before it, and the path is dropped.
    QTest::newRow("-h") << QStringList{"a.png", "-h"} << Action::Help << QStringList{} << "";
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << QStringList{} << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << QStringList{} << "";
    // "-style" and "-qwindowtitle" take the next argument as their value, "--platform=offscreen"
    // carries its own, and "-reverse" has none. Of the seven arguments only a.png is left as a
    // path.
    QTest::newRow("Qt's, with their values")
        << QStringList{"-style", "Fusion", "a.png", "--platform=offscreen", "-reverse", "-qwindowtitle", "t"}
        << Action::Open << QStringList{"a.png"} << "";
    // After "--" everything is a path, even "--help", which would otherwise ask for help.
    QTest::newRow("after --") << QStringList{"--", "-odd.png", "--help"} << Action::Open
                              << QStringList{"-odd.png", "--help"} << "";
    QTest::newRow("unknown") << QStringList{"a.png", "--recursive"} << Action::UsageError << QStringList{}
                             << "unknown option '--recursive'";
    QTest::newRow("unknown short") << QStringList{"-x"} << Action::UsageError << QStringList{} << "unknown option '-x'";
    // "-reverse" alone is accepted above, but it is a flag, so with "=yes" it counts as unknown.
    QTest::newRow("a flag of Qt's with a value")
        << QStringList{"-reverse=yes"} << Action::UsageError << QStringList{} << "unknown option '-reverse=yes'";
    QTest::newRow("a value missing") << QStringList{"-style"} << Action::UsageError << QStringList{}
                                     << "option '-style' needs a value";
}

void OpenPathsTest::TheCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, asked);
    QFETCH(QStringList, paths);
    QFETCH(QString, problem);
    std::vector<std::string> strings{"skarvo-sprite-converter"};
    for (const QString& argument : arguments) strings.push_back(argument.toStdString());
    std::vector<const char*> argv;
    // The pointers are taken only once `strings` is complete: a later push_back could move the
    // strings and leave earlier pointers dangling.
    for (const std::string& argument : strings) argv.push_back(argument.c_str());
    const WindowCommandLine line = skarvo::ReadWindowCommandLine(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(line.Asked, asked);
    QStringList read;
    for (const std::string& path : line.Paths) read << QString::fromStdString(path);
    QCOMPARE(read, paths);
    QCOMPARE(QString::fromStdString(line.Problem), problem);
}

void OpenPathsTest::PathsLeadToOneFolder() {
    Images images;
    const std::string folder = Folder(images.Folder);
    OpenRequest request = skarvo::RequestFor({images.Folder.path().toStdString()});
    QCOMPARE(request.Folder, folder);
    QVERIFY(request.Names.empty());
    // No "sub" folder exists here; "sub/../" is still resolved, so both files count as lying in
    // the same folder.
    request = skarvo::RequestFor({folder + "a.png", folder + "sub/../c.bmp"});
    QCOMPARE(request.Folder, folder);
    QCOMPARE(request.Names, (std::vector<std::string>{"a.png", "c.bmp"}));
    // A relative path is taken from the working folder.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(images.Folder.path()));
    request = skarvo::RequestFor({"b.png"});
    // Set back before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the later tests in the temporary folder.
    QVERIFY(QDir::setCurrent(working));
    QCOMPARE(request.Folder, folder);
    QCOMPARE(request.Names, std::vector<std::string>{"b.png"});
}

// Each refused with the path and the reason.
void OpenPathsTest::PathsThatLeadNowhere() {
    Images images;
    QTemporaryDir other;
    const std::string folder = Folder(images.Folder);
    // Gives the error's text, or "accepted" when nothing is thrown, so a path wrongly let through
    // shows up as a failed comparison.
    const auto refused = [](const std::vector<std::string>& paths) -> std::string {
        try {
            skarvo::RequestFor(paths);
        } catch (const skarvo::Error& error) {
            return error.what();
        }
        return "accepted";
    };
    QCOMPARE(refused({folder + "gone.png"}), folder + "gone.png: no such file or folder");
    QCOMPARE(refused({folder + "a.png", Folder(other)}),
             Folder(other) + ": a folder opens on its own, without other files or folders");
    // The file has to exist, or the request could be refused as "no such file or folder" before
    // the folders are compared.
    QVERIFY(skarvo::test::WriteBytes(other.filePath("d.png"), "x"));
    QCOMPARE(refused({folder + "a.png", Folder(other) + "d.png"}),
             Folder(other) + "d.png: not in the folder of " + folder + "a.png; the files must be in one folder");
}

void OpenPathsTest::AFolderOpens() {
    Images images;
    TForm1 form;
    skarvo::OpenInWindow(form, skarvo::RequestFor({images.Folder.path().toStdString()}));
    QCOMPARE(form.Files.Folder(), Folder(images.Folder));
    // Four files are in the folder but three rows are listed: notes.txt is left out.
    QCOMPARE(skarvo::test::RowNames(form.Files).size(), 3);
    QVERIFY(SelectedNames(form.Files).isEmpty());
    QVERIFY(form.DirTree.currentItem() != nullptr);
    QCOMPARE(form.DirTree.currentItem()->text(0), QDir(images.Folder.path()).dirName());
}

void OpenPathsTest::FilesOpenTheirFolderSelected() {
    Images images;
    TForm1 form;
    const std::string folder = Folder(images.Folder);
    // A file the list does not show is not selected.
    skarvo::OpenInWindow(form, skarvo::RequestFor({folder + "c.bmp", folder + "a.png", folder + "notes.txt"}));
    QCOMPARE(form.Files.Folder(), folder);
    QStringList selected = SelectedNames(form.Files);
    // The request names c.bmp before a.png; sorting makes the check independent of both that order
    // and the list's.
    selected.sort();
    QCOMPARE(selected, (QStringList{"a.png", "c.bmp"}));
    // The preview shows one of them.
    QVERIFY(skarvo::test::AwaitPreview(form));
}

// The drop as Qt hands it to the window; the X protocol's part is tested under X.
void OpenPathsTest::ADropOpensWhatIsDropped() {
    Images images;
    TForm1 form;
    const skarvo::DropOpener drops(form);
    // sendEvent below hands events straight to the form, so this needs a check of its own: Qt
    // delivers no real drops to a widget that does not accept them.
    QVERIFY(form.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(images.Folder.filePath("b.png"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // Qt sends a drop only after the drag was accepted on entering, so both events must be taken.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(form.Files.Folder(), Folder(images.Folder));
    QCOMPARE(SelectedNames(form.Files), QStringList{"b.png"});
    // Text without files is not taken.
    QMimeData text;
    // The text is the name of a file that exists in the folder, yet without a URL it does not
    // count as a file.
    text.setText("b.png");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());
}

QTEST_MAIN(OpenPathsTest)
#include "open_paths_test.moc"
