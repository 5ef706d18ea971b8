#pragma once

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "conversion/spare_threads.h"
#include "output/temporary_files.h"

namespace skarvo {

// What a conversion shares with the others of its batch; a conversion on
// its own shares nothing.
struct BatchShare {
    // The threads the conversion may use.
    ConversionThreads Threads = ConversionThreads::Two;
    // The memory the conversions of the batch may hold at once; without one,
    // the memory available now is the conversion's alone.
    MemoryBudget* Memory = nullptr;
    // The batch's threads that have no file left: on one thread, a large
    // image takes one that comes free meanwhile as its second.
    SpareThreads* Spare = nullptr;
    // The gate every file passes.
    TemporaryFiles* Temporaries = nullptr;
};

}  // namespace skarvo
