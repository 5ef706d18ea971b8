/*
 * Turns the options that shape a conversion into ConversionSettings, and settings back into option
 * words. WithConversionOptions builds the table that getopt_long matches names against, and
 * ApplyConversionOption takes the codes from it one at a time, changing the settings or throwing
 * UsageError. ConversionOptionWords goes the other way through the same word tables, so a new
 * option needs an entry in the table, a case and a word. The job count is read apart from these,
 * as it leaves the settings alone.
 */
#include "cli/convert_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "batch/batch_runner.h"
#include "cli/subcommand.h"
#include "conversion/option_words.h"

namespace skarvo::cli {
namespace {

// The null flag makes getopt_long return the code itself. There is no closing entry here, as
// WithConversionOptions still has to add the command's own options behind these.
constexpr option ConversionLongOptions[] = {
    {"mode", required_argument, nullptr, ModeOption},        {"mask", required_argument, nullptr, MaskOption},
    {"format", required_argument, nullptr, FormatOption},    {"underscore", no_argument, nullptr, UnderscoreOption},
    {"no-rle", no_argument, nullptr, NoRleOption},           {"shadow", no_argument, nullptr, ShadowOption},
    {"name", required_argument, nullptr, NameOption},        {"x-origin", required_argument, nullptr, XOriginOption},
    {"y-origin", required_argument, nullptr, YOriginOption}, {"frames", required_argument, nullptr, FramesOption},
    {"skip-empty", no_argument, nullptr, SkipEmptyOption},   {"dither", required_argument, nullptr, DitherOption},
};

// "WxH": a frame's width and height in pixels. CheckSettings refuses a frame
// smaller than 1 x 1; 0x0 is refused here, as it would read as no frames.
void ParseFrameSize(const std::string& text, ConversionSettings& settings, const std::string& name) {
    // Takes the whole of digits or fails: from_chars skips no blanks and accepts no plus sign,
    // "32px" stops short of the end, an empty side is an error and 2147483648 is out of range. It
    // does accept a minus sign for a signed type, so that is turned away separately.
    const auto number = [](std::string_view digits, int32_t& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.starts_with('-') && error == std::errc() && end == digits.data() + digits.size();
    };
    // The first x splits the text, so "32x32x2" leaves "32x2" as the height, which number refuses.
    const std::size_t x = text.find_first_of("xX");
    int32_t width = 0;
    int32_t height = 0;
    // The test for npos has to come first: with "32" the width would be read from the whole text,
    // and x + 1 would wrap to 0 and give the height 32 as well.
    if (x == std::string::npos || !number(std::string_view(text).substr(0, x), width) ||
        !number(std::string_view(text).substr(x + 1), height) || (width == 0 && height == 0)) {
        throw UsageError(name +
                         " must be WIDTHxHEIGHT in pixels, each a whole number from 1 to 2147483647 (like "
                         "32x32), not '" +
                         text + "'");
    }
    // Set only once both numbers are good, so a refused text leaves the settings as they were.
    settings.FrameWidth = width;
    settings.FrameHeight = height;
}

// The value of an option that takes one of a table's words.
template <typename Table>
auto Choose(const Table& table, const std::string& text, const std::string& name) {
    const auto choice = ChoiceFor(table, text);
    // The message lists the words from the table that was searched, so it stays right when a word
    // is added there.
    if (!choice) throw UsageError(name + " must be " + WordList(table, ", ", " or ") + ", not '" + text + "'");
    return *choice;
}

}  // namespace

std::vector<option> WithConversionOptions(std::span<const option> own) {
    std::vector<option> table(std::begin(ConversionLongOptions), std::end(ConversionLongOptions));
    table.insert(table.end(), own.begin(), own.end());
    // getopt_long is given no length and stops at this entry, so it must come last.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

void ApplyConversionOption(int code, const std::string& text, ConversionSettings& settings, std::string_view typed) {
    const auto name = [&](const char* full) { return typed.empty() ? std::string(full) : std::string(typed); };
    switch (code) {
        case ModeOption: settings.ColourChoice = Choose(ColourModeWords, text, name("--mode")); break;
        case MaskOption: settings.MaskChoice = Choose(MaskTypeWords, text, name("--mask")); break;
        // Goes through SetFormat, as ConversionOptionWords reads the format back through FormatOf
        // rather than from a field.
        case FormatOption: SetFormat(settings, Choose(OutputFormatWords, text, name("--format"))); break;
        case UnderscoreOption: settings.UnderscoreSeparator = true; break;
        case NoRleOption: settings.RLECompression = false; break;
        case ShadowOption: settings.ShadowEnabled = true; break;
        case NameOption: settings.SpriteName = text; break;
        case XOriginOption: settings.XOriginText = text; break;
        case YOriginOption: settings.YOriginText = text; break;
        case FramesOption: ParseFrameSize(text, settings, name("--frames")); break;
        case SkipEmptyOption: settings.SkipEmptyFrames = true; break;
        case DitherOption: settings.Dither = Choose(DitherKindWords, text, name("--dither")); break;
    }
}

std::vector<std::string> ConversionOptionWords(const ConversionSettings& settings) {
    std::vector<std::string> words = {"--mode",   std::string(WordFor(ColourModeWords, settings.ColourChoice)),
                                      "--mask",   std::string(WordFor(MaskTypeWords, settings.MaskChoice)),
                                      "--format", std::string(WordFor(OutputFormatWords, FormatOf(settings)))};
    if (settings.UnderscoreSeparator) words.emplace_back("--underscore");
    // The option can only switch compression off, so its word stands for false, unlike those of
    // the flags around it.
    if (!settings.RLECompression) words.emplace_back("--no-rle");
    if (settings.ShadowEnabled) words.emplace_back("--shadow");
    if (!settings.SpriteName.empty()) words.insert(words.end(), {"--name", settings.SpriteName});
    words.insert(words.end(), {"--x-origin", settings.XOriginText, "--y-origin", settings.YOriginText});
    if (CutsFrames(settings)) {
        words.insert(words.end(),
                     {"--frames", std::to_string(settings.FrameWidth) + "x" + std::to_string(settings.FrameHeight)});
    }
    if (settings.SkipEmptyFrames) words.emplace_back("--skip-empty");
    if (settings.Dither)
        words.insert(words.end(), {"--dither", std::string(WordFor(DitherKindWords, *settings.Dither))});
    return words;
}

unsigned ParseJobs(const std::string& text) {
    // The checks run from left to right so that stoi sees one to four digits only: it cannot throw
    // or overflow, and "12x" is not read as 12. Leading zeros pass, so "0016" gives 16, while
    // "0000" fails the last test.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1) {
        throw UsageError("--jobs must be a whole number from 1 to 9999, not '" + text + "'");
    }
    return static_cast<unsigned>(std::stoi(text));
}

unsigned DefaultJobs() { return Cores(); }

}  // namespace skarvo::cli
