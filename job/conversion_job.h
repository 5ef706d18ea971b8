#pragma once

#include <string>
#include <vector>

#include "base/limits.h"
#include "conversion/conversion_settings.h"
#include "job/batch_share.h"
#include "job/sprite_names.h"

namespace skarvo {

// What a conversion leaves on disk.
struct ConvertedFiles {
    std::vector<std::string> Written;
    // Files of frames that an earlier run wrote and this one left out as
    // fully transparent: they stay as they are.
    std::vector<std::string> LeftOver;
};

// Converts one image file into sprite files next to it: its header is read
// and the conversion planned before any pixel is decoded; then decoding,
// pattern and mask, shadow, compression and writing, in that order. An image
// cut into frames (the settings' frame size) makes one sprite of each frame
// by the same steps: one binary file per frame (BASE_0.spr, BASE_1.spr,
// ...), or one assembler or C source holding every frame; with
// SkipEmptyFrames, a fully transparent frame is left out, the others keeping
// their numbers, and a sheet whose every frame is left out fails. Nothing is
// written unless everything converts. Throws Error or std::bad_alloc; keeps
// no state between calls.
ConvertedFiles ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                           const BatchShare& batch = {}, const Limits& limits = Limits{});
// The same for a caller that has named the sprite already (NameSprite), as a
// batch does to find files that would write the same output.
ConvertedFiles ConvertFile(const std::string& inputPath, const SpriteNames& names, const ConversionSettings& settings,
                           const BatchShare& batch, const Limits& limits = Limits{});

}  // namespace skarvo
