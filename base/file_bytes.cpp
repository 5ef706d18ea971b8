#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/file_descriptor.h"

namespace skarvo {
namespace {

// Files up to this size are read, not mapped: for the many small images of a
// batch, unmapping (which stops every thread of the process to flush its
// address cache) cost as much as the conversion.
constexpr std::size_t MaxBytesToRead = std::size_t{1} << 20;

// Memory goes back in steps of at least this much, to keep the system calls few.
constexpr std::size_t ReleaseStep = std::size_t{1} << 20;

[[noreturn]] void Fail(const std::string& path, int error) { throw Error(path, std::strerror(error)); }

std::size_t PageSize() {
    const long size = ::sysconf(_SC_PAGE_SIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

void OpenRegularFile(const std::string& path, FileDescriptor& file, struct stat& status) {
    file.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) Fail(path, errno);
    if (::fstat(file.Get(), &status) != 0) Fail(path, errno);
    if (S_ISDIR(status.st_mode)) Fail(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw Error(path, "not a regular file");
}

}  // namespace

void FileMappingRelease::operator()(uint8_t* bytes) const noexcept { ::munmap(bytes, Length); }

void FileBytes::ReleaseBefore(std::size_t offset) noexcept {
    if (!mapping_ || offset < released_ + ReleaseStep) return;
    const std::size_t end = std::min(offset, bytes_.size()) / PageSize() * PageSize();
    if (end <= released_) return;
    // Read again, the pages would come back from the file.
    ::madvise(mapping_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

FileBytes MapFile(const std::string& path) {
    FileDescriptor file;
    struct stat status {};
    OpenRegularFile(path, file, status);

    FileBytes bytes;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return bytes;  // nothing to map
    if (size <= MaxBytesToRead) {
        bytes.read_.resize(size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(file.Get(), bytes.read_.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail(path, errno);
            if (n == 0) break;  // cut short meanwhile: the decoder finds it short
            got += static_cast<std::size_t>(n);
        }
        bytes.read_.resize(got);
        bytes.bytes_ = bytes.read_;
        return bytes;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Get(), 0);
    if (mapped == MAP_FAILED) Fail(path, errno);
    bytes.mapping_ = std::unique_ptr<uint8_t, FileMappingRelease>(static_cast<uint8_t*>(mapped), {size});
    bytes.bytes_ = {static_cast<const uint8_t*>(mapped), size};
    return bytes;
}

std::string ReadTextFile(const std::string& path) {
    FileDescriptor file;
    struct stat status {};
    OpenRegularFile(path, file, status);
    std::string text;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(path, errno);
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace skarvo
