#pragma once

#include <cstdint>

namespace skarvo {

// The memory the system could give this process now without swapping
// (MemAvailable); the whole of it where that cannot be read.
uint64_t AvailableMemory();

// All of this machine's memory: cheap to ask for, for a first check.
uint64_t PhysicalMemory();

}  // namespace skarvo
