#pragma once

#include <cstdint>

#include "base/limits.h"
#include "image/image_file.h"

namespace skarvo::fuzz {

// The shipped limits, but within the memory a fuzzer may hold: a header
// that claims more is refused as too large, not the fuzzer run out.
inline Limits FuzzLimits() {
    Limits limits;
    limits.MemoryAvailable = uint64_t{256} << 20;
    return limits;
}

// Whether an opened image fits that memory, its decoder's working room
// included, before anything its size is allocated.
inline bool FitsFuzzMemory(const ImageFile& file, const Limits& limits) {
    return uint64_t{static_cast<uint32_t>(file.Width())} * static_cast<uint32_t>(file.Height()) * 8 <= limits.Memory();
}

}  // namespace skarvo::fuzz
