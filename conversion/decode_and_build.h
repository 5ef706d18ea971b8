#pragma once

#include <string>

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// The blocks of a sprite, built and not yet shadowed or compressed, and the
// image they were built from, which nothing reads any more.
struct BuiltBlocks {
    Sprite Blocks;
    RgbaImage SpentImage;
    // Whether a second thread built the blocks.
    bool SecondThreadRan = false;
    // The memory the conversion holds, given back when this goes.
    MemoryBudget::Reservation Memory;
};

// Decodes the image file, lays out the sprite and builds its pattern and
// mask. With two threads, a large image is built band by band on a second
// thread while the rows below are still being decoded. The sprite is planned
// before any row is decoded: one that the format cannot hold, or that the
// memory budget cannot hold even alone, is refused first; one that fits only
// once other conversions of the batch have finished waits for them.
// Throws Error or std::bad_alloc.
BuiltBlocks DecodeAndBuild(const std::string& inputPath, const ConversionSettings& settings, ConversionThreads threads,
                           MemoryBudget& memory);

}  // namespace skarvo
