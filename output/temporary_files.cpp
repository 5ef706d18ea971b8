#include "output/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_descriptor.h"

namespace skarvo {
namespace {

// The temporary name is hidden, so that the window's file list never shows
// it, and of a fixed length, so that any output name the file system
// accepts can be written. The process ID lets a process find its own files
// again when it is interrupted, and a later one those of a process killed.
constexpr std::string_view TemporaryStart = ".skarvo-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t WriterDigits = 16;

// The process that made the file of this name, or nothing for a name that
// TemporaryName does not make.
std::optional<pid_t> WriterOf(std::string_view name) {
    if (!name.starts_with(TemporaryStart) || !name.ends_with(TemporarySuffix)) return {};
    name.remove_prefix(TemporaryStart.size());
    name.remove_suffix(TemporarySuffix.size());
    if (name.size() < WriterDigits + 2 || name[name.size() - WriterDigits - 1] != '-') return {};
    const std::string_view digits = name.substr(name.size() - WriterDigits);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
        return {};
    }
    const std::string_view id = name.substr(0, name.size() - WriterDigits - 1);
    pid_t pid = 0;
    // from_chars would take a sign and leading zeros, which to_string never writes.
    if (id.front() < '1' || id.front() > '9') return {};
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), pid);
    if (error != std::errc() || end != id.data() + id.size()) return {};
    return pid;
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Removes the regular files in folder that TemporaryName named for a
// process that accept takes. Read with readdir, not directory_iterator: a
// build scans every folder it writes to, and most names are not ours.
template <typename Accept>
void RemoveTemporaryFiles(const std::string& folder, Accept accept) {
    const std::unique_ptr<DIR, CloseFolder> open(::opendir(folder.c_str()));
    if (!open) return;
    // Names first, removal after: a folder changed while it is read may
    // skip or repeat entries.
    std::vector<std::string> chosen;
    while (const dirent* entry = ::readdir(open.get())) {
        if (entry->d_name[0] != '.') continue;
        const std::optional<pid_t> writer = WriterOf(entry->d_name);
        struct stat status {};
        if (writer && accept(*writer) &&
            ::fstatat(::dirfd(open.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            chosen.emplace_back(entry->d_name);
        }
    }
    // unlink, which never takes a folder that took the name meanwhile.
    for (const std::string& name : chosen) ::unlinkat(::dirfd(open.get()), name.c_str(), 0);
}

}  // namespace

// Different for every writer: the process ID sets processes apart, and the
// clock's nanoseconds mixed with the address of a local variable set apart
// the threads of one process and the files one thread makes. Nothing here
// asks the system, which a batch of small sprites would do thousands of
// times; two writers that meet all the same are caught by O_EXCL.
std::string TemporaryName(const std::string& folder) {
    const int onThisStack = 0;
    uint64_t bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (reinterpret_cast<uintptr_t>(&onThisStack) * 0x9E3779B97F4A7C15u);
    // splitmix64's finaliser, so that nearby inputs give unrelated names.
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    bits ^= bits >> 31;
    char digits[WriterDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
    const std::string name =
        std::string(TemporaryStart) + std::to_string(::getpid()) + "-" + digits + std::string(TemporarySuffix);
    return (std::filesystem::path(folder) / name).string();
}

void RemoveTemporaryFilesOf(pid_t pid, const std::string& folder) {
    RemoveTemporaryFiles(folder, [pid](pid_t writer) { return writer == pid; });
}

void RemoveOrphanedTemporaryFiles(const std::string& folder) {
    RemoveTemporaryFiles(folder, [](pid_t writer) {
        // Signal 0 only asks whether the process exists: EPERM says that it
        // does, as another user's.
        return ::kill(writer, 0) != 0 && errno == ESRCH;
    });
}

TemporaryFiles::Pass::Pass(TemporaryFiles* files) : files_(files) {
    if (files_ != nullptr) files_->Enter(nullptr);
}

TemporaryFiles::Pass::Pass(TemporaryFiles* files, const std::string& folder) : files_(files) {
    if (files_ != nullptr) files_->Enter(&folder);
}

TemporaryFiles::Pass::~Pass() {
    if (files_ != nullptr) files_->Leave();
}

void TemporaryFiles::Enter(const std::string* folder) {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return !closed_; });
    if (folder != nullptr) folders_.insert(*folder);
    ++inside_;
}

void TemporaryFiles::Leave() {
    const std::scoped_lock lock(mutex_);
    if (--inside_ == 0) left_.notify_all();
}

void TemporaryFiles::RemoveAll() {
    std::set<std::string> folders;
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        left_.wait(lock, [this] { return inside_ == 0; });
        folders = std::move(folders_);
    }
    for (const std::string& folder : folders) RemoveTemporaryFilesOf(::getpid(), folder);
}

void TemporaryFiles::SyncFolders() {
    std::set<std::string> folders;
    {
        const std::scoped_lock lock(mutex_);
        folders = folders_;
    }
    for (const std::string& folder : folders) {
        const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // EINVAL: a file system that keeps nothing to write out.
        if (!fd.IsOpen() || (::fsync(fd.Get()) != 0 && errno != EINVAL)) {
            throw Error(folder, std::string("cannot write the folder to the disk: ") + std::strerror(errno));
        }
    }
}

}  // namespace skarvo
