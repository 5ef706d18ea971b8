#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/error.h"

namespace skarvo {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
    throw Error(path, std::string(what) + ": " + std::strerror(error));
}

// The file that writing to path replaces: path itself, or where its link
// points. `existing` receives its status, and the result tells whether it exists.
bool FindReplacedFile(const std::string& path, std::string& target, struct stat& existing) {
    target = path;
    if (::lstat(path.c_str(), &existing) != 0) return false;
    if (!S_ISLNK(existing.st_mode)) return true;
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    if (!error) target = resolved.string();
    return ::stat(target.c_str(), &existing) == 0;
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

void WriteFully(int fd, const uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(path, "cannot write", errno);
        }
        if (written == 0) Fail(path, "cannot write", ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Puts the file's bytes on the disk before its name is given to it: a file
// system may write the rename first, and after a power loss the name would
// hold an empty file where the old sprite was.
void Flush(int fd, const std::string& path) {
    // EINVAL: a file system that keeps no data of its own to write out.
    if (::fdatasync(fd) != 0 && errno != EINVAL) Fail(path, "cannot write", errno);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

OutputFile::OutputFile(const std::string& path, const std::string& sourcePath, TemporaryFiles* temporaries)
    : path_(path) {
    struct stat existing {};
    const bool replacing = FindReplacedFile(path, target_, existing);
    if (replacing) {
        // Told by stat alone: opening a pipe would wait for a reader.
        if (S_ISDIR(existing.st_mode)) throw Error(path_, "cannot create the file: is a folder");
        if (!S_ISREG(existing.st_mode)) {
            throw Error(path_, "cannot create the file: not a regular file (a pipe, device or socket)");
        }
        struct stat source {};
        if (!sourcePath.empty() && ::stat(sourcePath.c_str(), &source) == 0 && SameFile(source, existing)) {
            throw Error(path_, "is the input file itself; it would be destroyed");
        }
        // A read-only sprite stays read-only, also for a user who could override it.
        if (::access(target_.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) {
            Fail(path_, "cannot create the file", EACCES);
        }
    }
    const std::string folder = FolderOf(target_);
    {
        const TemporaryFiles::Pass making(temporaries, folder);
        for (int attempt = 0; !fd_.IsOpen(); ++attempt) {
            std::string name = TemporaryName(folder);
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno != EEXIST || attempt > 100) Fail(path_, "cannot create the file", errno);
                continue;
            }
            tempPath_.Set(std::move(name));
            fd_.Reset(fd);
        }
    }
    if (!replacing) return;  // a new file gets 0666 less the umask
    hardLinked_ = existing.st_nlink > 1;
    // Mostly the new file has the old one's owner and mode already, and a
    // batch of small files is spared two calls each.
    struct stat created {};
    const bool known = ::fstat(fd_.Get(), &created) == 0;
    // The owner first, as a change of owner clears the mode's set-ID bits.
    // Only root may give a file away; anyone else keeps the file as theirs.
    if ((!known || created.st_uid != existing.st_uid || created.st_gid != existing.st_gid) &&
        ::fchown(fd_.Get(), existing.st_uid, existing.st_gid) != 0 && errno != EPERM) {
        Fail(path_, "cannot create the file", errno);
    }
    // The exact bits, not reduced by the umask; set-ID bits are dropped, as
    // they granted rights to the old content, not to this.
    const mode_t mode = existing.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID};
    if ((!known || (created.st_mode & 07777) != mode) && ::fchmod(fd_.Get(), mode) != 0) {
        Fail(path_, "cannot create the file", errno);
    }
}

void OutputFile::WriteAll(const uint8_t* data, std::size_t size) { WriteFully(fd_.Get(), data, size, path_); }

void OutputFile::Close() {
    if (!fd_.IsOpen()) return;
    Flush(fd_.Get(), path_);
    if (fd_.Close() != 0) Fail(path_, "cannot write", errno);
}

void OutputFile::Commit() {
    Close();
    struct stat existing {};
    if (hardLinked_ && ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && existing.st_nlink > 1) {
        // A rename would part this name from the file's other names.
        CopyIntoTarget();
        tempPath_.Remove();
        return;
    }
    if (::rename(tempPath_.Get().c_str(), target_.c_str()) != 0) Fail(path_, "cannot replace the file", errno);
    tempPath_.Release();
}

void OutputFile::CopyIntoTarget() {
    const FileDescriptor from(::open(tempPath_.Get().c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.IsOpen()) Fail(path_, "cannot replace the file", errno);
    FileDescriptor to(::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!to.IsOpen()) Fail(path_, "cannot replace the file", errno);
    std::vector<uint8_t> buffer(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(from.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(path_, "cannot replace the file", errno);
        }
        if (got == 0) break;
        WriteFully(to.Get(), buffer.data(), static_cast<std::size_t>(got), path_);
    }
    // As for a renamed file: set-ID bits granted rights to the old content.
    // The system clears them itself for a writer who is not root, and such a
    // writer may not change the mode of another's file.
    struct stat status {};
    if (::fstat(to.Get(), &status) == 0 && (status.st_mode & (S_ISUID | S_ISGID)) != 0 &&
        ::fchmod(to.Get(), status.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID}) != 0 && errno != EPERM) {
        Fail(path_, "cannot replace the file", errno);
    }
    Flush(to.Get(), path_);
    if (to.Close() != 0) Fail(path_, "cannot write", errno);
}

void OutputFile::CommitWithoutReplacing() {
    Close();
    if (::renameat2(AT_FDCWD, tempPath_.Get().c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        tempPath_.Release();
        return;
    }
    if (errno == EEXIST) throw Error(path_, "already exists");
    if (errno != EINVAL && errno != ENOSYS) Fail(path_, "cannot create the file", errno);
    // A file system that cannot rename without replacing: a hard link gives
    // the same guarantee, and the temporary name goes in the destructor.
    if (::link(tempPath_.Get().c_str(), target_.c_str()) != 0) {
        if (errno == EEXIST) throw Error(path_, "already exists");
        Fail(path_, "cannot create the file", errno);
    }
}

}  // namespace skarvo
