#pragma once

#include <string>

#include "output/output_stream.h"

namespace skarvo {

// A sprite file opened for writing: created, or an existing one truncated.
// Closed by Close(), which reports a failed close, or by the destructor.
class OutputFile final : public ByteSink {
public:
    explicit OutputFile(std::string path);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteAll(const uint8_t* data, std::size_t size) override;
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace skarvo
