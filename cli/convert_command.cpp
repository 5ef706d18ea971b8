/*
 * Turns the arguments of one subcommand into a batch conversion in which every image shares the
 * same settings. The arguments are first parsed into a single options value and checked as a
 * whole, and only then does the run begin, so a usage error is thrown before an image is touched.
 * The run warns about doubtful origins, sets up temporary files and signal handling, and hands the
 * images to the shared batch code. While the batch runs, a callback gathers what was converted,
 * and from this a dependency file is written at the end if one was asked for. The help text takes
 * its lists of accepted words from shared tables.
 */
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/failure_text.h"
#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/convert_batch.h"
#include "cli/convert_options.h"
#include "cli/depfile.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "conversion/check_settings.h"
#include "conversion/option_words.h"
#include "conversion/parse_int32.h"

namespace skarvo::cli {
namespace {

// An option's line of --help: the option, then its text from column 34.
std::string HelpLine(std::string option, std::string_view text) {
    // Two leading spaces and 31 padded characters put the text in column 34, in line with the
    // continuation lines typed out by hand in ConvertUsage. An option of 31 characters or more
    // still gets one space, so its text starts further right instead of running into it.
    option.resize(std::max<std::size_t>(option.size() + 1, 31), ' ');
    return "  " + option + std::string(text) + "\n";
}

std::string ConvertUsage() {
    return "Usage: skarvo-sprite convert [OPTIONS] IMAGE...\n"
           "\n"
           "Converts each PNG, JPEG or BMP image into a sprite file next to it: the image's\n"
           "path without its extension, then \".\" (or \"_\"), then \"spr\", \"asm\" or \"c\"\n"
           "(with a header beside it, ending in \"h\"). An existing file of that name is replaced.\n"
           "\n"
           "Options:\n" +
           HelpLine("--mode " + WordList(ColourModeWords, "|", "|"), "colour mode (default 32)") +
           HelpLine("--dither " + WordList(DitherKindWords, "|", "|"),
                    "how modes 16 and 32 show colours they cannot hold: error") +
           "                                 diffusion, a positional pattern that keeps unchanged parts\n"
           "                                 of animation frames the same, or the nearest colour; colours\n"
           "                                 the mode holds stay exact (default: each channel keeps its\n"
           "                                 top bits)\n" +
           HelpLine("--mask " + WordList(MaskTypeWords, "|", "|"), "mask kind (default alpha)") +
           HelpLine("--format " + WordList(OutputFormatWords, "|", "|"),
                    "binary sprite file, assembler source, or C source: an array") +
           "                                 NAME_spr[] holding the binary file and NAME_spr_size, where\n"
           "                                 NAME is the label name with every character other than an\n"
           "                                 ASCII letter, digit or _ made _, and _ before a leading\n"
           "                                 digit (default binary)\n"
           "  --underscore                   \"_\" between base name and extension instead of \".\"\n"
           "  --no-rle                       no RLE compression (default: compress where it pays)\n"
           "  --shadow                       add a drop shadow (alpha mask only)\n"
           "  --name TEXT                    label name for assembler and C output (default: from the\n"
           "                                 file name)\n"
           "  --x-origin TEXT                x origin (default 0); -1 means the centre,\n"
           "                                 as does a text that is not a number, with a\n"
           "                                 warning (and then y is the centre too)\n"
           "  --y-origin TEXT                y origin, likewise (default 0)\n"
           "  --frames WxH                   cut the image into frames of W x H pixels, left to right,\n"
           "                                 then top to bottom, each converted as an image of its own:\n"
           "                                 binary files BASE_0.spr, BASE_1.spr, ...; one assembler\n"
           "                                 file with the sprites NAME_0, NAME_1, ...; one C file with\n"
           "                                 an array per frame, the table NAME_frames[] of the frames\n"
           "                                 written and NAME_frame_count. The image's width and height\n"
           "                                 must be multiples of W and H\n"
           "  --skip-empty                   with --frames: leave out fully transparent frames; the\n"
           "                                 others keep their numbers\n"
           "  -j N, --jobs N                 threads to use (default: number of cores): up to N files at once,\n"
           "                                 the largest first; with at most N/2 files, or once no file is left\n"
           "                                 to start, a large image gets two threads\n"
           "  --depfile FILE                 after the run, write FILE for make or ninja: a rule that\n"
           "                                 names the files written and the images they were made from\n"
           "  --help                         show this help\n"
           "\n"
           "Exit status: 0 when every file converted, 1 when any failed (each failure is\n"
           "printed and the others still convert), 2 for a usage error.\n";
}

// What one run needs, filled by ParseConvertArguments and only read by ConvertImages. An empty
// Depfile means that none is written.
struct ConvertOptions {
    ConversionSettings Settings;
    unsigned Jobs = DefaultJobs();
    std::vector<std::string> Images;
    std::string Depfile;
    bool Help = false;
};

// An option without a short letter still needs a code of its own, distinct from 'h', 'j' and the
// codes that fall through to ApplyConversionOption.
enum : int { DepfileOption = FirstCommandOption };

ConvertOptions ParseConvertArguments(const std::vector<std::string>& args) {
    static constexpr option OwnOptions[] = {
        {"jobs", required_argument, nullptr, 'j'},
        {"help", no_argument, nullptr, 'h'},
        {"depfile", required_argument, nullptr, DepfileOption},
    };
    // Static, so the joined table is built on the first call only and stays valid while
    // ReadOptions uses its data.
    static const std::vector<option> LongOptions = WithConversionOptions(OwnOptions);
    ConvertOptions options;
    // What ReadOptions returns becomes the list of images. The short options "hj:" must agree with
    // OwnOptions: the colon says that -j takes a value, as required_argument does for --jobs.
    options.Images = ReadOptions(args, "hj:", LongOptions.data(), [&](int code, const char* value) {
        // An option without an argument may come with a null value, from which a std::string must
        // not be built.
        const std::string text = value != nullptr ? value : "";
        switch (code) {
            case 'h': options.Help = true; break;
            case 'j': options.Jobs = ParseJobs(text); break;
            case DepfileOption: options.Depfile = text; break;
            // Every code not handled above is taken for a conversion option, so a new option of
            // this command needs its own case.
            default: ApplyConversionOption(code, text, options.Settings); break;
        }
    });
    // Once all options are read, as --mask may come after --shadow.
    CheckSettings(options.Settings);
    // A request for help is accepted without an image.
    if (!options.Help && options.Images.empty()) throw UsageError("no image given");
    return options;
}

// Whether ParseInt32 accepts the text; the number itself is dropped. Only Error counts as a
// refusal, and any other exception passes through.
bool Parses(const std::string& text) {
    try {
        ParseInt32(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The format's rule stands (a text that is not a number means the centre),
// but a typo that moves the hot spot should not pass unseen.
void WarnOfOriginsThatAreNotNumbers(const ConversionSettings& settings) {
    // At most one warning is printed: with x "abc" and y "5" the first already says that y is
    // centred too, while x "3" and y "abc" reach the second. Neither changes the exit status.
    if (!Parses(settings.XOriginText)) {
        std::cerr << Printable("warning: --x-origin \"" + settings.XOriginText +
                               "\" is not a number: the centre is used for both x and y")
                  << "\n";
    } else if (!Parses(settings.YOriginText)) {
        std::cerr << Printable("warning: --y-origin \"" + settings.YOriginText +
                               "\" is not a number: the centre is used for y")
                  << "\n";
    }
}

int ConvertImages(const ConvertOptions& options) {
    WarnOfOriginsThatAreNotNumbers(options.Settings);
    // Before the batch starts its threads, so that they inherit the blocked signals.
    TemporaryFiles temporaries;
    // Declared after temporaries, so it is destroyed first and never outlives what it watches. It
    // also covers the writing of the depfile below.
    const SignalCleanup cleanup(temporaries);
    std::vector<std::string> outputs;
    std::vector<std::string> images;
    // The settings callback spells out its reference return type, since a deduced one would copy
    // the settings. The second callback is called on one thread in image order, so the two lists
    // need no lock.
    const int status = ConvertBatch(
        options.Images, [&](std::size_t) -> const ConversionSettings& { return options.Settings; }, options.Jobs,
        Limits{}, temporaries,
        [&](std::size_t image, const std::vector<std::string>& written) {
            outputs.insert(outputs.end(), written.begin(), written.end());
            // Reached for converted images only: if the second of three fails, the lists hold the
            // first and third with their files.
            images.push_back(options.Images[image]);
            // An empty line makes the batch print nothing for this image.
            return std::string();
        });
    // The depfile is written even after a failed image, naming just those that converted.
    if (options.Depfile.empty()) return status;
    try {
        WriteDepfile(options.Depfile, outputs, images, temporaries);
    } catch (...) {
        std::cerr << FailureText(options.Depfile, std::current_exception()) << "\n";
        // A depfile that cannot be written fails the run even when every image converted.
        return ExitFailure;
    }
    return status;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    return RunSubcommand<ConvertOptions>("convert", ConvertUsage(), args, ParseConvertArguments, ConvertImages);
}

}  // namespace skarvo::cli
