#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "tests/support/temp_dir.h"

// A mapped file that another program cuts short must not end the process
// that reads it: what lies past the cut reads as zeros, and the reader learns
// that the file changed.
namespace skarvo::test {
namespace {

constexpr std::size_t Mib = std::size_t{1} << 20;

uint8_t Mark(std::size_t i) { return static_cast<uint8_t>(i % 251 + 1); }

std::vector<uint8_t> Marked(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = Mark(i);
    return bytes;
}

void Cut(const std::string& path, std::size_t length) {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0) << path;
}

// How far the bytes are those written; every byte after that must be 0.
std::size_t FirstUnmarked(const FileBytes& bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == Mark(i)) ++i;
    for (std::size_t j = i; j < bytes.size(); ++j) {
        if (bytes[j] != 0) {
            ADD_FAILURE() << "byte " << j << " past the cut at " << i << " is " << int{bytes[j]} << ", not 0";
            break;
        }
    }
    return i;
}

TEST(CutShortMapping, ReadsZerosPastTheCutAndSaysTheFileChanged) {
    const TempDir dir;
    const std::string path = dir.File("ship.png");
    // Cut to nothing, inside a page and at a page's start.
    const struct {
        std::size_t Length;
        std::size_t Cut;
    } cases[] = {{3 * Mib, 0}, {3 * Mib, Mib + 100}, {Mib + 1, Mib}};
    for (const auto& c : cases) {
        SCOPED_TRACE("a file of " + std::to_string(c.Length) + " bytes cut to " + std::to_string(c.Cut));
        WriteFileBytes(path, Marked(c.Length));
        FileBytes bytes = MapFile(path);
        ASSERT_EQ(bytes.size(), c.Length);
        EXPECT_EQ(bytes[0], Mark(0));  // read before the cut as well as after
        Cut(path, c.Cut);
        EXPECT_EQ(FirstUnmarked(bytes), c.Cut);
        EXPECT_TRUE(bytes.CutShort());
        try {
            bytes.Watch().Check(path);
            ADD_FAILURE() << "the cut went unnoticed";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), path + ": changed while it was read");
        }
    }
}

TEST(CutShortMapping, AFileReadWholeOrLeftAloneIsNotCutShort) {
    const TempDir dir;
    for (const std::size_t length : {Mib, 2 * Mib}) {  // read, then mapped
        const std::string path = dir.File("ship" + std::to_string(length) + ".bmp");
        WriteFileBytes(path, Marked(length));
        FileBytes bytes = MapFile(path);
        if (length == Mib) Cut(path, 0);  // nothing to a copy already read
        EXPECT_EQ(FirstUnmarked(bytes), length);
        EXPECT_FALSE(bytes.CutShort()) << length;
        EXPECT_EQ(ReadWatched(path, bytes.Watch(), [&] { return bytes[length - 1]; }), Mark(length - 1));
    }
}

// The reader's own failure, or its result, gives way to the cut; the watch
// still tells it once the bytes are gone, as they are when a decoder that
// was handed them fails.
TEST(CutShortMapping, ReadWatchedTellsTheCutInPlaceOfWhatTheReaderMadeOfIt) {
    const TempDir dir;
    const std::string path = dir.File("ship.jpg");
    WriteFileBytes(path, Marked(2 * Mib));
    std::optional<FileBytes> bytes = MapFile(path);
    const CutShortWatch watch = bytes->Watch();
    Cut(path, 0);
    const auto expectChanged = [&](const std::function<void()>& read) {
        try {
            ReadWatched(path, watch, read);
            ADD_FAILURE() << "the cut went unnoticed";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), path + ": changed while it was read");
        }
    };
    uint8_t pastTheCut = 1;
    expectChanged([&] { pastTheCut = (*bytes)[Mib]; });
    EXPECT_EQ(pastTheCut, 0);
    bytes.reset();
    EXPECT_TRUE(watch.CutShort());
    expectChanged([&] { throw Error(path, "not a JPEG file"); });
    expectChanged([] { throw std::bad_alloc(); });
}

// More files than the process watches at once are read instead of mapped:
// a cut then changes nothing that the reader sees, mapped or read.
TEST(CutShortMapping, FilesBeyondThoseWatchedAreReadAndSurviveACut) {
    const TempDir dir;
    std::vector<std::string> paths;
    std::vector<FileBytes> files;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(dir.File("frame" + std::to_string(i) + ".png"));
        // Sparse but for its last byte: the file costs no disk, its reading no time to speak of.
        {
            const FileDescriptor file(::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
            ASSERT_TRUE(file.IsOpen());
            const uint8_t last = 7;
            ASSERT_EQ(::pwrite(file.Get(), &last, 1, static_cast<off_t>(Mib)), 1);
        }
        files.push_back(MapFile(paths.back()));
    }
    int read = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Cut(paths[i], 0);
        const uint8_t last = files[i][Mib];
        if (files[i].CutShort()) {
            EXPECT_EQ(last, 0) << paths[i];
        } else {
            EXPECT_EQ(last, 7) << paths[i];
            ++read;
        }
    }
    EXPECT_GT(read, 0) << "every file was mapped: the test needs more of them";
}

// A SIGBUS that is not for a watched mapping ends the process as before,
// through whatever handled it before.
TEST(CutShortMappingDeathTest, OtherBusErrorsStillEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TempDir dir;
    const std::string watched = dir.File("watched.png");
    const std::string unwatched = dir.File("unwatched.png");
    WriteFileBytes(watched, Marked(2 * Mib));
    WriteFileBytes(unwatched, Marked(2 * Mib));
    // Mapped by another library, not through MapFile.
    const auto readOtherMapping = [&] {
        const FileBytes ours = MapFile(watched);
        const FileDescriptor file(::open(unwatched.c_str(), O_RDONLY | O_CLOEXEC));
        const void* other = ::mmap(nullptr, 2 * Mib, PROT_READ, MAP_PRIVATE, file.Get(), 0);
        Cut(unwatched, 0);
        return static_cast<volatile const uint8_t*>(other)[Mib];
    };
    EXPECT_DEATH(readOtherMapping(), "");
    EXPECT_DEATH(
        {
            const FileBytes ours = MapFile(watched);
            ::raise(SIGBUS);
        },
        "");
}

}  // namespace
}  // namespace skarvo::test
