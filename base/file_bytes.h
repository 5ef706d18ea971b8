#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace skarvo {

// Unmaps a file's mapping, once it is no longer watched for a cut.
struct FileMappingRelease {
    std::size_t Length = 0;
    int Watch = -1;  // where the mapping is listed for the SIGBUS handler; -1 before
    void operator()(uint8_t* bytes) const noexcept;
};

// Whether a mapped file was cut short while it was read, as long as anyone
// asks: the caller that hands its FileBytes on keeps one to check afterwards.
class CutShortWatch {
public:
    bool CutShort() const noexcept { return cut_ && cut_->load(std::memory_order_acquire); }
    // Throws Error(path, "changed while it was read") when the file was cut short.
    void Check(const std::string& path) const;

private:
    friend class FileBytes;
    explicit CutShortWatch(std::shared_ptr<const std::atomic<bool>> cut) : cut_(std::move(cut)) {}

    std::shared_ptr<const std::atomic<bool>> cut_;
};

// A file's content as a decoder reads it: once, front to back, up to where
// its format says it ends. A mapped file costs only the pages that are
// read, so whatever follows the image costs nothing; the pages read past can
// go back while the rest is decoded.
//
// Another program may cut a mapped file short while it is read (an editor
// saving in place truncates, then writes). The pages past the new end then
// read as zeros instead of ending the process, and CutShort tells it: the
// reader's result, or its failure, is then no answer about the file.
class FileBytes {
public:
    FileBytes() = default;
    // Bytes the caller holds for as long as these exist: nothing goes back.
    explicit FileBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::span<const uint8_t> Bytes() const { return bytes_; }
    const uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

    // The bytes before `offset` are not read again: a mapping's whole pages
    // before it stop counting towards the process's memory.
    void ReleaseBefore(std::size_t offset) noexcept;

    bool CutShort() const noexcept { return Watch().CutShort(); }
    CutShortWatch Watch() const { return CutShortWatch(cut_); }

private:
    friend FileBytes MapFile(const std::string& path);

    // Declared before the mapping, which the handler stops writing to when it goes.
    std::shared_ptr<std::atomic<bool>> cut_;
    std::unique_ptr<uint8_t, FileMappingRelease> mapping_;
    std::vector<uint8_t> read_;  // a small file, read whole
    std::span<const uint8_t> bytes_;
    std::size_t released_ = 0;
};

// Maps the content of a regular file for reading; a small one is read whole
// instead, which costs less than a mapping's page faults and unmapping. Opening never waits (a
// named pipe would wait for a writer), and anything but a regular file is
// refused, since a pipe or a device may never end. Throws Error with the
// path and the system's reason.
FileBytes MapFile(const std::string& path);

// Calls read(), which reads the bytes that watch came from, and gives what it
// returns; when the file was cut short meanwhile, throws Error(path, "changed
// while it was read") in place of its result or of whatever it threw, which
// would only describe the zeros past the cut.
template <class Read>
auto ReadWatched(const std::string& path, const CutShortWatch& watch, Read&& read) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Read&>>) {
            read();
            watch.Check(path);
        } else {
            auto result = read();
            watch.Check(path);
            return result;
        }
    } catch (...) {
        watch.Check(path);
        throw;
    }
}

// Reads a small text file whole, with the same checks as MapFile. Read, not
// mapped: a text that an editor rewrites in place may shrink while read.
std::string ReadTextFile(const std::string& path);

}  // namespace skarvo
