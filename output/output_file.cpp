#include "output/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/error.h"

namespace skarvo {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
    throw Error(path, std::string(what) + ": " + std::strerror(error));
}

// Hidden, so that the window's file list never shows it; random, so that
// parallel writers never meet (O_EXCL catches the rest). getrandom rather than
// std::random_device, which queries the processor anew for every file: slow
// in a virtual machine, and a batch of small sprites makes thousands of names.
std::string TemporaryName(const std::filesystem::path& target) {
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    const std::string unique = std::to_string(::getpid()) + "-" + std::to_string(random);
    std::string name = ".";
    name += target.filename().string();
    name += "." + unique + ".tmp";
    return (target.parent_path() / name).string();
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), target_(path) {
    struct stat existing {};
    if (::lstat(path_.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path_, error);
        if (!error) target_ = resolved.string();
    }
    mode_t mode = 0666;
    if (::stat(target_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) Fail(path_, "cannot create the file", EISDIR);
        // A read-only sprite stays read-only, also for a user who could override it.
        if (::access(target_.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) {
            Fail(path_, "cannot create the file", EACCES);
        }
        mode = existing.st_mode & 07777;
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        tempPath_ = TemporaryName(target_);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) Fail(path_, "cannot create the file", errno);
    }
    // A replaced file keeps its permissions; a new one gets the usual ones.
    if (mode != 0666) (void)::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void OutputFile::WriteAll(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(path_, "cannot write", errno);
        }
        if (written == 0) Fail(path_, "cannot write", ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    // Bytes the system could not store may show only here.
    if (::close(fd) != 0) Fail(path_, "cannot write", errno);
}

void OutputFile::Commit() {
    Close();
    // An existing file swaps names with the new one and then goes under the
    // temporary name: ext4 writes out a file renamed over another before the
    // rename returns, which takes longer than converting a small sprite.
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return;
    }
    // Nothing to swap with, or a file system that cannot swap.
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail(path_, "cannot replace the file", errno);
    tempPath_.clear();
}

void OutputFile::CommitWithoutReplacing() {
    Close();
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        tempPath_.clear();
        return;
    }
    if (errno == EEXIST) throw Error(path_, "already exists");
    if (errno != EINVAL && errno != ENOSYS) Fail(path_, "cannot create the file", errno);
    // A file system that cannot rename without replacing: a hard link gives
    // the same guarantee, and the temporary name goes in the destructor.
    if (::link(tempPath_.c_str(), target_.c_str()) != 0) {
        if (errno == EEXIST) throw Error(path_, "already exists");
        Fail(path_, "cannot create the file", errno);
    }
}

}  // namespace skarvo
