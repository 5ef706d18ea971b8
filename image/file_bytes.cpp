/*
 * Takes a file's size from its open handle, allocates that much once and fills it with a single
 * read. Failures of the system calls become an ImageError that starts with the path.
 */
#include "image/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/image_error.h"

namespace skarvo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Takes the error number as a value, so that errno is read before building the strings can change
// it.
ImageError SystemError(const std::string& path, int error) {
    return ImageError(path + ": " + std::strerror(error));
}

}  // namespace

FileBytes FileBytes::CopyOf(std::span<const uint8_t> bytes) {
    FileBytes copy(bytes.size());
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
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
    // Bytes appended after fstat are left out.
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
