#include <QApplication>
#include <QIcon>

#include <csignal>

#include "app/Main.h"
#include "app/application_title.h"

int main(int argc, char* argv[]) {
    // A write beyond the file-size limit then fails that file with EFBIG, in
    // place of ending the window and its batch without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    skarvo::SetApplicationTitle();
    // The installed theme's icon, or the built-in copy when run from the build.
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/skarvo-sprite-converter-%1.png").arg(size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("skarvo-sprite-converter"), builtIn));
    skarvo::TForm1 Form1;  // NOLINT(readability-identifier-naming): the window's own name
    Form1.show();
    return application.exec();
}
