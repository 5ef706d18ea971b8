// skarvo-sprite: the converter for scripted builds, without the window.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "base/version.h"
#include "cli/commands.h"
#include "cli/standard_output.h"

namespace {

constexpr const char* Usage =
    "Usage: skarvo-sprite COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Converts PNG, JPEG and BMP images into Skarvo sprites and reads sprites back.\n"
    "\n"
    "Commands:\n"
    "  convert   convert images into binary sprite files or assembler source\n"
    "  build     convert the images of a build list that changed since the last build\n"
    "  info      describe binary sprite files\n"
    "  decode    turn binary sprite files back into PNG images\n"
    "  thumbnail draw a binary sprite file as a small PNG picture for file managers\n"
    "\n"
    "Run 'skarvo-sprite COMMAND --help' for a command's options.\n"
    "Options: --help, --version\n";

int RunCommand(int argc, char** argv) {
    using namespace skarvo::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage;
        return ExitUsage;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h") {
        std::cout << Usage;
        return ExitSuccess;
    }
    if (command == "--version") {
        std::cout << "skarvo-sprite " << skarvo::Version << "\n";
        return ExitSuccess;
    }
    // The limits the program ships with, the one place they are chosen.
    const skarvo::Limits limits;
    if (command == "convert") return RunConvert(args);
    if (command == "build") return RunBuild(args);
    if (command == "info") return RunInfo(args, limits);
    if (command == "decode") return RunDecode(args, limits);
    if (command == "thumbnail") return RunThumbnail(args, limits);
    std::cerr << "skarvo-sprite: unknown command '" << command << "'\n" << Usage;
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit then fails with EFBIG: that file
    // fails by name and its temporary file goes, in place of the whole
    // process ending without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    skarvo::cli::StandardOutput output;
    return output.Finish(RunCommand(argc, argv));
}
