/*
 * Decodes sprites one at a time into PNG files. ParseDecodeArguments settles the whole command
 * line before any sprite is read; DecodeSprites then takes each path through ReadSprite,
 * SpriteToImage and SaveRgbaPng under ForEachFile, so that an exception ends the work on that
 * sprite alone. One TemporaryFiles, which SignalCleanup is given too, serves the whole run.
 */
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "output/save_rgba_png.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo::cli {
namespace {

constexpr const char* DecodeUsage =
    "Usage: skarvo-sprite decode [OPTIONS] SPRITE...\n"
    "\n"
    "Turns each binary sprite file into an 8-bit RGBA PNG image, by default next to\n"
    "it under the sprite's file name with \".png\" appended (ship.spr gives\n"
    "ship.spr.png). Mode 64 colours come back exactly, Mode 32 colours widened to\n"
    "8 bits; Mode 16 is lossy, each byte giving the mean colour of the colours that\n"
    "encode to it. Alpha comes from the mask: an alpha mask as it is, a bitmask as\n"
    "0 or 255, no mask as 255.\n"
    "\n"
    "Options:\n"
    "  -o FILE, --output FILE         write the PNG to FILE (only with a single SPRITE)\n"
    "  --force                        replace an existing PNG file\n"
    "  --help                         show this help\n"
    "\n"
    "Exit status: 0 when every file was decoded, 1 when any failed (each failure is\n"
    "printed and the others are still decoded), 2 for a usage error.\n";

struct DecodeOptions {
    std::optional<std::string> Output;
    bool Force = false;
    bool Help = false;
    std::vector<std::string> Sprites;
};

// --output shares the code of -o, so both spellings reach the same case in ParseDecodeArguments.
// The entry of zeros ends the table for getopt_long.
constexpr option DecodeLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"force", no_argument, nullptr, 'F'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

DecodeOptions ParseDecodeArguments(const std::vector<std::string>& args) {
    DecodeOptions options;
    // 'F' is only the code of --force: the short options are "h" and "o".
    const auto handle = [&](int code, const char* value) {
        switch (code) {
            case 'h': options.Help = true; break;
            case 'o':
                // An empty value, as "--output=" gives, still counts as an argument for
                // getopt_long, so it has to be refused here.
                if (*value == '\0') throw UsageError("option -o needs a file name");
                options.Output = value;
                break;
            case 'F': options.Force = true; break;
        }
    };
    options.Sprites = ReadOptions(args, "ho:", DecodeLongOptions, handle, "a file name");
    // Help is answered before the checks below, so that --help works without a sprite.
    if (options.Help) return options;
    if (options.Sprites.empty()) throw UsageError("no sprite file given");
    // Every sprite would otherwise be written to the same name.
    if (options.Output && options.Sprites.size() > 1) {
        throw UsageError("-o names the output of a single SPRITE, but " + std::to_string(options.Sprites.size()) +
                         " were given");
    }
    return options;
}

// Uses lstat, not stat, so that a symbolic link whose target is gone still counts as taken. When
// lstat fails for whatever reason the name counts as free, and the save has the last word.
bool NameTaken(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

int DecodeSprites(const DecodeOptions& options, const Limits& limits) {
    // Before any thread starts, so that every thread inherits the blocked signals.
    TemporaryFiles temporaries;
    // Declared after temporaries and so destroyed before it: the object it was given outlives it.
    const SignalCleanup cleanup(temporaries);
    return ForEachFile(options.Sprites, [&](const std::string& path) {
        // The sprite's own name with ".png" added never names the image it was made from.
        const std::string output = options.Output ? *options.Output : path + ".png";
        // Saves reading the sprite in vain; SaveRgbaPng itself never replaces
        // a file that appears meanwhile.
        if (!options.Force && NameTaken(output)) throw Error(output, "already exists; use --force to replace it");
        // The sprite is read and converted before SaveRgbaPng is entered, so one that cannot be
        // read throws before the save begins.
        SaveRgbaPng(output, SpriteToImage(ReadSprite(path, limits)),
                    options.Force ? ExistingFile::Replace : ExistingFile::Keep, path, &temporaries);
    });
}

}  // namespace

int RunDecode(const std::vector<std::string>& args, const Limits& limits) {
    return RunSubcommand<DecodeOptions>("decode", DecodeUsage, args, ParseDecodeArguments,
                                        [&](const DecodeOptions& options) { return DecodeSprites(options, limits); });
}

}  // namespace skarvo::cli
