#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "job/sprite_names.h"
#include "output/temporary_files.h"

namespace skarvo {

// What a conversion leaves on disk.
struct ConvertedFiles {
    std::vector<std::string> Written;
    // Files of frames that an earlier run wrote and this one left out as
    // fully transparent: they stay as they are.
    std::vector<std::string> LeftOver;
};

// Converts one image file into a sprite file next to it. The conversions of
// a batch that run at the same time share batchMemory; without one, the
// memory available now is this conversion's alone. The files pass temporaries' gate, when given. Throws Error or
// std::bad_alloc; keeps no state between calls.
ConvertedFiles ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                           ConversionThreads threads = ConversionThreads::Two, MemoryBudget* batchMemory = nullptr,
                           TemporaryFiles* temporaries = nullptr);

}  // namespace skarvo
