#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "conversion/spare_threads.h"
#include "job/sprite_names.h"
#include "output/temporary_files.h"

namespace skarvo {

// Converts one image file into a sprite file next to it. The conversions of
// a batch that run at the same time share batchMemory; without one, the
// memory available now is this conversion's alone. On one thread, a large
// image takes one of the batch's spareThreads that comes free as its second.
// The files pass temporaries' gate, when given. Returns the files of an
// earlier run that this one left out, as ConvertSheet does. Throws Error or
// std::bad_alloc; keeps no state between calls.
std::vector<std::string> ConvertFile(const std::string& inputPath, const ConversionSettings& settings,
                                     ConversionThreads threads = ConversionThreads::Two,
                                     MemoryBudget* batchMemory = nullptr, SpareThreads* spareThreads = nullptr,
                                     TemporaryFiles* temporaries = nullptr);

}  // namespace skarvo
