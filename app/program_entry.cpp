#include <QApplication>
#include <QIcon>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "app/Main.h"
#include "app/application_title.h"
#include "base/version.h"

namespace {

constexpr const char* Usage =
    "Usage: skarvo-sprite-converter [QT-OPTIONS]\n"
    "\n"
    "Opens the window of the Skarvo sprite converter: choose a folder, select PNG, JPEG\n"
    "and BMP images, set the options and press Convert. Each sprite is written next to\n"
    "its image. The window needs a display (DISPLAY or WAYLAND_DISPLAY); skarvo-sprite\n"
    "converts the same way on the command line.\n"
    "\n"
    "Options: --help, --version, and the Qt toolkit's, such as -platform NAME and -style NAME\n";

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt aborts, asking to reinstall, when it finds no display. A platform chosen
// by name (offscreen, say) may need none: that is left to Qt.
bool DisplayFound(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") return true;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char* argv[]) {
    // A write beyond the file-size limit then fails that file with EFBIG, in
    // place of ending the window and its batch without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::cout << Usage;
            return EXIT_SUCCESS;
        }
        if (argument == "--version") {
            std::cout << "skarvo-sprite-converter " << skarvo::Version << "\n";
            return EXIT_SUCCESS;
        }
    }
    if (!DisplayFound(argc, argv)) {
        std::cerr << "skarvo-sprite-converter: the window needs a display, and neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set\n";
        return EXIT_FAILURE;
    }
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
