#pragma once

#include <cstdint>
#include <vector>

#include "output/output_stream.h"

namespace skarvo::test {

// Collects what a writer writes, for comparing with the bytes expected.
class MemorySink final : public ByteSink {
public:
    void WriteAll(const uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace skarvo::test
