#include "base/available_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace skarvo {
namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool FuzzingBuild = true;
#else
constexpr bool FuzzingBuild = false;
#endif

uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace

uint64_t AvailableMemory() {
    // A lying header must not read as the fuzzer running out of memory.
    if constexpr (FuzzingBuild) return uint64_t{256} << 20;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") return kib * 1024;
    }
    return PhysicalMemory();
}

}  // namespace skarvo
