#pragma once

#include <cstdint>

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

protected:
    ~DecodeProgress() = default;
};

// For a decoding that nobody follows.
class NoDecodeProgress final : public DecodeProgress {
public:
    void RowsDone(int32_t) noexcept override {}
};

}  // namespace skarvo
