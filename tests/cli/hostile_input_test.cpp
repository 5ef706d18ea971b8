#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/available_memory.h"
#include "tests/cli/sprite_fixtures.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_jpeg.h"

namespace skarvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What one run of the program cost, as the system counted it.
struct MeasuredRun {
    int Status = -1;
    std::string Err;
    long PeakKiB = 0;
};

MeasuredRun RunMeasured(const std::vector<std::string>& args, const fs::path& errFile) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, 2) < 0) ::_exit(125);
        std::vector<char*> argv{const_cast<char*>(SKARVO_SPRITE_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(SKARVO_SPRITE_PROGRAM, argv.data());
        ::_exit(126);
    }
    MeasuredRun run;
    int raw = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &raw, 0, &usage) != child) return run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.PeakKiB = usage.ru_maxrss;
    std::ifstream in(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

Bytes Jpeg(bool progressive, bool arithmetic) {
    test::JpegImage image;
    image.width = 16;
    image.height = 16;
    image.samples.resize(16 * 16 * 3);
    for (std::size_t i = 0; i < image.samples.size(); ++i) image.samples[i] = static_cast<uint8_t>(i * 37);
    image.progressive = progressive;
    image.arithmetic = arithmetic;
    return test::EncodeJpeg(image);
}

// The frame header's height and width set to side x side.
Bytes WithFrameSize(Bytes jpeg, uint16_t side) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && (m == 0xC0 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
            jpeg[i + 5] = jpeg[i + 7] = static_cast<uint8_t>(side >> 8);
            jpeg[i + 6] = jpeg[i + 8] = static_cast<uint8_t>(side);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The first scan (its header and data) repeated until the file has `scans` of them.
Bytes WithScans(const Bytes& jpeg, int scans) {
    const Bytes sos = {0xFF, 0xDA};
    const auto first = std::search(jpeg.begin(), jpeg.end(), sos.begin(), sos.end());
    auto end = first + 2;
    while (end + 1 < jpeg.end() && !(end[0] == 0xFF && end[1] != 0x00 && (end[1] < 0xD0 || end[1] > 0xD7))) ++end;
    Bytes out(jpeg.begin(), end);
    for (int i = 1; i < scans; ++i) out.insert(out.end(), first, end);
    out.insert(out.end(), end, jpeg.end());
    return out;
}

// A 1-bit grey PNG whose all-black rows deflate about 1000 to 1.
Bytes BlackOneBitPng(uint32_t side) {
    test::PngImage image;
    image.width = side;
    image.height = side;
    image.bitDepth = 1;
    image.colourType = 0;
    image.samples.assign(std::size_t{side} * side, 0);
    return test::AssemblePng(test::PngChunks(image));
}

// A BMP of width x height pixels: 8-bit RLE data holding only the
// end-of-bitmap mark, or uncompressed with no pixel data at all.
Bytes EmptyBmp(int32_t width, int32_t height, bool rle) {
    Bytes bmp(54 + 4 * 2 + 2, 0);
    const auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54 + 8);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bmp[26] = 1, bmp[28] = 8;
    put32(30, rle ? 1 : 0);  // RLE8 or none
    put32(46, 2);            // two palette entries
    bmp[bmp.size() - 2] = 0, bmp[bmp.size() - 1] = 1;
    return bmp;
}

struct Hostile {
    const char* Name;
    const char* FileName;
    std::function<Bytes()> Content;
    const char* Reason;
};

// Files of a few hundred bytes to a few kilobytes that claim images of
// gigabytes, or work without end: each is refused before the image is
// allocated, at the cost of a small file.
const Hostile HostileFiles[] = {
    {"ArithmeticJpegClaimingAHugeImage", "arith.jpg", [] { return WithFrameSize(Jpeg(false, true), 32000); },
     "32000 x 32000 pixels in a file of"},
    {"ProgressiveJpegClaimingAHugeImage", "prog.jpg", [] { return WithFrameSize(Jpeg(true, false), 32000); },
     "image data too short for 32000 x 32000 pixels"},
    {"BaselineJpegClaimingAHugeImage", "base.jpg", [] { return WithFrameSize(Jpeg(false, false), 40000); },
     "image data too short for 40000 x 40000 pixels"},
    {"ProgressiveJpegWithThousandsOfScans", "scans.jpg", [] { return WithScans(Jpeg(true, true), 2000); },
     "scans, more than the limit of"},
    {"RleBmpHoldingOnlyItsEndMark", "empty-rle.bmp", [] { return EmptyBmp(32000, 32000, true); },
     "32000 x 32000 pixels in a file of"},
    // Found by fuzz_bmp: rows without pixels need no data, but a billion of them took minutes.
    {"BmpOfNoColumnsAndABillionRows", "no-columns.bmp", [] { return EmptyBmp(0, 1000000000, false); },
     "a BMP image of 0 x 1000000000 pixels has no pixels"},
    {"OneBitPngDeflatedAThousandToOne", "black.png", [] { return BlackOneBitPng(4096); },
     "4096 x 4096 pixels in a file of"},
};

class HostileInput : public testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, IsRefusedAtTheCostOfASmallFile) {
    const Hostile& hostile = GetParam();
    const test::TempDir dir;
    const fs::path file = dir.Path() / hostile.FileName;
    const Bytes content = hostile.Content();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    const MeasuredRun run = RunMeasured({"convert", file.string()}, dir.Path() / "err.txt");
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find(file.string() + ": "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(hostile.Reason), std::string::npos) << run.Err;
    EXPECT_LT(run.PeakKiB, 200 * 1024) << "a " << content.size() << "-byte file cost " << run.PeakKiB << " KiB";
    EXPECT_FALSE(fs::exists(file.parent_path() / (file.stem().string() + ".spr")));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(HostileFiles),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.Name); });

// A small valid file followed by a tail that is no part of it: the tool reads
// no further than the image's or the sprite's end.
struct TailedFile {
    const char* Name;
    const char* FileName;
    std::function<Bytes()> Content;
    std::vector<std::string> Command;  // the file's path goes after these words
    std::vector<std::string> After;    // and these after it
};

Bytes SmallPng() {
    test::PngImage image;
    image.width = 3;
    image.height = 2;
    image.colourType = 2;
    image.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 90, 90, 90, 200, 200, 200};
    return test::AssemblePng(test::PngChunks(image));
}

Bytes SmallBmp() {
    test::BmpImage image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 9, 9, 9, 0, 0};
    return test::BuildBmp(image);
}

const TailedFile TailedFiles[] = {
    {"Png", "t.png", SmallPng, {"convert"}, {}},
    {"Jpeg", "t.jpg", [] { return Jpeg(false, false); }, {"convert"}, {}},
    {"ProgressiveJpeg", "p.jpg", [] { return Jpeg(true, false); }, {"convert"}, {}},
    {"Bmp", "t.bmp", SmallBmp, {"convert"}, {}},
    {"RunLengthBmp", "r.bmp", [] { return EmptyBmp(4, 4, true); }, {"convert"}, {}},
    {"SpriteInfo", "s.spr", [] { return test::AlphaSpriteFile; }, {"info"}, {}},
    {"CompressedSpriteInfo", "c.spr", [] { return test::CompressedSpriteFile; }, {"info", "--json"}, {}},
    {"SpriteDecode", "s.spr", [] { return test::AlphaSpriteFile; }, {"decode"}, {}},
    {"CompressedSpriteDecode", "c.spr", [] { return test::CompressedSpriteFile; }, {"decode"}, {}},
    {"SpriteThumbnail", "s.spr", [] { return test::AlphaSpriteFile; }, {"thumbnail"}, {"thumb.png"}},
};

class TailedInput : public testing::TestWithParam<TailedFile> {};

TEST_P(TailedInput, CostsNoMoreThanTheFileWithoutItsTail) {
    const TailedFile& c = GetParam();
    const test::TempDir dir;
    const fs::path file = dir.Path() / c.FileName;
    const Bytes content = c.Content();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // A sparse gigabyte: it takes no disk, but read it costs a gigabyte of memory.
    fs::resize_file(file, content.size() + (std::uintmax_t{1} << 30));
    std::vector<std::string> args = c.Command;
    args.push_back(file.string());
    for (const std::string& after : c.After) args.push_back((dir.Path() / after).string());
    const MeasuredRun run = RunMeasured(args, dir.Path() / "err.txt");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_LT(run.PeakKiB, 64 * 1024) << "a " << content.size() << "-byte file with a tail cost " << run.PeakKiB
                                      << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Table, TailedInput, testing::ValuesIn(TailedFiles),
                         [](const testing::TestParamInfo<TailedFile>& info) { return std::string(info.param.Name); });

// A sprite whose blocks would not fit in the memory available is refused on
// its header, with the figures, before anything is expanded.
TEST(HugeSprite, IsRefusedBeforeItIsExpanded) {
    // 65535 x 65535 Mode 64 without mask: a pattern and a picture of 16 GiB each.
    constexpr uint64_t needed = uint64_t{65535} * 65535 * 8;
    if (AvailableMemory() > needed) GTEST_SKIP() << "this machine has the memory to expand it";
    const test::TempDir dir;
    const fs::path file = dir.Path() / "huge.spr";
    const Bytes header = {0x02, 0x40, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'R',  'L',
                          'E',  '4',  0xFF, 0xFC, 0x00, 0x04, 0x81, 1,    2,    3,    4,    0x00};
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    const MeasuredRun run = RunMeasured({"decode", file.string()}, dir.Path() / "err.txt");
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find(file.string() + ": a 65535 x 65535 Mode 64 sprite needs 32767 MiB to expand and show, "
                                           "more than the "),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find(" MiB of memory available"), std::string::npos) << run.Err;
    EXPECT_LT(run.PeakKiB, 64 * 1024);
    EXPECT_FALSE(fs::exists(dir.Path() / "huge.spr.png"));
}

// Odd places to read from: nothing hangs, nothing is read whole before its
// first bytes are checked.
TEST(OddInput, APipeADeviceOrASparseGiantIsRefusedAtOnce) {
    const test::TempDir dir;
    const fs::path fifo = dir.Path() / "x.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sparse = dir.Path() / "s.png";
    const fs::path sparseSprite = dir.Path() / "s.spr";
    const fs::path thumb = dir.Path() / "t.png";
    // 16384 x 16384 Mode 64, a gigabyte, claimed by a compressed pattern of two packets.
    const fs::path giantSprite = dir.Path() / "giant.spr";
    {
        const Bytes giant = {0x02, 0x40, 0x00, 0x40, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'R',  'L',  'E',  '4',
                             0x40, 0x00, 0x00, 0x00, 0x81, 1,    2,    3,    4,    0x81, 1,    2,    3,    4};
        std::ofstream(giantSprite, std::ios::binary)
            .write(reinterpret_cast<const char*>(giant.data()), static_cast<std::streamsize>(giant.size()));
    }
    for (const fs::path& giant : {sparse, sparseSprite}) {
        std::ofstream(giant).close();
        fs::resize_file(giant, std::uintmax_t{4} << 30);
    }
    const struct {
        std::vector<std::string> Args;
        std::string Reason;
    } cases[] = {
        {{"convert", fifo.string()}, fifo.string() + ": not a regular file"},
        {{"convert", "/dev/zero"}, "/dev/zero: not a regular file"},
        {{"info", fifo.string()}, fifo.string() + ": not a regular file"},
        {{"convert", sparse.string()}, sparse.string() + ": not a PNG file"},
        {{"info", sparseSprite.string()}, sparseSprite.string() + ": unknown form word 0x0000"},
        {{"thumbnail", fifo.string(), thumb.string()}, fifo.string() + ": not a regular file"},
        {{"thumbnail", sparseSprite.string(), thumb.string()}, sparseSprite.string() + ": unknown form word 0x0000"},
        {{"thumbnail", giantSprite.string(), thumb.string()},
         "a 16384 x 16384 sprite has 268435456 pixels, more than the limit of 16777216"},
    };
    for (const auto& c : cases) {
        const MeasuredRun run = RunMeasured(c.Args, dir.Path() / "err.txt");
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
        EXPECT_LT(run.PeakKiB, 200 * 1024) << c.Args[1];
    }
    EXPECT_FALSE(fs::exists(thumb));
}

}  // namespace
}  // namespace skarvo
