#pragma once

#include <cstdint>
#include <string>

#include "base/limits.h"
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

// The frames of an image of this size. Throws Error when the image is not a
// whole number of frames each way, holds none, or holds more than
// limits.MaxFrames.
FrameGrid PlanFrameGrid(int32_t imageWidth, int32_t imageHeight, int32_t frameWidth, int32_t frameHeight,
                        const Limits& limits);

// Frame number `frame` of the sheet, as an image of its own.
RgbaImage CutFrame(const RgbaImage& sheet, const FrameGrid& grid, int64_t frame);

// Whether every pixel of the image is fully transparent (alpha 0).
bool IsFullyTransparent(const RgbaImage& image);

}  // namespace skarvo
