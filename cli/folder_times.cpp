#include "cli/folder_times.h"

#include <dirent.h>
#include <fcntl.h>

#include <memory>
#include <optional>

namespace skarvo::cli {
namespace {

std::string OpenName(const std::string& folder) { return folder.empty() ? "." : folder; }

std::optional<timespec> ModifiedTime(const std::string& folder) {
    struct stat status {};
    if (::stat(OpenName(folder).c_str(), &status) != 0) return std::nullopt;
    return status.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// The names in the folder, or nothing when it cannot be read.
std::optional<std::set<std::string>> NamesIn(const std::string& folder) {
    const std::unique_ptr<DIR, CloseFolder> open(::opendir(OpenName(folder).c_str()));
    if (!open) return std::nullopt;
    std::set<std::string> names;
    while (const dirent* entry = ::readdir(open.get())) names.insert(entry->d_name);
    return names;
}

// Named as TemporaryName names them, this process's or one it removed.
bool IsTemporaryName(const std::string& name) { return name.starts_with(".skarvo-") && name.ends_with(".tmp"); }

}  // namespace

FolderTimes::FolderTimes(const std::set<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::optional<timespec> before = ModifiedTime(folder);
        std::optional<std::set<std::string>> names = NamesIn(folder);
        const std::optional<timespec> after = ModifiedTime(folder);
        // Changed while it was read: what it holds is not known, so its time stays.
        if (!before || !names || !after || !SameTime(*before, *after)) continue;
        folders_.push_back({folder, *before, std::move(*names)});
    }
}

void FolderTimes::Restore(const std::set<std::string>& own) const {
    for (const Seen& seen : folders_) {
        const std::optional<timespec> now = ModifiedTime(seen.Folder);
        if (!now || SameTime(*now, seen.Modified)) continue;
        const std::optional<std::set<std::string>> names = NamesIn(seen.Folder);
        if (!names) continue;
        const std::string prefix = seen.Folder.empty() ? "" : seen.Folder + "/";
        const auto others = [&](const std::set<std::string>& all) {
            std::set<std::string> kept;
            for (const std::string& name : all) {
                if (!IsTemporaryName(name) && !own.contains(prefix + name)) kept.insert(name);
            }
            return kept;
        };
        if (others(*names) != others(seen.Names)) continue;
        const timespec times[2] = {{0, UTIME_OMIT}, seen.Modified};
        // Not allowed (another user's folder): the step merely runs once more.
        if (::utimensat(AT_FDCWD, OpenName(seen.Folder).c_str(), times, 0) != 0) continue;
        // A name that came between the look and the setting: its time is now again.
        const std::optional<std::set<std::string>> later = NamesIn(seen.Folder);
        if (!later || others(*later) != others(seen.Names)) {
            const timespec touched[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
            ::utimensat(AT_FDCWD, OpenName(seen.Folder).c_str(), touched, 0);
        }
    }
}

}  // namespace skarvo::cli
