#pragma once

#include <cstdint>
#include <string>

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "image/rgba_image.h"

namespace skarvo {

// How a sheet is cut: Columns x Rows frames of FrameWidth x FrameHeight
// pixels, numbered left to right, then top to bottom.
struct FrameGrid {
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;

    int64_t Count() const { return int64_t{Columns} * Rows; }
};

// A sheet is cut into at most this many frames: each costs a file, or a few
// lines of source, and is held in mind until the set is complete. Real
// sheets hold far fewer.
inline constexpr int64_t MaxFrames = int64_t{1} << 20;

// The frames of an image of this size. Throws Error when the image is not a
// whole number of frames each way, holds none, or holds more than MaxFrames.
FrameGrid PlanFrameGrid(int32_t imageWidth, int32_t imageHeight, int32_t frameWidth, int32_t frameHeight);

// Frame number `frame` of the sheet, as an image of its own.
RgbaImage CutFrame(const RgbaImage& sheet, const FrameGrid& grid, int64_t frame);

// Whether every pixel of the image is fully transparent (alpha 0).
bool IsFullyTransparent(const RgbaImage& image);

// A decoded sheet with its frames planned.
struct DecodedSheet {
    RgbaImage Image;
    FrameGrid Grid;
    // The sheet and the conversion of one frame, given back when this goes.
    MemoryBudget::Reservation Memory;
};

// Decodes the image file and plans its frames as soon as its size is known:
// a sheet that is not a whole number of frames, or whose frames the format
// cannot hold, is refused before any row is decoded. Frames are converted
// one at a time, so the sheet and one frame's conversion are reserved.
// Throws Error or std::bad_alloc.
DecodedSheet DecodeSheet(const std::string& inputPath, const ConversionSettings& settings, MemoryBudget& memory);

}  // namespace skarvo
