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

ImageError SystemError(const std::string& path, int error) {
    return ImageError(path + ": " + std::strerror(error));
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw SystemError(path, errno);
    }
    std::vector<uint8_t> bytes;
    struct stat status {};
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    constexpr std::size_t kBlock = 1 << 16;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kBlock);
        const std::size_t got = std::fread(bytes.data() + used, 1, kBlock, file.get());
        bytes.resize(used + got);
        if (got < kBlock) {
            break;
        }
    }
    // A folder opens on Linux but fails on the first read (EISDIR).
    if (std::ferror(file.get())) {
        throw SystemError(path, errno != 0 ? errno : EIO);
    }
    return bytes;
}

}  // namespace skarvo
