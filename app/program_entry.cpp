#include <QApplication>

#include "app/Main.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Skarvo sprite converter"));
    skarvo::TForm1 Form1;  // NOLINT(readability-identifier-naming): the window's own name
    Form1.show();
    return application.exec();
}
