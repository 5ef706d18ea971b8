#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_settings.h"

namespace skarvo::cli {

// Codes of the options that shape a conversion, the same wherever they are
// read: on convert's command line and on the lines of a build list.
enum : int {
    ModeOption = 256,
    MaskOption,
    FormatOption,
    UnderscoreOption,
    NoRleOption,
    ShadowOption,
    NameOption,
    XOriginOption,
    YOriginOption,
    FramesOption,
    SkipEmptyOption,
    DitherOption,
    // A command's own options without a short form start here.
    FirstCommandOption
};

// A command's getopt_long table: the options that shape a conversion, then
// the command's own, then the closing entry of zeros.
std::vector<option> WithConversionOptions(std::span<const option> own);

// Applies one option that shapes a conversion, as ReadOptions hands it over.
// Throws UsageError for a bad value, naming the option as typed (its full
// name when typed is empty).
void ApplyConversionOption(int code, const std::string& value, ConversionSettings& settings,
                           std::string_view typed = {});

// Options that give these settings when read from the defaults, in the one
// form a build state records, so that equal settings give equal words:
//   --mode MODE --mask MASK --format FORMAT [--underscore] [--no-rle]
//   [--shadow] [--name NAME] --x-origin X --y-origin Y [--frames WxH]
//   [--skip-empty] [--dither KIND]
// each value spelt as its option takes it, a frame size in decimal. The
// order is this one, not the option table's or the help's, so that a state
// file stays valid when either is reordered.
std::vector<std::string> ConversionOptionWords(const ConversionSettings& settings);

// -j: the value of "--jobs N", and its default, the number of cores.
unsigned ParseJobs(const std::string& text);
unsigned DefaultJobs();

}  // namespace skarvo::cli
