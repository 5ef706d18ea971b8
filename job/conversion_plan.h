#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/limits.h"
#include "conversion/block_builder.h"
#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "conversion/sprite_layout.h"
#include "conversion/sprite_sheet.h"
#include "job/batch_share.h"
#include "job/sprite_names.h"

namespace skarvo {

// Everything the size of an image decides, made once from its header before
// any pixel is decoded.
struct ConversionPlan {
    // The output paths and the label, worked out once.
    SpriteNames Names;
    // Of the sprite, or of every frame of a sheet.
    SpriteLayout Layout;
    // How a sheet is cut; none for an image converted whole.
    std::optional<FrameGrid> Frames;
    // Whether the blocks are built beside the decoder, and on which thread.
    SecondThread Helper = SecondThread::None;
    // The memory the conversion holds, given back when the plan goes.
    MemoryBudget::Reservation Memory;
};

// Plans the conversion of an image of width x height pixels into the files
// the names give. Refuses, before
// anything is decoded, names the output cannot carry, a sheet that is not a
// whole number of frames, a sprite the format cannot hold and one the memory
// budget cannot hold even alone; one that fits only once other conversions
// of the batch have finished waits for them. Throws Error.
ConversionPlan PlanConversion(const SpriteNames& names, const ConversionSettings& settings, int32_t width,
                              int32_t height, const BatchShare& batch, MemoryBudget& memory, const Limits& limits);

}  // namespace skarvo
