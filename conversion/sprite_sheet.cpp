#include "conversion/sprite_sheet.h"

#include <cstring>
#include <string>

#include "base/error.h"
#include "conversion/sprite_layout.h"
#include "image/decode_progress.h"
#include "image/load_rgba_image.h"

namespace skarvo {
namespace {

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// Refuses a sheet as soon as the decoder knows its size, and reserves its memory.
class SheetPlanner final : public DecodeProgress {
public:
    SheetPlanner(const ConversionSettings& settings, MemoryBudget& memory) : settings_(settings), memory_(memory) {}

    void Started(RgbaImage& image) override {
        grid_ = PlanFrameGrid(image.Width(), image.Height(), settings_.FrameWidth, settings_.FrameHeight);
        const SpriteLayout frameLayout = PlanSpriteLayout(grid_.FrameWidth, grid_.FrameHeight, settings_);
        const uint64_t bytes =
            image.ByteCount() + BytesToConvert(grid_.FrameWidth, grid_.FrameHeight, SizesOf(frameLayout));
        if (!memory_.Reserve(bytes, reservation_)) {
            constexpr uint64_t bytesPerMib = uint64_t{1} << 20;
            throw Error("a sheet of " + Size(image.Width(), image.Height()) + " pixels needs " +
                        std::to_string(bytes / bytesPerMib) + " MiB to convert, more than the " +
                        std::to_string(memory_.Total() / bytesPerMib) + " MiB of memory available");
        }
    }
    void RowsDone(int32_t) noexcept override {}
    void Abandoned() noexcept override {}

    const FrameGrid& Grid() const { return grid_; }
    MemoryBudget::Reservation TakeMemory() { return std::move(reservation_); }

private:
    const ConversionSettings& settings_;
    MemoryBudget& memory_;
    FrameGrid grid_;
    MemoryBudget::Reservation reservation_;
};

}  // namespace

FrameGrid PlanFrameGrid(int32_t imageWidth, int32_t imageHeight, int32_t frameWidth, int32_t frameHeight) {
    if (frameWidth < 1 || frameHeight < 1) throw Error("a frame must be at least 1 x 1 pixels");
    if (imageWidth % frameWidth != 0 || imageHeight % frameHeight != 0) {
        throw Error("the image of " + Size(imageWidth, imageHeight) + " pixels is not a whole number of frames of " +
                    Size(frameWidth, frameHeight) + ": its width must be a multiple of " + std::to_string(frameWidth) +
                    " and its height of " + std::to_string(frameHeight));
    }
    FrameGrid grid{frameWidth, frameHeight, imageWidth / frameWidth, imageHeight / frameHeight};
    if (grid.Count() == 0) {
        throw Error("the image of " + Size(imageWidth, imageHeight) + " pixels holds no frame");
    }
    if (grid.Count() > MaxFrames) {
        throw Error("the image of " + Size(imageWidth, imageHeight) + " pixels holds " + std::to_string(grid.Count()) +
                    " frames of " + Size(frameWidth, frameHeight) + ", more than the " + std::to_string(MaxFrames) +
                    " a sheet may hold; choose larger frames");
    }
    return grid;
}

RgbaImage CutFrame(const RgbaImage& sheet, const FrameGrid& grid, int64_t frame) {
    const auto column = static_cast<int32_t>(frame % grid.Columns);
    const auto row = static_cast<int32_t>(frame / grid.Columns);
    RgbaImage image(grid.FrameWidth, grid.FrameHeight);
    const std::size_t left = static_cast<std::size_t>(column) * grid.FrameWidth * 4;
    for (int32_t y = 0; y < grid.FrameHeight; ++y) {
        std::memcpy(image.Row(y), sheet.Row(row * grid.FrameHeight + y) + left, image.RowBytes());
    }
    return image;
}

bool IsFullyTransparent(const RgbaImage& image) {
    const uint8_t* pixel = image.Data();
    for (std::size_t i = 0; i < image.ByteCount(); i += 4) {
        if (pixel[i + 3] != 0) return false;
    }
    return true;
}

DecodedSheet DecodeSheet(const std::string& inputPath, const ConversionSettings& settings, MemoryBudget& memory) {
    SheetPlanner planner(settings, memory);
    DecodedSheet sheet;
    sheet.Image = LoadRgbaImage(inputPath, planner);
    sheet.Grid = planner.Grid();
    sheet.Memory = planner.TakeMemory();
    return sheet;
}

}  // namespace skarvo
