// The window's batch as a whole program: opens the folder given, selects
// every image, presses Convert and exits when the batch has ended. Timed
// from outside (farm-bench) against the same program built from another
// version; it uses only what every version of the window has.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

#include "app/Main.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: skarvo-bench-window-batch FOLDER\n", stderr);
        return 2;
    }
    skarvo::TForm1 form;
    form.show();
    // Down the tree to the folder, as a user clicks through.
    QTreeWidgetItem* node = form.DirTree.topLevelItem(0);
    for (const QString& name : QDir(QString::fromLocal8Bit(argv[1])).absolutePath().split(u'/', Qt::SkipEmptyParts)) {
        node->setExpanded(true);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && child == nullptr; ++i) {
            if (node->child(i)->text(0) == name) child = node->child(i);
        }
        if (child == nullptr) return 1;
        node = child;
    }
    form.DirTree.setCurrentItem(node);
    form.Files.selectAll();
    QObject::connect(&form, &skarvo::TForm1::BatchEnded, &application, &QApplication::quit);
    QTimer::singleShot(0, &form.ConvertButton, &QPushButton::click);
    const int status = QApplication::exec();
    std::printf("%d files\n", form.Files.topLevelItemCount());
    return status;
}
