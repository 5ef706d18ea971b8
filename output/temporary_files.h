#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace skarvo {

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
