#include "cli/watch.h"

#include <fnmatch.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "cli/build_list.h"

namespace skarvo::cli {
namespace {

constexpr uint32_t WatchedEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!inotify_.IsOpen()) throw Error("inotify", std::strerror(errno));
}

void FolderWatch::Watch(const std::vector<WatchedFolder>& folders) {
    std::map<int, std::vector<std::string>> next;
    for (const WatchedFolder& folder : folders) {
        const std::string path = folder.Folder.empty() ? "." : folder.Folder;
        const int watch = ::inotify_add_watch(inotify_.Get(), path.c_str(), WatchedEvents);
        if (watch < 0) continue;
        std::vector<std::string>& patterns = next[watch];
        patterns.insert(patterns.end(), folder.Patterns.begin(), folder.Patterns.end());
    }
    for (const auto& [watch, patterns] : patterns_) {
        if (!next.contains(watch)) ::inotify_rm_watch(inotify_.Get(), watch);
    }
    patterns_ = std::move(next);
}

bool FolderWatch::Matters(int watch, const char* name) const {
    const auto it = patterns_.find(watch);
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
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events were lost: anything may have changed.
            if ((event->mask & IN_Q_OVERFLOW) != 0) matters = true;
            if (event->len == 0 || !Matters(event->wd, event->name)) continue;
            matters = true;
            const std::pair<int, std::string> file(event->wd, event->name);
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
            const auto settle = open_.empty() ? quiet : stuck;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(last + settle - Clock::now());
            if (left.count() <= 0) {
                open_.clear();
                return;
            }
            timeout = static_cast<int>(left.count());
        }
        pollfd ready{inotify_.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled < 0 && errno != EINTR) throw Error("inotify", std::strerror(errno));
        if (polled > 0 && ReadEvents()) {
            changed = true;
            last = Clock::now();
        }
    }
}

}  // namespace skarvo::cli
