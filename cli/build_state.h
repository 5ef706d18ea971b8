#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/temporary_files.h"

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

// A path relative to the list's folder as a path from here: prefix is the
// folder with a slash at its end, or empty for the current folder.
inline std::string InListFolder(const std::string& prefix, const std::string& path) {
    return path.starts_with('/') ? path : prefix + path;
}

// The stamp of the file at path; nothing when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

// What a build recorded of one image: the outputs it wrote, the image's
// stamp and the options it was converted with. Paths are relative to the
// list's folder.
// Options are shared: the images of one entry have the same.
using OptionWords = std::shared_ptr<const std::vector<std::string>>;
struct ImageRecord {
    std::string Image;
    FileStamp Stamp;
    OptionWords Options;
    std::vector<std::string> Outputs;
};

// The state file beside a build list: "dir/sprites.list" keeps it in
// "dir/.sprites.list.state". A text file of lines of words quoted as in the
// list; lines starting with # are comments. The first line,
// "skarvo-sprite VERSION", names the program that wrote it. Each set of
// options is named once, as "settings N OPTIONS...", then each output is
// "output OUTPUT IMAGE SIZE TIME N": the image it was made from, the
// image's size in bytes and modification time as seconds.nanoseconds, and
// the number of its settings.
std::string StatePathFor(const std::string& listPath);

class BuildState {
public:
    // The state of a file; empty when there is none or it cannot be read.
    static BuildState Read(const std::string& statePath);

    // Why the image must be converted, or nothing when every output it was
    // last converted to is there, no older than the image, and made from
    // the image as it is now with these options. prefix is the list's
    // folder, as for InListFolder.
    std::optional<std::string> WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                          const std::vector<std::string>& options, const std::string& prefix) const;

    const ImageRecord* Find(const std::string& image) const;
    std::size_t Count() const { return records_.size(); }
    // The file's text as it was read.
    const std::string& Text() const { return text_; }

private:
    void ReadRecords();

    std::string text_;
    bool foreign_ = false;  // written by another version of the program
    std::unordered_map<std::string, ImageRecord> records_;
};

// The state file's text for these records.
std::string StateText(const std::vector<const ImageRecord*>& records);

// Writes text to the state file, whole or not at all. Throws Error.
void WriteState(const std::string& statePath, const std::string& text, TemporaryFiles& temporaries);

}  // namespace skarvo::cli
