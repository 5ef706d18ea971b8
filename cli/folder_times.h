#pragma once

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

namespace skarvo::cli {

// The modification times of the folders a build writes to, kept for a
// build system that reads a depfile: a folder is a prerequisite there, so
// that a file added to it is seen, and the build's own renames into it
// would otherwise make every later build run the step again. Taken once the
// list has been read; Restore sets a folder's time back only where the
// names in it, apart from the build's own files, are still those seen here,
// and no other change came while they were read.
class FolderTimes {
public:
    // folders as paths from here; "" is the current folder.
    explicit FolderTimes(const std::set<std::string>& folders);

    // own holds the paths of the files the build wrote (outputs, its state
    // file, the depfile); its temporary files are its own too. A folder
    // whose time cannot be set keeps its new one.
    void Restore(const std::set<std::string>& own) const;

private:
    struct Seen {
        std::string Folder;
        timespec Modified{};
        std::set<std::string> Names;
    };

    std::vector<Seen> folders_;
};

}  // namespace skarvo::cli
