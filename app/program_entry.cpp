#include <QApplication>

#include "app/Main.h"
#include "app/application_title.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    skarvo::SetApplicationTitle();
    skarvo::TForm1 Form1;  // NOLINT(readability-identifier-naming): the window's own name
    Form1.show();
    return application.exec();
}
