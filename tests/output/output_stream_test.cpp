#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "output/output_stream.h"
#include "tests/support/memory_sink.h"

namespace skarvo {
namespace {

// The stream's chunk, where the cases below fall on either side of its edges.
constexpr std::size_t Chunk = std::size_t{1} << 19;

// A text of `size` bytes that tells every position from its neighbours, so
// that a chunk written twice, dropped or out of order shows.
std::string Text(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

// The text written through each way the writers use: single characters,
// formatted lines of varying length, small copies, and a block larger than
// a chunk that goes straight through.
void WriteMixed(OutputStream& stream, const std::string& text) {
    std::size_t p = 0;
    for (std::size_t piece = 0; p < text.size(); ++piece) {
        const std::size_t rest = text.size() - p;
        switch (piece % 4) {
            case 0: stream.Put(text[p++]); break;
            case 1: {
                const std::size_t n = std::min<std::size_t>(rest, 1 + piece % 97);
                auto* to = stream.Room(n);
                std::copy(text.begin() + static_cast<std::ptrdiff_t>(p),
                          text.begin() + static_cast<std::ptrdiff_t>(p + n), to);
                stream.Advance(n);
                p += n;
                break;
            }
            case 2: {
                const std::size_t n = std::min<std::size_t>(rest, 3 + piece % 1000);
                stream.Write(std::string_view(text).substr(p, n));
                p += n;
                break;
            }
            default: {
                const std::size_t n = std::min<std::size_t>(rest, piece % 20000 == 19999 ? Chunk + 5 : 11);
                stream.Write(std::string_view(text).substr(p, n));
                p += n;
                break;
            }
        }
    }
}

struct StreamCase {
    const char* Name;
    std::size_t Size;
};

class OutputStreamSizes : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OutputStreamSizes, TheSinkGetsEveryByteOnceAndInOrder) {
    const StreamCase& c = GetParam();
    const std::string text = Text(c.Size);
    test::MemorySink sink;
    {
        OutputStream stream(sink);
        WriteMixed(stream, text);
        stream.Flush();
        // Everything is in the sink once Flush returns, before the stream goes.
        EXPECT_EQ(sink.Bytes().size(), text.size());
    }
    EXPECT_TRUE(std::string(sink.Bytes().begin(), sink.Bytes().end()) == text);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, OutputStreamSizes,
                         ::testing::Values(StreamCase{"Empty", 0}, StreamCase{"OneByte", 1},
                                           StreamCase{"JustUnderAChunk", Chunk - 1}, StreamCase{"AChunk", Chunk},
                                           StreamCase{"JustOverAChunk", Chunk + 1},
                                           StreamCase{"JustOverTwoChunks", 2 * Chunk + 1},
                                           StreamCase{"ManyChunks", 9 * Chunk + 17}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Fails every write from the given one on, as a full disk does.
class FailingSink final : public ByteSink {
public:
    explicit FailingSink(int failFrom) : failFrom_(failFrom) {}
    void WriteAll(const uint8_t*, std::size_t size) override {
        if (++calls_ >= failFrom_) {
            ++failedCalls_;
            throw Error("ship.asm", "cannot write: No space left on device");
        }
        written_ += size;
    }
    int FailedCalls() const { return failedCalls_; }

private:
    const int failFrom_;
    int calls_ = 0;
    int failedCalls_ = 0;
    std::size_t written_ = 0;
};

TEST(OutputStream, AWriteFailureReachesTheWriterWithTheFileName) {
    for (const int failFrom : {1, 2, 5}) {
        FailingSink sink(failFrom);
        try {
            OutputStream stream(sink);
            WriteMixed(stream, Text(20 * Chunk));
            stream.Flush();
            ADD_FAILURE() << "no failure reported, failing from write " << failFrom;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("ship.asm"), std::string::npos) << error.what();
        }
        // Nothing after the failed write is tried.
        EXPECT_EQ(sink.FailedCalls(), 1) << "failing from write " << failFrom;
    }
}

}  // namespace
}  // namespace skarvo
