#pragma once

#include <sys/inotify.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_descriptor.h"

namespace skarvo::cli {

// The files of one folder that a watch reacts to, as fnmatch patterns.
struct WatchedFolder {
    std::string Folder;
    std::vector<std::string> Patterns;
};

// A file name as an fnmatch pattern that matches it alone.
std::string LiteralPattern(std::string_view name);

// inotify_add_watch, as FolderWatch calls it: a test may stand in for the
// system, to see what happens at its limit.
using AddWatch = std::function<int(int inotify, const char* path, uint32_t events)>;

// Watches folders with inotify for the files that matter in them being
// written, created, renamed, deleted or touched. Folders are watched rather
// than files, as an editor that saves by renaming a new file over the old
// one leaves a watch on the old file behind.
class FolderWatch {
public:
    // Throws Error when the system gives no inotify instance.
    explicit FolderWatch(AddWatch addWatch = ::inotify_add_watch);

    // Watches these folders from now on, and no others. A folder that is
    // missing is watched for by its nearest folder that is there, which sees
    // the next folder of its path made. A folder removed or moved away
    // counts as a change, as does one made, so that the caller watches
    // again. Returns the number of folders left out as the system's limit
    // of watches is reached; a folder that cannot be watched for another
    // reason (no permission) is left out too.
    std::size_t Watch(const std::vector<WatchedFolder>& folders);

    // Waits until a file that matters has changed and the writes have
    // settled: no change for `quiet`, and no file that was written to still
    // open, unless nothing has happened for `stuck`.
    void WaitForChanges(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
                        std::chrono::milliseconds stuck = std::chrono::seconds(2));

private:
    // Reads the events waiting; true when one concerns a file that matters.
    bool ReadEvents();
    bool Matters(int watch, const char* name) const;

    FileDescriptor inotify_;
    AddWatch addWatch_;
    std::map<int, std::vector<std::string>> patterns_;  // by watch descriptor
    std::set<std::pair<int, std::string>> open_;        // written to and not yet closed
};

// The line that says that folders are left out at the system's limit.
std::string WatchLimitText(std::size_t unwatched);

}  // namespace skarvo::cli
