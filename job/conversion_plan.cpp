/*
 * Works out from an image's size and the settings what its conversion needs, and claims the memory
 * for it. Names are checked first, then the frame grid and layout are planned, and the resulting
 * byte count is reserved last, so input refused earlier takes nothing from the budget. The
 * reservation travels inside the returned plan, which must therefore live as long as the
 * conversion.
 */
#include "job/conversion_plan.h"

#include "base/error.h"
#include "base/text_format.h"

namespace skarvo {

ConversionPlan PlanConversion(const SpriteNames& names, const ConversionSettings& settings, int32_t width,
                              int32_t height, const BatchShare& batch, MemoryBudget& memory, const Limits& limits) {
    ConversionPlan plan;
    plan.Names = names;
    CheckSpriteNames(plan.Names, settings);

    uint64_t bytes = 0;
    if (CutsFrames(settings)) {
        // Frames are converted one at a time: the sheet and one frame's conversion.
        const FrameGrid& grid =
            plan.Frames.emplace(PlanFrameGrid(width, height, settings.FrameWidth, settings.FrameHeight, limits));
        plan.Layout = PlanSpriteLayout(grid.FrameWidth, grid.FrameHeight, settings);
        // The 64-bit first factor keeps the product from wrapping: a 40000 x 40000 sheet takes
        // 6,400,000,000 bytes.
        bytes = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4 +
                BytesToConvert(grid.FrameWidth, grid.FrameHeight, SizesOf(plan.Layout));
    } else {
        plan.Layout = PlanSpriteLayout(width, height, settings);
        bytes = BytesToConvert(width, height, SizesOf(plan.Layout));
        if (int64_t{width} * height >= limits.MinPixelsForTwoThreads) {
            // With one thread and no spare ones to draw on, Helper stays None.
            if (batch.Threads == ConversionThreads::Two) {
                plan.Helper = SecondThread::Own;
            } else if (batch.Spare != nullptr) {
                plan.Helper = SecondThread::Spare;
            }
        }
    }
    if (!memory.Reserve(bytes, plan.Memory)) {
        constexpr uint64_t bytesPerMib = uint64_t{1} << 20;
        throw Error(std::string(plan.Frames ? "a sheet of " : "an image of ") + SizeText(width, height) +
                    " pixels needs " + std::to_string(bytes / bytesPerMib) + " MiB to convert, more than the " +
                    std::to_string(memory.Total() / bytesPerMib) + " MiB of memory available");
    }
    return plan;
}

}  // namespace skarvo
