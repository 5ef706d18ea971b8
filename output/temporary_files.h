#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace skarvo {

// A path in folder for a new temporary output file, different for every
// writer: ".skarvo-PID-" and 16 hex digits, then ".tmp".
std::string TemporaryName(const std::string& folder);

// Removes the temporary files that process pid left in folder; other files
// are never touched. Errors are ignored: it is a clean-up on the way out.
void RemoveTemporaryFilesOf(pid_t pid, const std::string& folder);

// Removes the temporary files in folder whose process no longer exists, as
// a process killed outright leaves them: only regular files named exactly as
// TemporaryName names them. A process that lives, also one of another user,
// keeps its files. Errors are ignored: what cannot go now may go next time.
void RemoveOrphanedTemporaryFiles(const std::string& folder);

// What an interrupted process needs so that it leaves no temporary output
// file and no set of files half renamed into place: the folders where
// OutputFile made temporary files, and a gate that making a temporary file
// and renaming the files of one image pass through. RemoveAll closes the
// gate for good.
class TemporaryFiles {
public:
    // Inside the gate while it lives; nothing at all for a null files. One
    // thread holds at most one pass at a time: a second could wait for ever.
    class Pass {
    public:
        explicit Pass(TemporaryFiles* files);
        // For making a temporary file in folder.
        Pass(TemporaryFiles* files, const std::string& folder);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        TemporaryFiles* files_;
    };

    TemporaryFiles() = default;
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // Closes the gate, waits until every pass has ended, and removes this
    // process's temporary files in every folder noted. Whoever comes to the
    // gate afterwards waits there for ever: the process is about to end.
    void RemoveAll();
    // Writes the names of every folder noted out to the disk, so that the
    // files renamed into them stay after a power loss. Once for a batch, after
    // its last rename: each call waits for the disk. Throws Error naming the
    // folder that could not be written.
    void SyncFolders();

private:
    void Enter(const std::string* folder);
    void Leave();

    std::mutex mutex_;
    std::condition_variable left_;    // a pass has ended
    std::condition_variable opened_;  // never told: a closed gate stays closed
    std::size_t inside_ = 0;
    bool closed_ = false;
    std::set<std::string> folders_;
};

}  // namespace skarvo
