#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file_descriptor.h"

namespace skarvo::cli {

// The files of one folder that a watch reacts to, as fnmatch patterns.
struct WatchedFolder {
    std::string Folder;
    std::vector<std::string> Patterns;
};

// Watches folders with inotify for the files that matter in them being
// written, created, renamed, deleted or touched. Folders are watched rather
// than files, as an editor that saves by renaming a new file over the old
// one leaves a watch on the old file behind.
class FolderWatch {
public:
    // Throws Error when the system gives no inotify instance.
    FolderWatch();

    // Watches these folders from now on, and no others. A folder that cannot
    // be watched (it is missing) is left out.
    void Watch(const std::vector<WatchedFolder>& folders);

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
    std::map<int, std::vector<std::string>> patterns_;  // by watch descriptor
    std::set<std::pair<int, std::string>> open_;        // written to and not yet closed
};

}  // namespace skarvo::cli
