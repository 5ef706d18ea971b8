/*
 * Gets memory sizes from sysconf and /proc/meminfo; a failure to open, read or find MemAvailable
 * falls back to the physical total.
 */
#include "base/available_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace skarvo {

uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // An unknown size counts as unlimited.
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t AvailableMemory() {
    // One read of a few hundred bytes: this is asked for once per conversion.
    std::array<char, 4096> text{};
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PhysicalMemory();
    // The byte held back stays zero and ends the text for strstr.
    const ssize_t got = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    const char* line = got > 0 ? std::strstr(text.data(), "MemAvailable:") : nullptr;
    if (line == nullptr) return PhysicalMemory();
    // The kernel gives the figure in units of 1024 bytes: 2048 becomes 2097152.
    return std::strtoull(line + std::strlen("MemAvailable:"), nullptr, 10) * 1024;
}

}  // namespace skarvo
