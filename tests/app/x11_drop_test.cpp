// A drop through the X drag-and-drop protocol, from another X client, with
// the mouse driven by xdotool: run under a real X server.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "app/open_paths.h"
#include "tests/app/window_test_support.h"

namespace {

// Counts the drag's moves that reach the window, before the window's own handling.
class DragWatch : public QObject {
public:
    int Moved = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragMove) ++Moved;
        return QObject::eventFilter(watched, event);
    }
};

bool Xdotool(const QStringList& arguments) { return QProcess::execute(QStringLiteral(SKARVO_XDOTOOL), arguments) == 0; }

QString At(int coordinate) { return QString::number(coordinate); }

}  // namespace

class X11DropTest : public QObject {
    Q_OBJECT

private slots:
    void FilesDraggedFromAnotherProgramOpenSelected();
};

void X11DropTest::FilesDraggedFromAnotherProgramOpenSelected() {
    QTemporaryDir folder;
    for (const char* name : {"a.png", "b.png"}) {
        QVERIFY(skarvo::test::SavePng(folder.filePath(name), skarvo::test::Filled(2, 2, qRgba(1, 2, 3, 255))));
    }
    skarvo::TForm1 form;
    const skarvo::DropOpener drops(form);
    DragWatch watch;
    form.installEventFilter(&watch);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy opened(&form.Files, &skarvo::FileList::FolderChanged);

    QProcess source;
    source.start(QStringLiteral(SKARVO_DRAG_SOURCE), {folder.filePath("b.png")});
    QVERIFY(source.waitForStarted());
    while (!source.readAllStandardOutput().contains("shown")) {
        QVERIFY2(source.waitForReadyRead(20000), "the drag source did not show");
    }
    const QPoint target = form.Files.mapToGlobal(form.Files.rect().center());
    QVERIFY(Xdotool({"mousemove", "50", "50", "mousedown", "1", "mousemove", "60", "60", "mousemove", "70", "70"}));
    // Moves over the window until it has answered a few moves, each one
    // XdndPosition; the source drops only where the last answer accepted.
    for (int step = 0; watch.Moved < 3 && step < 500; ++step) {
        const int before = watch.Moved;
        QVERIFY(Xdotool({"mousemove", At(target.x() + step % 2), At(target.y())}));
        // A move that brought no answer in time is followed by the next.
        static_cast<void>(QTest::qWaitFor([&] { return watch.Moved > before; }, 100));
    }
    QVERIFY(watch.Moved >= 3);
    QVERIFY(Xdotool({"mouseup", "1"}));
    QVERIFY(opened.wait(20000));
    QCOMPARE(form.Files.Folder(), QDir(folder.path()).absolutePath().toStdString() + "/");
    QCOMPARE(form.Files.selectedItems().size(), 1);
    QCOMPARE(form.Files.selectedItems().front()->text(0), QStringLiteral("b.png"));
    source.kill();
    source.waitForFinished();
}

QTEST_MAIN(X11DropTest)
#include "x11_drop_test.moc"
