#pragma once

#include <string>

#include "output/output_stream.h"

namespace skarvo {

// A sprite file that appears only when complete. The bytes go to a hidden
// temporary file in the output folder, which Commit() moves over the output
// name once everything is written and closed; until then an existing file of
// that name keeps its old content, and the temporary file is removed on any
// failure. An existing output file that may not be written fails at once.
class OutputFile final : public ByteSink {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteAll(const uint8_t* data, std::size_t size) override;
    // Moves the finished file over the output name.
    void Commit();
    // Gives the finished file the output name only while no file has it,
    // also one that appeared meanwhile; throws otherwise.
    void CommitWithoutReplacing();

private:
    void Close();

    std::string path_;      // as the caller named it, for messages
    std::string target_;    // the file that is replaced: path_, or where a link points
    std::string tempPath_;
    int fd_ = -1;
};

}  // namespace skarvo
