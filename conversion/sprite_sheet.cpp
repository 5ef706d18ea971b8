/*
 * Splits a sheet image into equal frames and tells which of them are blank. PlanFrameGrid
 * validates the sizes and yields the grid that CutFrame then uses to find a frame by number.
 * CutFrame checks nothing itself, so it needs the sheet the grid was planned for and a frame from
 * 0 to Count() - 1.
 */
#include "conversion/sprite_sheet.h"

#include <cstring>
#include <string>

#include "base/error.h"
#include "base/text_format.h"
#include "conversion/check_settings.h"

namespace skarvo {

FrameGrid PlanFrameGrid(int32_t imageWidth, int32_t imageHeight, int32_t frameWidth, int32_t frameHeight,
                        const Limits& limits) {
    // Comes first because the remainders below need divisors other than zero.
    CheckFrameSize(frameWidth, frameHeight);
    if (imageWidth % frameWidth != 0 || imageHeight % frameHeight != 0) {
        throw Error("the image of " + SizeText(imageWidth, imageHeight) +
                    " pixels is not a whole number of frames of " + SizeText(frameWidth, frameHeight) +
                    ": its width must be a multiple of " + std::to_string(frameWidth) + " and its height of " +
                    std::to_string(frameHeight));
    }
    FrameGrid grid{frameWidth, frameHeight, imageWidth / frameWidth, imageHeight / frameHeight};
    // An image with a zero side passes the remainder test, since 0 is a multiple of anything, and
    // is caught here.
    if (grid.Count() == 0) {
        throw Error("the image of " + SizeText(imageWidth, imageHeight) + " pixels holds no frame");
    }
    if (grid.Count() > limits.MaxFrames) {
        throw Error("the image of " + SizeText(imageWidth, imageHeight) + " pixels holds " +
                    std::to_string(grid.Count()) + " frames of " + SizeText(frameWidth, frameHeight) +
                    ", more than the " + std::to_string(limits.MaxFrames) + " a sheet may hold; choose larger frames");
    }
    return grid;
}

RgbaImage CutFrame(const RgbaImage& sheet, const FrameGrid& grid, int64_t frame) {
    // With 3 columns, frame 4 is in column 1 (4 % 3) and row 1 (4 / 3).
    const auto column = static_cast<int32_t>(frame % grid.Columns);
    const auto row = static_cast<int32_t>(frame / grid.Columns);
    RgbaImage image(grid.FrameWidth, grid.FrameHeight);
    // Byte offset of the frame within a sheet row at 4 bytes per pixel: column 1 of 32-pixel
    // frames starts at 128.
    const std::size_t left = static_cast<std::size_t>(column) * grid.FrameWidth * 4;
    for (int32_t y = 0; y < grid.FrameHeight; ++y) {
        std::memcpy(image.Row(y), sheet.Row(row * grid.FrameHeight + y) + left, image.RowBytes());
    }
    return image;
}

bool IsFullyTransparent(const RgbaImage& image) {
    const uint8_t* pixel = image.Data();
    // Alpha is the fourth byte of each pixel. The first one that is not 0 settles it, and an image
    // without pixels counts as transparent.
    for (std::size_t i = 0; i < image.ByteCount(); i += 4) {
        if (pixel[i + 3] != 0) return false;
    }
    return true;
}

}  // namespace skarvo
