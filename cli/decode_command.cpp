#include <sys/stat.h>

#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/subcommand.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"
#include "output/save_rgba_png.h"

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

DecodeOptions ParseDecodeArguments(const std::vector<std::string>& args) {
    DecodeOptions options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (onlyFiles || args[i].empty() || args[i][0] != '-' || args[i] == "-") {
            options.Sprites.push_back(args[i]);
            continue;
        }
        const OptionArgument option = SplitOption(args[i], "-o");
        const std::string& arg = option.Name;
        const std::optional<std::string>& inlineValue = option.InlineValue;
        if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!inlineValue && i + 1 >= args.size()) throw UsageError("option " + arg + " needs a file name");
            options.Output = inlineValue ? *inlineValue : args[++i];
            if (options.Output->empty()) throw UsageError("option " + arg + " needs a file name");
        } else if (inlineValue) {
            throw UsageError("option " + arg + " takes no value");
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--force") {
            options.Force = true;
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (options.Help) return options;
    if (options.Sprites.empty()) throw UsageError("no sprite file given");
    if (options.Output && options.Sprites.size() > 1) {
        throw UsageError("-o names the output of a single SPRITE, but " + std::to_string(options.Sprites.size()) +
                         " were given");
    }
    return options;
}

bool NameTaken(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Messages name the sprite or the PNG file they are about; one that names
// neither is about the sprite.
std::string DecodeFailureText(const std::string& path, const std::string& output, const std::string& message) {
    return message.starts_with(output + ":") ? message : FailureText(path, message);
}

int DecodeSprites(const DecodeOptions& options) {

    int status = ExitSuccess;
    for (const std::string& path : options.Sprites) {
        // The sprite's own name with ".png" added never names the image it was made from.
        const std::string output = options.Output ? *options.Output : path + ".png";
        try {
            // Saves reading the sprite in vain; SaveRgbaPng itself never replaces
            // a file that appears meanwhile.
            if (!options.Force && NameTaken(output)) {
                std::cerr << output << ": already exists; use --force to replace it\n";
                status = ExitFailure;
                continue;
            }
            SaveRgbaPng(output, SpriteToImage(ReadSprite(path)),
                        options.Force ? ExistingFile::Replace : ExistingFile::Keep);
        } catch (const std::bad_alloc&) {
            std::cerr << path << ": not enough memory to decode this sprite\n";
            status = ExitFailure;
        } catch (const std::exception& error) {
            std::cerr << DecodeFailureText(path, output, error.what()) << "\n";
            status = ExitFailure;
        }
    }
    return status;
}

}  // namespace

int RunDecode(const std::vector<std::string>& args) {
    return RunSubcommand<DecodeOptions>("decode", DecodeUsage, args, ParseDecodeArguments, DecodeSprites);
}

}  // namespace skarvo::cli
