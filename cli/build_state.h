#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace skarvo::cli {

// A file's size and modification time, as a build saw them.
struct FileStamp {
    uint64_t Size = 0;
    timespec Modified{};

    bool operator==(const FileStamp& other) const {
        return Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
               Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

// The stamp of the file at path; nothing when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

// What a build recorded of one image: the outputs it wrote, the image's
// stamp and the options it was converted with. Paths are relative to the
// list's folder.
struct ImageRecord {
    std::string Image;
    FileStamp Stamp;
    std::vector<std::string> Options;
    std::vector<std::string> Outputs;
};

// The state file beside a build list: "dir/sprites.list" keeps it in
// "dir/.sprites.list.state". A text file, one line per output, each a list
// of words quoted as in the list: the output, the image, its size in bytes,
// its modification time as seconds.nanoseconds, then the options. A first
// line "skarvo-sprite VERSION" names the program that wrote it; lines
// starting with # are comments.
std::string StatePathFor(const std::string& listPath);

class BuildState {
public:
    // The state of a file; empty when there is none or it cannot be read.
    static BuildState Read(const std::string& statePath);

    // Why the image must be converted, or nothing when every output it was
    // last converted to is there, no older than the image, and made from
    // the image as it is now with these options. `folder` is the list's.
    std::optional<std::string> WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                          const std::vector<std::string>& options,
                                          const std::filesystem::path& folder) const;

    const ImageRecord* Find(const std::string& image) const;
    // The file's text as it was read.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool foreign_ = false;  // written by another version of the program
    std::unordered_map<std::string, ImageRecord> records_;
};

// The state file's text for these records.
std::string StateText(const std::vector<ImageRecord>& records);

// Writes text to the state file, whole or not at all. Throws Error.
void WriteState(const std::string& statePath, const std::string& text);

}  // namespace skarvo::cli
