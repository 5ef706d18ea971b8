#include "base/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/file_descriptor.h"

namespace skarvo {
namespace {

constexpr std::size_t SmallFileBytes = std::size_t{64} << 10;
// Longer than any signature a caller checks.
constexpr std::size_t MaxHeadBytes = 64;

[[noreturn]] void Fail(const std::string& path, int error) { throw Error(path, std::strerror(error)); }

// Reads into bytes from done on until it is full or the file ends.
std::size_t ReadInto(const std::string& path, int fd, std::span<uint8_t> bytes, std::size_t done) {
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(path, errno);
        if (got == 0) break;  // the file shrank since fstat
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

FileBytes FileBytes::CopyOf(std::span<const uint8_t> bytes) {
    FileBytes copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

FileBytes ReadWholeFile(const std::string& path) { return ReadWholeFile(path, 0, {}); }

FileBytes ReadWholeFile(const std::string& path, std::size_t headBytes,
                        const std::function<void(std::span<const uint8_t> head)>& checkHead) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) Fail(path, errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) Fail(path, errno);
    if (S_ISDIR(status.st_mode)) Fail(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw Error(path, "not a regular file");

    const auto size = static_cast<std::size_t>(status.st_size);
    // A small file is read in one call and its head checked after: what a
    // wrong file costs is the same, and a batch of small files makes one
    // call fewer each.
    if (!checkHead || size <= SmallFileBytes) {
        FileBytes bytes(size);
        bytes.Shrink(ReadInto(path, file.Get(), std::span(bytes.data(), size), 0));
        if (checkHead) checkHead(bytes.Bytes().first(std::min({headBytes, MaxHeadBytes, bytes.size()})));
        return bytes;
    }
    std::array<uint8_t, MaxHeadBytes> head{};
    const std::size_t done =
        ReadInto(path, file.Get(), std::span(head).first(std::min({headBytes, MaxHeadBytes, size})), 0);
    checkHead(std::span<const uint8_t>(head).first(done));
    FileBytes bytes(size);
    std::memcpy(bytes.data(), head.data(), done);
    bytes.Shrink(ReadInto(path, file.Get(), std::span(bytes.data(), size), done));
    return bytes;
}

}  // namespace skarvo
