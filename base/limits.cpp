/*
 * Settles the memory bound: a given 0 counts, otherwise each call asks again.
 */
#include "base/limits.h"

#include "base/available_memory.h"

namespace skarvo {

uint64_t Limits::Memory() const { return MemoryAvailable ? *MemoryAvailable : AvailableMemory(); }

}  // namespace skarvo
