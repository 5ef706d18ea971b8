/*
 * Describes sprites as text or as one JSON array on stdout. ReadSprite fills a SpriteFile with the
 * facts of one sprite, and DescribeAsText or DescribeAsJson turns it into a finished string, each
 * with its own helper for the two blocks. DescribeSprites prints these strings as they come and
 * adds the brackets and separators around them, which depend on whether a sprite has been
 * described yet.
 */
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/subcommand.h"
#include "conversion/option_words.h"
#include "sprite_format/sprite_reader.h"

namespace skarvo::cli {
namespace {

constexpr const char* InfoUsage =
    "Usage: skarvo-sprite info [OPTIONS] SPRITE...\n"
    "\n"
    "Describes each binary sprite file: its colour mode, flags, size, origin and\n"
    "the length of its pattern and mask blocks, with the uncompressed length and\n"
    "the ratio of a compressed block. Every block is checked on the way without\n"
    "being expanded; what follows the last block is not read.\n"
    "\n"
    "Options:\n"
    "  --json                         print a JSON array with one object per sprite\n"
    "  --help                         show this help\n"
    "\n"
    "Exit status: 0 when every file could be read, 1 when any could not (each\n"
    "failure is printed and the others are still described), 2 for a usage error.\n";

struct InfoOptions {
    bool Json = false;
    bool Help = false;
    std::vector<std::string> Sprites;
};

constexpr option InfoLongOptions[] = {
    {"json", no_argument, nullptr, 'J'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

InfoOptions ParseInfoArguments(const std::vector<std::string>& args) {
    InfoOptions options;
    // 'J' is only the code of --json: the short options are "h" alone.
    options.Sprites = ReadOptions(args, "h", InfoLongOptions, [&](int code, const char*) {
        switch (code) {
            case 'h': options.Help = true; break;
            case 'J': options.Json = true; break;
        }
    });
    // Help needs no sprite, so an empty list is an error only without it.
    if (!options.Help && options.Sprites.empty()) throw UsageError("no sprite file given");
    return options;
}

// The mask keeps the text to four digits: 0x12345 would give "0x2345". With "0x" and the closing
// null that is 7 of the 8 chars.
std::string HexWord(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

std::string Plural(std::size_t count, const char* unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// The share of the uncompressed length that is stored: 250 bytes for 1000 give 0.25, and a block
// that grew gives more than 1. Callers must rule out an uncompressed length of 0 first, as the
// division would give infinity or NaN, which JSON cannot hold.
double Ratio(const SpriteBlock& block) {
    return static_cast<double>(block.StoredLength) / static_cast<double>(block.UncompressedLength);
}

std::string BlockText(const SpriteBlock& block) {
    std::string text = Plural(block.StoredLength, "byte");
    if (!block.Compressed) return text + ", not compressed";
    text += ", RLE compressed from " + Plural(block.UncompressedLength, "byte");
    // An empty block has no ratio, so the percentage is left out. Otherwise 250 bytes for 1000 end
    // in " (25.0%)".
    if (block.UncompressedLength > 0) {
        char percent[32];
        std::snprintf(percent, sizeof percent, " (%.1f%%)", 100.0 * Ratio(block));
        text += percent;
    }
    return text;
}

// The number is the flags word as read, while the words come from the mask kind and the two
// Compressed fields, not from its bits.
std::string FlagsText(const SpriteFile& sprite) {
    std::string words(EntryFor(MaskTypeWords, sprite.MaskKind).Described);
    if (sprite.PatternBlock.Compressed) words += ", pattern compressed";
    if (sprite.MaskBlock.Compressed) words += ", mask compressed";
    if (!sprite.PatternBlock.Compressed && !sprite.MaskBlock.Compressed) words += ", not compressed";
    return HexWord(sprite.Flags) + " (" + words + ")";
}

std::string DescribeAsText(const std::string& path, const SpriteFile& sprite) {
    std::string text = Printable(path) + ":\n";
    text += "  form:          Mode " + std::to_string(sprite.Mode) + " (" + HexWord(sprite.FormWord) + ")\n";
    text += "  flags:         " + FlagsText(sprite) + "\n";
    text += "  width:         " + Plural(static_cast<std::size_t>(sprite.Width), "pixel") + "\n";
    text += "  height:        " + Plural(static_cast<std::size_t>(sprite.Height), "pixel") + "\n";
    text += "  origin:        x " + std::to_string(sprite.XOrigin) + ", y " + std::to_string(sprite.YOrigin) + "\n";
    text += "  pattern block: " + BlockText(sprite.PatternBlock) + "\n";
    text +=
        "  mask block:    " + (sprite.MaskKind == MaskType::Solid ? std::string("none") : BlockText(sprite.MaskBlock)) +
        "\n";
    return text;
}

// A JSON string. File names need not be UTF-8, JSON text must be: a byte that
// does not belong to a valid UTF-8 sequence becomes U+FFFD.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\') {
                out += '\\';
                out += static_cast<char>(byte);
            } else if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence. 0x80 to 0xBF only continue one, and 0xC0
        // and 0xC1 could only start an overlong form of a single byte, so they get 0, which means
        // invalid.
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (byte > 0xF4) length = 0;
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        // Two-byte sequences need no further check, as a lead byte of 0xC2 or more already rules
        // out their overlong forms.
        if (valid && length > 2) {
            // Overlong forms, UTF-16 surrogates and code points beyond U+10FFFF.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // After 0xE0 a second byte below 0xA0 is overlong, and so is one below 0x90 after
            // 0xF0. 0xED with 0xA0 or more is a surrogate, and 0xF4 with 0x90 or more lies beyond
            // U+10FFFF.
            valid = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0) &&
                    !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
        }
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // U+FFFD in UTF-8. Only one byte is skipped, so that a good character right behind a
            // bad lead byte survives: 0xC2 followed by "A" gives U+FFFD and "A". A surrogate such
            // as ED A0 80 becomes three of them.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

std::string BlockJson(const SpriteBlock& block) {
    std::string json = "{\"offset\": " + std::to_string(block.Offset) +
                       ", \"length\": " + std::to_string(block.StoredLength) +
                       ", \"compressed\": " + (block.Compressed ? "true" : "false") +
                       ", \"uncompressed_length\": " + std::to_string(block.UncompressedLength);
    // Readers must take "ratio" as optional: it is missing for an uncompressed or empty block,
    // while the other keys are always there.
    if (block.Compressed && block.UncompressedLength > 0) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.4f", Ratio(block));
        json += ", \"ratio\": " + std::string(ratio);
    }
    return json + "}";
}

// The object stays on one line. Only the path goes through JsonString, as the other values are
// numbers, fixed words or the mask's name from the table. Without a mask the key stays, with null
// as its value.
std::string DescribeAsJson(const std::string& path, const SpriteFile& sprite) {
    return "{\"file\": " + JsonString(path) + ", \"mode\": " + std::to_string(sprite.Mode) +
           ", \"form\": " + std::to_string(sprite.FormWord) + ", \"flags\": " + std::to_string(sprite.Flags) +
           ", \"mask\": \"" + std::string(EntryFor(MaskTypeWords, sprite.MaskKind).Named) +
           "\", \"width\": " + std::to_string(sprite.Width) + ", \"height\": " + std::to_string(sprite.Height) +
           ", \"x_origin\": " + std::to_string(sprite.XOrigin) + ", \"y_origin\": " + std::to_string(sprite.YOrigin) +
           ", \"pattern_block\": " + BlockJson(sprite.PatternBlock) + ", \"mask_block\": " +
           (sprite.MaskKind == MaskType::Solid ? std::string("null") : BlockJson(sprite.MaskBlock)) + "}";
}

int DescribeSprites(const InfoOptions& options, const Limits& limits) {
    // Each description is printed as soon as its file has been read, so that
    // it stands in order with the failures printed on stderr.
    bool first = true;
    if (options.Json) std::cout << "[";
    const int status = ForEachFile(options.Sprites, [&](const std::string& path) {
        // Throws before anything is printed for this sprite, so a failure leaves no half-written
        // object in the array.
        const SpriteFile sprite = ReadSprite(path, limits, SpriteReading::Facts);
        if (options.Json) {
            std::cout << (first ? "\n  " : ",\n  ") << DescribeAsJson(path, sprite) << std::flush;
        } else {
            std::cout << (first ? "" : "\n") << DescribeAsText(path, sprite) << std::flush;
        }
        // Reached only after a description was printed, so a failed sprite adds no separator: one
        // that fails between two good ones leaves two objects and a single comma.
        first = false;
    });
    // The array is closed even when sprites failed. If none could be described, the output is
    // "[]".
    if (options.Json) std::cout << (first ? "]\n" : "\n]\n");
    return status;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, const Limits& limits) {
    // The lambda brings limits along, as RunSubcommand is not given them.
    return RunSubcommand<InfoOptions>("info", InfoUsage, args, ParseInfoArguments,
                                      [&](const InfoOptions& options) { return DescribeSprites(options, limits); });
}

}  // namespace skarvo::cli
