#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "base/file_descriptor.h"
#include "output/output_stream.h"
#include "output/temporary_files.h"

namespace skarvo {

// A file name that is removed in the destructor unless given up before.
class RemovedFileName {
public:
    RemovedFileName() = default;
    ~RemovedFileName() { Remove(); }
    RemovedFileName(const RemovedFileName&) = delete;
    RemovedFileName& operator=(const RemovedFileName&) = delete;

    const std::string& Get() const { return path_; }
    void Set(std::string path) { path_ = std::move(path); }
    // The name now belongs to a file that must stay.
    void Release() { path_.clear(); }
    void Remove() {
        if (!path_.empty()) ::unlink(std::exchange(path_, {}).c_str());
    }

private:
    std::string path_;
};

// A sprite file that appears only when complete. The bytes go to a hidden
// temporary file in the output folder, which Commit() moves over the output
// name once everything is written, on the disk and closed; until then an
// existing file of that name keeps its old content, also through a power
// loss, and the temporary file is removed on any failure. An existing output file that may not be written, one that is
// not a regular file, and the source file itself (sourcePath, when given) fail at once. A replaced file keeps its owner
// where allowed, its permissions (without set-user-ID and set-group-ID) and its other hard links. With temporaries, the
// temporary file is made inside its gate, and the caller holds a pass of it around Commit, with the other files of the
// set.
class OutputFile final : public ByteSink {
public:
    explicit OutputFile(const std::string& path, const std::string& sourcePath = {},
                        TemporaryFiles* temporaries = nullptr);
    ~OutputFile() override = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteAll(const uint8_t* data, std::size_t size) override;
    // Writes the complete file out to the disk and closes it ahead of
    // Commit, so that the files of a set wait for their names without
    // holding a descriptor each.
    void Close();
    // Moves the finished file over the output name; a file with other hard
    // links is overwritten in place instead, so that every name sees the bytes.
    // The links are those the file had when this was opened.
    void Commit();
    // Gives the finished file the output name only while no file has it,
    // also one that appeared meanwhile; throws otherwise.
    void CommitWithoutReplacing();

private:
    void CopyIntoTarget();

    std::string path_;          // as the caller named it, for messages
    std::string target_;        // the file that is replaced: path_, or where a link points
    RemovedFileName tempPath_;  // declared before fd_, so the file is closed before it is removed
    FileDescriptor fd_;
    bool hardLinked_ = false;  // the replaced file had other names
};

}  // namespace skarvo
