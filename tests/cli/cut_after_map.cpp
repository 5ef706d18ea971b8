#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

// Loaded into skarvo-sprite with LD_PRELOAD: the moment the program maps the
// file named by SKARVO_TEST_CUT_FILE, cuts it to SKARVO_TEST_CUT_TO bytes, as
// an editor that saves in place (truncate, then write) may at any moment of a
// decoding. Mappings of every other file are left alone.
extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    using Map = void* (*)(void*, size_t, int, int, int, off_t);
    // Found without a guarded static: a sanitizer's runtime maps memory
    // before it can take the guard's lock.
    static std::atomic<Map> next{nullptr};
    Map found = next.load(std::memory_order_acquire);
    if (found == nullptr) {
        found = reinterpret_cast<Map>(::dlsym(RTLD_NEXT, "mmap"));
        next.store(found, std::memory_order_release);
    }
    void* mapped = found(address, length, protection, flags, fd, offset);
    const char* path = std::getenv("SKARVO_TEST_CUT_FILE");
    const char* cutTo = std::getenv("SKARVO_TEST_CUT_TO");
    struct stat mappedFile {};
    struct stat named {};
    if (mapped != MAP_FAILED && fd >= 0 && path != nullptr && cutTo != nullptr && ::fstat(fd, &mappedFile) == 0 &&
        ::stat(path, &named) == 0 && mappedFile.st_dev == named.st_dev && mappedFile.st_ino == named.st_ino) {
        if (::truncate(path, std::strtoll(cutTo, nullptr, 10)) != 0) std::abort();
    }
    return mapped;
}
