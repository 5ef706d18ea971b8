#pragma once

#include <string>

#include "conversion/conversion_settings.h"
#include "conversion/sprite.h"
#include "image/rgba_image.h"

namespace skarvo {

// The blocks of a sprite, built and not yet shadowed or compressed, and the
// image they were built from, which nothing reads any more.
struct BuiltBlocks {
    Sprite Blocks;
    RgbaImage SpentImage;
    // Whether a second thread built the blocks while the image was decoded.
    bool SecondThreadRan = false;
};

// Decodes the image file, lays out the sprite and builds its pattern and
// mask. With two threads, a large image is built band by band on a second
// thread while the rows below are still being decoded. The sprite is planned
// before any row is decoded: one that the format or this machine's memory
// cannot hold is refused first. Throws Error or std::bad_alloc.
BuiltBlocks DecodeAndBuild(const std::string& inputPath, const ConversionSettings& settings,
                           ConversionThreads threads);

}  // namespace skarvo
