/*
 * Scales one sprite into a square and saves it as a PNG. RunThumbnail gives RunSubcommand a parser
 * and a runner that share the same limits: the parser turns the words into ThumbnailOptions or
 * throws UsageError, and only a complete set of options reaches WriteThumbnail. There the sprite
 * is read, checked for pixels, converted, fitted and saved, in that order, as a single-file run of
 * ForEachFile whose result becomes the command's.
 */
#include <string>
#include <vector>

#include "base/error.h"
#include "base/limits.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "image/fit_image.h"
#include "output/save_rgba_png.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo::cli {
namespace {

constexpr const char* ThumbnailUsage =
    "Usage: skarvo-sprite thumbnail [-s SIZE] SPRITE OUT.png\n"
    "\n"
    "Writes a picture of a binary sprite file as an 8-bit RGBA PNG that fits within\n"
    "SIZE x SIZE pixels, for file managers. The sprite is shown as the system shows\n"
    "it, transparent where its mask hides it. A sprite no larger than SIZE is\n"
    "enlarged by the largest whole factor that fits, each pixel a square; a larger\n"
    "one is reduced. A sprite of more than 4096 x 4096 pixels is refused. An\n"
    "existing OUT.png is replaced.\n"
    "\n"
    "Options:\n"
    "  -s SIZE, --size SIZE           the largest width and height, 1 to 4096 (default 128)\n"
    "  --help                         show this help\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when the sprite could not be read\n"
    "or the picture not written, 2 for a usage error.\n";

constexpr int32_t DefaultSize = 128;

// With Help set, Sprite and Output stay empty; RunSubcommand prints the help and returns before
// anything would use them.
struct ThumbnailOptions {
    int32_t Size = DefaultSize;
    bool Help = false;
    std::string Sprite;
    std::string Output;
};

// The last field is the code that the parser's switch sees, so --size and -s share one case, as do
// --help and -h.
constexpr option ThumbnailLongOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Digits alone pass, so "-5", "1e3" and " 64" are refused, while "0064" gives 64. The length is
// tested before std::stoi runs, which would throw std::out_of_range, not a UsageError, for a
// number too large for an int.
int32_t ParseSize(const std::string& text, int32_t maxSize) {
    // Nine digits still fit an int32_t.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1 || std::stoi(text) > maxSize) {
        throw UsageError("--size must be a whole number from 1 to " + std::to_string(maxSize) + ", not '" + text + "'");
    }
    return std::stoi(text);
}

ThumbnailOptions ParseThumbnailArguments(const std::vector<std::string>& args, const Limits& limits) {
    ThumbnailOptions options;
    const auto handle = [&](int code, const char* value) {
        switch (code) {
            case 'h': options.Help = true; break;
            case 's': options.Size = ParseSize(value, limits.MaxThumbnailSide); break;
        }
    };
    // The colon makes -s take a value, so ParseSize gets no nullptr to turn into a string.
    const std::vector<std::string> files = ReadOptions(args, "hs:", ThumbnailLongOptions, handle, "a number");
    // Has to come before the count of files, or --help on its own would be a usage error.
    if (options.Help) return options;
    if (files.size() != 2) {
        throw UsageError("thumbnail takes a SPRITE and an OUT.png file, but " + std::to_string(files.size()) +
                         (files.size() == 1 ? " file was" : " files were") + " given");
    }
    options.Sprite = files[0];
    options.Output = files[1];
    return options;
}

int WriteThumbnail(const ThumbnailOptions& options, const Limits& limits) {
    // Before any thread starts, so that every thread inherits the blocked signals.
    TemporaryFiles temporaries;
    // Declared after temporaries, so it is destroyed first and the object it was given outlives
    // it.
    const SignalCleanup cleanup(temporaries);
    return ForEachFile({options.Sprite}, [&](const std::string& path) {
        // Whatever a user has downloaded is shown within the thumbnailer's bound.
        Limits thumbnailLimits = limits;
        // Changes a copy, so the caller's limits keep their own sprite bound.
        thumbnailLimits.MaxSpritePixels = limits.MaxThumbnailSpritePixels;
        const SpriteFile sprite = ReadSprite(path, thumbnailLimits);
        // An empty side, as in 0 x 16, leaves nothing to scale, so it ends here with the size in
        // the message, before FitImage.
        if (sprite.Width == 0 || sprite.Height == 0) {
            throw Error(path, "a " + std::to_string(sprite.Width) + " x " + std::to_string(sprite.Height) +
                                  " sprite has no pixels to show");
        }
        // The converted image is a temporary that lasts to the end of this statement, long enough
        // for FitImage to read its view.
        const RgbaImage picture = FitImage(SpriteToImage(sprite).View(), options.Size);
        SaveRgbaPng(options.Output, picture, ExistingFile::Replace, path, &temporaries);
    });
}

}  // namespace

int RunThumbnail(const std::vector<std::string>& args, const Limits& limits) {
    return RunSubcommand<ThumbnailOptions>(
        "thumbnail", ThumbnailUsage, args, [&](const auto& words) { return ParseThumbnailArguments(words, limits); },
        [&](const ThumbnailOptions& options) { return WriteThumbnail(options, limits); });
}

}  // namespace skarvo::cli
