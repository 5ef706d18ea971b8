#pragma once

#include <cstdint>
#include <exception>

namespace skarvo {

// Follows a decoding as it goes, so that work on the top rows can start while
// the rows below are still being decoded. The decoder calls RowsDone with the
// number of rows, counted from the top, that are final: it neither writes nor
// reads them again. The last call reports every row; a decoding that fails
// throws instead. Called on the decoding thread, some calls from inside the
// libraries' error handling: RowsDone must not throw.
class DecodeProgress {
public:
    virtual void RowsDone(int32_t rows) noexcept = 0;
    // Whether the decoding's result is no longer wanted: a decoder asks
    // between rows, where it can leave by DecodingStopped.
    virtual bool StopWanted() const noexcept { return false; }

protected:
    ~DecodeProgress() = default;
};

// Thrown by a decoding that stopped because its follower asked it to: not a
// fault of the file, so not an Error.
class DecodingStopped : public std::exception {
public:
    const char* what() const noexcept override { return "decoding stopped"; }
};

// For a decoding that nobody follows.
class NoDecodeProgress final : public DecodeProgress {
public:
    void RowsDone(int32_t) noexcept override {}
};

}  // namespace skarvo
