#pragma once

#include <cstdint>

namespace skarvo {

// The memory the system could give this process now without swapping
// (MemAvailable); the whole of it where that cannot be read.
uint64_t AvailableMemory();

}  // namespace skarvo
