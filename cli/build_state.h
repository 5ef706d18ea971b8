#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/file_descriptor.h"
#include "output/temporary_files.h"

namespace skarvo::cli {

// What tells one content of a file from another, as a build saw it: the
// size, the modification time, the status-change time (which the system
// sets on every write and that no user can set back) and the inode (a file
// put in its place has another).
struct FileStamp {
    uint64_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    uint64_t Inode = 0;

    bool operator==(const FileStamp& other) const;
};

// A path relative to the list's folder as a path from here: prefix is the
// folder with a slash at its end, or empty for the current folder.
inline std::string InListFolder(const std::string& prefix, const std::string& path) {
    return path.starts_with('/') ? path : prefix + path;
}

// The stamp of the file at path; nothing when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

// Whether a change to a file stamped `stamp` could leave the stamp as it is
// when it follows a look at the file at `seen`: the file system keeps times
// only to its own granularity (whole seconds on some, two on FAT), so a file
// changed that close to being read may look unchanged afterwards.
bool TooRecentToTell(const FileStamp& stamp, const timespec& seen);

// A checksum of the file's content (CRC-32 and Adler-32); nothing when it
// cannot be read.
std::optional<uint64_t> ContentHashOf(const std::string& path);

// An output file as the build wrote it.
struct OutputRecord {
    std::string Path;  // relative to the list's folder
    FileStamp Stamp;
};

// What a build recorded of one image: the image's stamp and the options it
// was converted with, and what each output it wrote was like. Options are
// shared: the images of one entry have the same.
using OptionWords = std::shared_ptr<const std::vector<std::string>>;
struct ImageRecord {
    std::string Image;  // relative to the list's folder
    FileStamp Stamp;
    // The image was stamped too close to its conversion to tell a later
    // change from none: the next build compares its content with Hash, read
    // before it was converted, or converts it again when there is none.
    bool Racy = false;
    std::optional<uint64_t> Hash;
    OptionWords Options;
    std::vector<OutputRecord> Outputs;
};

// The state file beside a build list: "dir/sprites.list" keeps it in
// "dir/.sprites.list.state". A log of text lines of words quoted as in the
// list, lines starting with # being comments. Its first line is
// "skarvo-sprite VERSION state 2". Each set of options is named once, as
// "settings N OPTIONS...", before the first image converted with it. OPTIONS
// are every option spelt out in the one form of ConversionOptionWords:
//   --mode MODE --mask MASK --format FORMAT [--underscore] [--no-rle]
//   [--shadow] [--name NAME] --x-origin X --y-origin Y [--frames WxH]
//   [--skip-empty] [--dither KIND]
// in this order, whatever the list's, the option table's or the help's, so
// that equal settings match and a state file outlives a reordering; each
// image converted appends "image IMAGE N CHECK STAMP" followed by
// "OUTPUT STAMP" for each output, where a STAMP is "SIZE MTIME CTIME INODE"
// with times as seconds.nanoseconds, and CHECK is "clean", or the image's
// content hash in hexadecimal where its stamp was too recent to tell, or
// "racy" where it had none. A later line of an image replaces an
// earlier one; a line that does not read (one cut short by a crash) is left
// out.
std::string StatePathFor(const std::string& listPath);

// The records of a state file.
class BuildState {
public:
    BuildState() = default;
    // The records of a state file's text; none for a file of another version.
    static BuildState Parse(std::string_view text);

    // Why the image must be converted, or nothing when it is as it was when
    // last converted with these options and every output it wrote is still
    // what it wrote. prefix is the list's folder, as for InListFolder.
    std::optional<std::string> WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                          const std::vector<std::string>& options, const std::string& prefix) const;

    const ImageRecord* Find(const std::string& image) const;
    // The images recorded, and the image lines read, replaced ones included.
    std::size_t Count() const { return records_.size(); }
    std::size_t Lines() const { return lines_; }
    // Written by this program in this form.
    bool Usable() const { return usable_; }
    // The numbers of the sets of options the file names.
    const std::map<std::vector<std::string>, int>& SettingsNumbers() const { return settingsNumbers_; }

private:
    void ParseLines(std::string_view text);

    bool usable_ = false;
    bool foreign_ = false;  // written by another version of the program
    std::size_t lines_ = 0;
    std::unordered_map<std::string, ImageRecord> records_;
    std::map<std::vector<std::string>, int> settingsNumbers_;
};

// Another build of the same list holds its state file.
class StateLocked : public Error {
public:
    using Error::Error;
};

// The state file of one build: read once, locked against other builds of
// the list for as long as this lives, and appended to as each image
// finishes, so that a build stopped at any moment converts again only what
// it had not finished. The file is never followed through a symbolic link.
class StateFile {
public:
    // Opens and locks the state file, reading at most maxBytes of it (a
    // larger file is discarded, and `Discarded` says so). A file that cannot
    // be written is read only, and the build records nothing. Without
    // `write`, the file is only read, as it is. Throws StateLocked, or Error
    // when the file cannot be read.
    StateFile(std::string path, uint64_t maxBytes, bool write);

    const BuildState& State() const { return state_; }
    // Why the old state was not used, for one line on standard error; or empty.
    const std::string& Discarded() const { return discarded_; }
    // Why nothing can be recorded, or empty.
    const std::string& NotWritable() const { return notWritable_; }

    // Appends the record of an image that has finished, as one line. Throws Error.
    void Append(const ImageRecord& record);

    // Writes what was appended out to the disk, with the folder's entry for
    // the file. Throws Error.
    void Sync();

    // Rewrites the file with these records alone when replaced and dropped
    // records make up most of it. Throws Error.
    void Compact(const std::vector<const ImageRecord*>& live, TemporaryFiles& temporaries);

private:
    void OpenAndLock();
    std::string ReadText(std::size_t size);
    void Start();
    void WriteLine(const std::string& line);

    std::string path_;
    FileDescriptor file_;
    BuildState state_;
    std::string discarded_;
    std::string notWritable_;
    std::map<std::vector<std::string>, int> numbers_;  // the sets of options the file names
    int lastNumber_ = 0;
    std::size_t appended_ = 0;
    bool written_ = false;  // since it was opened
};

}  // namespace skarvo::cli
