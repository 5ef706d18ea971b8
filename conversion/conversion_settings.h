#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sprite_format/colour_mode.h"

namespace skarvo {

// How a colour the mode cannot hold is matched: the nearest of the mode's
// colours, or a mix of them by a positional pattern or by error diffusion.
enum class DitherKind { None, Ordered, Diffusion };

// The option values of one conversion, as the window's controls stand when
// Convert is pressed (or as the command line gives them).
struct ConversionSettings {
    ColourMode ColourChoice = ColourMode::Mode32;
    MaskType MaskChoice = MaskType::Alpha;
    bool BinaryOutput = true;
    bool UnderscoreSeparator = false;
    bool RLECompression = true;
    bool ShadowEnabled = false;
    std::string SpriteName;
    std::string XOriginText = "0";
    std::string YOriginText = "0";

    // The command line's options beyond the window's controls, which the
    // window leaves at these values. With CSource, the sprite goes out as C
    // source and BinaryOutput is not read.
    bool CSource = false;
    // Cuts the image into frames of this size, left to right and then top to
    // bottom, each converted as an image of its own; 0 x 0 keeps it whole.
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    // Leaves out frames whose every pixel is fully transparent.
    bool SkipEmptyFrames = false;
    // Without a kind, each channel keeps its top bits, as stored sprites and
    // other tools expect. Mode 64 holds every colour and ignores it.
    std::optional<DitherKind> Dither = std::nullopt;

    bool operator==(const ConversionSettings&) const = default;
};

// What a conversion writes: a binary sprite file, assembler source, or C
// source (a .c file and its header).
enum class OutputFormat { Binary, Asm, C };
inline OutputFormat FormatOf(const ConversionSettings& settings) {
    if (settings.CSource) return OutputFormat::C;
    return settings.BinaryOutput ? OutputFormat::Binary : OutputFormat::Asm;
}
// The settings that FormatOf reads, set for a format.
inline void SetFormat(ConversionSettings& settings, OutputFormat format) {
    settings.CSource = format == OutputFormat::C;
    settings.BinaryOutput = format != OutputFormat::Asm;
}

// Whether the image is cut into frames.
inline bool CutsFrames(const ConversionSettings& settings) {
    return settings.FrameWidth != 0 || settings.FrameHeight != 0;
}

// The threads one conversion may use: a large image is decoded on one while
// the other builds the sprite from the rows decoded so far. A batch that
// already keeps every core busy with other files gives each file one.
enum class ConversionThreads { One, Two };

}  // namespace skarvo
