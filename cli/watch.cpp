/*
 * Waits with inotify until files that matter have changed and their writes have settled. Watch
 * registers each folder, or the nearest one above it that exists, and keeps the name patterns
 * under the watch descriptor. WaitForChanges polls, and ReadEvents drains the queue, asks Matters
 * about each name and notes in open_ which files are still being written. Call Watch before
 * waiting, and again after a change, since a folder made or removed calls for other watches.
 */
#include "cli/watch.h"

#include <fnmatch.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "cli/build_list.h"

namespace skarvo::cli {
namespace {

// IN_ONLYDIR makes adding a watch on something other than a folder fail with ENOTDIR, which Watch
// handles like a missing folder.
constexpr uint32_t WatchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folder itself is gone from where it was watched: removed, moved, or
// its file system unmounted.
constexpr uint32_t FolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// The folder above a path and the path's last name in it, when there is a
// folder above it to watch: "a/b/" gives "a" and "b", "b" gives "." and "b".
// A missing path is taken as written: "a/../b" is "b".
std::optional<std::pair<std::string, std::string>> ParentAndName(const std::string& written) {
    std::string path = std::filesystem::path(written).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // A slash in front belongs to the root: "/srv" gives "/" and "srv", not an empty parent.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return std::pair(std::move(parent), std::move(name));
}

}  // namespace

std::string LiteralPattern(std::string_view name) {
    std::string pattern;
    for (const char c : name) {
        // "a[1]*" becomes "a\[1\]\*", so that a folder with such a name is not taken for a
        // pattern.
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

FolderWatch::FolderWatch(AddWatch addWatch)
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), addWatch_(std::move(addWatch)) {
    if (!inotify_.IsOpen()) throw Error("inotify", std::strerror(errno));
}

std::size_t FolderWatch::Watch(const std::vector<WatchedFolder>& folders) {
    std::map<int, std::vector<std::string>> next;
    std::size_t unwatched = 0;
    for (const WatchedFolder& folder : folders) {
        std::string path = folder.Folder.empty() ? "." : folder.Folder;
        std::vector<std::string> patterns = folder.Patterns;
        // Climbs until a watch holds. For "x/y/z" with only "x" there, "z" and then "y" become the
        // pattern, and "x" ends up watched for "y" alone.
        for (;;) {
            const int watch = addWatch_(inotify_.Get(), path.c_str(), WatchedEvents);
            if (watch >= 0) {
                // inotify gives the same descriptor for a folder it already watches, so folders
                // listed twice, or waiting under one parent, add up their patterns.
                std::vector<std::string>& all = next[watch];
                all.insert(all.end(), patterns.begin(), patterns.end());
                break;
            }
            if (errno == ENOSPC) ++unwatched;
            if (errno != ENOENT && errno != ENOTDIR) break;
            // Missing: the folder above waits for it, or for the next folder of its path.
            auto above = ParentAndName(path);
            if (!above) break;
            path = std::move(above->first);
            patterns = {LiteralPattern(above->second)};
        }
    }
    // Old watches go only after the new ones are in place: a folder in both sets keeps its watch,
    // and no event is missed in between.
    for (const auto& [watch, patterns] : patterns_) {
        if (!next.contains(watch)) ::inotify_rm_watch(inotify_.Get(), watch);
    }
    // The close of a file in a dropped folder would no longer be seen, and its entry would hold up
    // the next wait.
    std::erase_if(open_, [&](const auto& file) { return !next.contains(file.first); });
    patterns_ = std::move(next);
    return unwatched;
}

bool FolderWatch::Matters(int watch, const char* name) const {
    const auto it = patterns_.find(watch);
    // Events queued before a watch was removed can still arrive with its descriptor.
    if (it == patterns_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& pattern) {
        return ::fnmatch(pattern.c_str(), name, NameMatchFlags()) == 0;
    });
}

bool FolderWatch::ReadEvents() {
    bool matters = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(inotify_.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return matters;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name's length varies and includes its padding. Stepping on here, before the
            // continue below, keeps the loop moving.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events were lost: anything may have changed.
            if ((event->mask & IN_Q_OVERFLOW) != 0) matters = true;
            // The next Watch watches the folder again, or waits for it. A
            // watch that the last Watch removed ends so too: no change.
            if ((event->mask & FolderGone) != 0 && patterns_.contains(event->wd)) matters = true;
            if (event->len == 0 || !Matters(event->wd, event->name)) continue;
            matters = true;
            const std::pair<int, std::string> file(event->wd, event->name);
            // Only a write marks a file as open. A creation does not, as a new folder or hard link
            // has no closing write to follow.
            if ((event->mask & IN_MODIFY) != 0) open_.insert(file);
            if ((event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM)) != 0) open_.erase(file);
        }
    }
}

void FolderWatch::WaitForChanges(std::chrono::milliseconds quiet, std::chrono::milliseconds stuck) {
    using Clock = std::chrono::steady_clock;
    bool changed = false;
    Clock::time_point last;
    for (;;) {
        int timeout = -1;
        if (changed) {
            // The close of a written file may be lost when the queue overflows, so open files
            // lengthen the wait to stuck but cannot make it endless.
            const auto settle = open_.empty() ? quiet : stuck;
            // Rounded up: 0.4 ms left cut to 0 would end the wait early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(last + settle - Clock::now());
            if (left.count() <= 0) {
                open_.clear();
                return;
            }
            timeout = static_cast<int>(left.count());
        }
        pollfd ready{inotify_.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        // A signal is no failure: the loop goes round and works out the time left afresh.
        if (polled < 0 && errno != EINTR) throw Error("inotify", std::strerror(errno));
        if (polled > 0 && ReadEvents()) {
            changed = true;
            // Each change that matters restarts the clock: with quiet at 100 ms and no file open,
            // changes at 0 and 60 ms end the wait at about 160 ms.
            last = Clock::now();
        }
    }
}

// Takes the count that Watch returns; 3 starts the line with "3 folders are".
std::string WatchLimitText(std::size_t unwatched) {
    return (unwatched == 1 ? std::string("1 folder is") : std::to_string(unwatched) + " folders are") +
           " not watched, as the system's limit of inotify watches is reached; sysctl fs.inotify.max_user_watches "
           "raises it";
}

}  // namespace skarvo::cli
