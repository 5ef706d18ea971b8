#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Main.h"
#include "app/application_title.h"
#include "app/command_line.h"
#include "app/open_paths.h"
#include "app/window_settings.h"
#include "base/error.h"
#include "base/version.h"

namespace {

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

// A message of Qt's, kept to be passed on later.
struct HeldMessage {
    QtMsgType Type;
    QByteArray File;
    int Line;
    QByteArray Function;
    QByteArray Category;
    QString Text;
};

// Qt's message handler is a plain function, given no context: what it holds
// back while the application starts can only be kept here.
struct StartupMessageState {
    std::mutex Lock;
    std::vector<HeldMessage> Held;
    QtMessageHandler Earlier = nullptr;
};

StartupMessageState& StartupMessages() {
    static StartupMessageState state;
    return state;
}

// The displays named by the environment, for a message: X's, then Wayland's.
std::string DisplayNames() {
    std::string names;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!IsSet(variable)) continue;
        if (!names.empty()) names += " or ";
        names += std::getenv(variable);
    }
    return names;
}

void PassOn(const HeldMessage& message, QtMessageHandler handler) {
    const QMessageLogContext context(message.File.isEmpty() ? nullptr : message.File.constData(), message.Line,
                                     message.Function.isEmpty() ? nullptr : message.Function.constData(),
                                     message.Category.isEmpty() ? nullptr : message.Category.constData());
    handler(message.Type, context, message.Text);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    StartupMessageState& state = StartupMessages();
    const std::lock_guard lock(state.Lock);
    HeldMessage message{type, context.file, context.line, context.function, context.category, text};
    if (type != QtFatalMsg) {
        state.Held.push_back(std::move(message));
        return;
    }
    // The display's platform plugin warned before the fatal message: the
    // display is what failed, not the installation the message blames.
    for (const HeldMessage& held : state.Held) {
        if (held.Category.startsWith("qt.qpa.xcb") || held.Category.startsWith("qt.qpa.wayland")) {
            const std::string names = DisplayNames();
            const std::string line =
                "skarvo-sprite-converter: cannot open the display" + (names.empty() ? "" : " " + names) + "\n";
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
            // Not exit: Qt is halfway through its start, and its globals are not fit to be destroyed.
            std::_Exit(EXIT_FAILURE);
        }
    }
    for (const HeldMessage& held : state.Held) PassOn(held, state.Earlier);
    PassOn(message, state.Earlier);  // Qt's own words, and Qt aborts as before
}

// Qt that cannot reach its display warns, then aborts with a message that
// asks to reinstall the application. Its messages are held back while the
// application starts: a failure to reach the display becomes one line that
// names it, and what Qt said on a start that succeeded is passed on after.
std::unique_ptr<QApplication> StartApplication(int& argc, char* argv[]) {
    StartupMessageState& state = StartupMessages();
    state.Earlier = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(state.Earlier);
    const std::lock_guard lock(state.Lock);
    for (const HeldMessage& held : state.Held) PassOn(held, state.Earlier);
    state.Held.clear();
    return application;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A write beyond the file-size limit then fails that file with EFBIG, in
    // place of ending the window and its batch without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const skarvo::WindowCommandLine given = skarvo::ReadWindowCommandLine(argc, argv);
    switch (given.Asked) {
        case skarvo::WindowCommandLine::Action::Help: std::cout << skarvo::WindowUsage; return EXIT_SUCCESS;
        case skarvo::WindowCommandLine::Action::Version:
            std::cout << "skarvo-sprite-converter " << skarvo::Version << "\n";
            return EXIT_SUCCESS;
        case skarvo::WindowCommandLine::Action::UsageError:
            std::cerr << "skarvo-sprite-converter: " << given.Problem
                      << "\nTry 'skarvo-sprite-converter --help' for more information.\n";
            return 2;
        case skarvo::WindowCommandLine::Action::Open: break;
    }
    std::optional<skarvo::OpenRequest> opened;
    if (!given.Paths.empty()) {
        try {
            opened = skarvo::RequestFor(given.Paths);
        } catch (const skarvo::Error& error) {
            std::cerr << "skarvo-sprite-converter: " << error.what() << "\n";
            return EXIT_FAILURE;
        }
    }
    if (!DisplayFound(argc, argv)) {
        std::cerr << "skarvo-sprite-converter: the window needs a display, and neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set\n";
        return EXIT_FAILURE;
    }
    const std::unique_ptr<QApplication> application = StartApplication(argc, argv);
    skarvo::SetApplicationTitle();
    // The installed theme's icon, or the built-in copy when run from the build.
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/skarvo-sprite-converter-%1.png").arg(size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("skarvo-sprite-converter"), builtIn));
    skarvo::TForm1 Form1;  // NOLINT(readability-identifier-naming): the window's own name
    // Saved as it goes, after the event loop, while the window still stands.
    const skarvo::WindowSettings remembered(Form1);
    if (opened) {
        try {
            skarvo::OpenInWindow(Form1, *opened);
        } catch (const std::exception& error) {
            // The window has said so too; it opens as it would without the folder.
            std::cerr << "skarvo-sprite-converter: " << error.what() << "\n";
        }
    }
    const skarvo::DropOpener drops(Form1);
    Form1.show();
    return QApplication::exec();
}
