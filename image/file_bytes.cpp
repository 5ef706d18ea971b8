#include "image/file_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "image/image_error.h"

namespace skarvo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

ImageError SystemError(const std::string& path, int error) {
    return ImageError(path + ": " + std::strerror(error));
}

// From this size on a file gets a mapping of its own, whose pages can be
// given back one by one; smaller ones come from the heap.
constexpr std::size_t OwnMappingBytes = std::size_t{1} << 20;
// Read-past memory goes back in steps of at least this much, to keep the
// system calls few.
constexpr std::size_t ReleaseStep = std::size_t{1} << 20;

#ifdef MAP_POPULATE
constexpr int PopulateFlag = MAP_POPULATE;
#else
constexpr int PopulateFlag = 0;
#endif

std::size_t PageSize() {
    const long size = ::sysconf(_SC_PAGE_SIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

void FileBytesRelease::operator()(uint8_t* bytes) const noexcept {
    if (Mapped > 0) {
        ::munmap(bytes, Mapped);
    } else {
        std::free(bytes);
    }
}

FileBytes::FileBytes(std::size_t size) : size_(size) {
    if (size < OwnMappingBytes) {
        bytes_ = std::unique_ptr<uint8_t[], FileBytesRelease>(static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size)));
        if (!bytes_) throw std::bad_alloc();
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | PopulateFlag, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    bytes_ = std::unique_ptr<uint8_t[], FileBytesRelease>(static_cast<uint8_t*>(mapped), FileBytesRelease{size});
}

FileBytes FileBytes::CopyOf(std::span<const uint8_t> bytes) {
    FileBytes copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

void FileBytes::ReleaseBefore(std::size_t offset) noexcept {
    if (bytes_.get_deleter().Mapped == 0 || offset < released_ + ReleaseStep) return;
    const std::size_t end = std::min(offset, size_) / PageSize() * PageSize();
    if (end <= released_) return;
    ::madvise(bytes_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

FileBytes ReadWholeFile(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw SystemError(path, errno);
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) {
        throw SystemError(path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw SystemError(path, EISDIR);
    }
    // A device such as /dev/zero would never end.
    if (!S_ISREG(status.st_mode)) {
        throw ImageError(path + ": not a regular file");
    }
    FileBytes bytes(static_cast<std::size_t>(status.st_size));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < bytes.size()) {
        if (std::ferror(file.get())) {
            throw SystemError(path, errno != 0 ? errno : EIO);
        }
        bytes.Shrink(got);  // the file shrank since fstat
    }
    return bytes;
}

}  // namespace skarvo
