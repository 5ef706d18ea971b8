/*
 * Checks the assembler source written for a sprite by comparing it, whole or in part, with literal
 * text. The tests describe an image and its settings, and AsmFile takes these through BuildSprite
 * and WriteSpriteAsm into a memory sink, whose bytes come back as a string. Whole-file comparisons
 * fix the header, labels, pattern and mask blocks, while partial ones look at where data lines
 * break and when an empty line closes a block. The tests share no state, since each conversion
 * gets its own image copy, stream and sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/sprite_builder.h"
#include "output/sprite_asm_writer.h"
#include "tests/support/memory_sink.h"
#include "tests/support/test_png.h"

namespace skarvo {
namespace {

// The sprite is built from a copy moved into BuildSprite, so a test can convert the same image
// again under other settings, as `red` is three times below.
std::string AsmFile(const RgbaImage& image, const ConversionSettings& settings, const std::string& name) {
    RgbaImage copy(image.Width(), image.Height());
    std::copy(image.Data(), image.Data() + image.ByteCount(), copy.Data());
    const Sprite sprite = BuildSprite(std::move(copy), settings, Limits{});
    // Declared before the stream so that it outlives it.
    test::MemorySink sink;
    OutputStream stream(sink);
    WriteSpriteAsm(stream, sprite.Layout, SpriteFlags(sprite.Layout), name, sprite.Pattern, sprite.Mask);
    // The result is built while the stream still exists and without a Flush here, so these tests
    // also need WriteSpriteAsm to have pushed all its text to the sink before it returns.
    return {sink.Bytes().begin(), sink.Bytes().end()};
}

ConversionSettings Settings(ColourMode mode, MaskType mask, bool rle) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    settings.MaskChoice = mask;
    settings.RLECompression = rle;
    settings.BinaryOutput = false;
    return settings;
}

// The third pixel has colour 9,9,9 but alpha 0, so its pattern word is $0000, the same as the
// opaque black pixel at the end of row two. Only the mask tells them apart: 0 for the first, x for
// the second. Rows of three pixels get a fourth filler entry in both blocks.
TEST(WriteSpriteAsm, BitmaskExample) {
    const RgbaImage image = test::MakeImage(3, 2, {255, 0, 0,   255, 0,   255, 0,   255, 9, 9, 9, 0,  //
                                                   0,   0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255});
    // Pattern words are RGB565 with the low byte first: red $F800 is printed as $00F8 and green
    // $07E0 as $E007.
    const std::string expected =
        "sp_dot\n"
        "\tdc.w\t$0220,$0000\n"
        "\tdc.w\t3,2,0,0\n"
        "\tdc.l\ts16p_dot-*\n"
        "\tdc.l\ts16m_dot-*\n"
        "\tdc.l\t0\n"
        "s16p_dot\n"
        "\tdc.w\t$00F8,$E007,$0000,$0000\n"
        "\tdc.w\t$1F00,$FFFF,$0000,$0000\n"
        "\n"
        "\n"
        "x\tequ\t-1\n"
        "\n"
        "s16m_dot\n"
        "\tdc.w\tx,x,0,0\n"
        "\tdc.w\tx,x,x,0\n"
        "\n";
    const std::string written = AsmFile(image, Settings(ColourMode::Mode32, MaskType::Bitmask, false), "dot");
    EXPECT_EQ(written.size(), 200u);
    EXPECT_EQ(written, expected);
}

TEST(WriteSpriteAsm, CompressedExampleWithEachMask) {
    const RgbaImage red = test::FilledImage(16, 1, {255, 0, 0, 255});
    const std::string head =
        "\tdc.w\t16,1,0,0\n"
        "\tdc.l\ts16p_red-*\n";
    // The 16 red pixels are 32 bytes uncompressed. Control byte $F1 is 241 and repeats the next
    // two-byte item 257 - 241 = 16 times; the last $00 pads the three packet bytes to an even
    // count.
    const std::string pattern =
        "s16p_red\n"
        "\tdc.b\t'RLE2'\n"
        "\tdc.l\t32\n"
        "\tdc.b\t$F1,$00,$F8,$00\n";

    // The second header word depends on mask and compression: $0040 goes with a compressed
    // pattern, $0080 with a compressed mask and $0020 with an alpha mask, giving $00E0 here.
    const std::string alpha = "sp_red\n\tdc.w\t$0220,$00E0\n" + head + "\tdc.l\ts16m_red-*\n\tdc.l\t0\n" + pattern +
                              "s16m_red\n\tdc.b\t'RLE1'\n\tdc.l\t16\n\tdc.b\t$F1,$FF\n";
    const std::string writtenAlpha = AsmFile(red, Settings(ColourMode::Mode32, MaskType::Alpha, true), "red");
    EXPECT_EQ(writtenAlpha.size(), 180u);
    EXPECT_EQ(writtenAlpha, alpha);

    // A solid sprite has no mask block, so its mask pointer is 0 and only $0040 remains.
    const std::string solid = "sp_red\n\tdc.w\t$0220,$0040\n" + head + "\tdc.l\t0\n\tdc.l\t0\n" + pattern;
    const std::string writtenSolid = AsmFile(red, Settings(ColourMode::Mode32, MaskType::Solid, true), "red");
    EXPECT_EQ(writtenSolid.size(), 126u);
    EXPECT_EQ(writtenSolid, solid);

    const std::string bitmask = "sp_red\n\tdc.w\t$0220,$00C0\n" + head + "\tdc.l\ts16m_red-*\n\tdc.l\t0\n" + pattern +
                                "s16m_red\n\tdc.b\t'RLE2'\n\tdc.l\t32\n\tdc.b\t$F1,$FF,$FF,$00\n";
    const std::string writtenBitmask = AsmFile(red, Settings(ColourMode::Mode32, MaskType::Bitmask, true), "red");
    EXPECT_EQ(writtenBitmask.size(), 188u);
    EXPECT_EQ(writtenBitmask, bitmask);
}

// The data lines after the pattern label, up to the mask part.
std::string PatternLines(const std::string& file, const std::string& name) {
    // Starts looking after the first zero pointer of the header, so the pointer lines before it
    // cannot match.
    const std::size_t start = file.find(name + "\n", file.find("\tdc.l\t0\n")) + name.size() + 1;
    // Runs to the end of the file, which is only the pattern for the solid sprites used with it.
    return file.substr(start);
}

TEST(WriteSpriteAsm, LinesBreakAtRowsAndAtTheItemLimit) {
    // Three one-byte pixels are filled up with $00 to a row of four.
    const RgbaImage grey3 = test::FilledImage(3, 1, {128, 128, 128, 255});
    EXPECT_EQ(PatternLines(AsmFile(grey3, Settings(ColourMode::Mode16, MaskType::Solid, false), "g"), "s8p_g"),
              "\tdc.b\t$E0,$E0,$E0,$00\n\n");

    // A line holds at most 16 byte items, so 20 pixels give 16 + 4.
    const RgbaImage grey20 = test::FilledImage(20, 1, {128, 128, 128, 255});
    const std::string sixteen = "\tdc.b\t$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0,$E0\n";
    EXPECT_EQ(PatternLines(AsmFile(grey20, Settings(ColourMode::Mode16, MaskType::Solid, false), "g"), "s8p_g"),
              sixteen + "\tdc.b\t$E0,$E0,$E0,$E0\n\n");

    // The alpha mask has one byte per pixel and follows the same limit: 40 = 16 + 16 + 8.
    const RgbaImage half40 = test::FilledImage(40, 1, {0, 0, 0, 0x80});
    const std::string alpha = AsmFile(half40, Settings(ColourMode::Mode64, MaskType::Alpha, false), "h");
    const std::string sixteen80 = "\tdc.b\t$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80,$80\n";
    EXPECT_TRUE(alpha.ends_with("s32m_h\n" + sixteen80 + sixteen80 + "\tdc.b\t$80,$80,$80,$80,$80,$80,$80,$80\n\n"));

    // Bitmask entries are short, and 32 of them fit on a line: 40 = 32 + 8. Alpha 0x80 already
    // counts as covered, hence x throughout.
    std::string thirtyTwoX = "\tdc.b\tx";
    for (int i = 1; i < 32; ++i) thirtyTwoX += ",x";
    const std::string bitmask = AsmFile(half40, Settings(ColourMode::Mode16, MaskType::Bitmask, false), "h");
    EXPECT_TRUE(bitmask.ends_with("s8m_h\n" + thirtyTwoX + "\n\tdc.b\tx,x,x,x,x,x,x,x\n\n"));
}

TEST(WriteSpriteAsm, CompressedBlockOfSixteenDataBytesEndsWithAnEmptyLine) {
    // Eight runs of four alternating alphas: eight repeat packets, 16 bytes.
    std::vector<uint8_t> pixels;
    // Alpha is 1 for pixels 0 to 3, 2 for 4 to 7, and so on. Each run becomes $FD and its value,
    // where $FD repeats 257 - 253 = 4 times.
    for (int i = 0; i < 32; ++i) pixels.insert(pixels.end(), {0, 0, 0, static_cast<uint8_t>(1 + (i / 4) % 2)});
    const std::string file =
        AsmFile(test::MakeImage(32, 1, pixels), Settings(ColourMode::Mode64, MaskType::Alpha, true), "m");
    // The 16 packet bytes fill one line exactly, and an empty line follows. The four-byte blocks
    // in the compressed example above have none.
    EXPECT_TRUE(
        file.ends_with("s32m_m\n\tdc.b\t'RLE1'\n\tdc.l\t32\n"
                       "\tdc.b\t$FD,$01,$FD,$02,$FD,$01,$FD,$02,$FD,$01,$FD,$02,$FD,$01,$FD,$02\n\n"));
}

// 70000 does not fit in 16 bits and is still printed in full, unlike in the binary file, where it
// is cut. The name holds a two-byte UTF-8 character and a full stop, which must reach every label
// unaltered.
TEST(WriteSpriteAsm, HeaderPrintsFullSignedValuesAndTheNameUnchanged) {
    ConversionSettings settings = Settings(ColourMode::Mode64, MaskType::Solid, false);
    settings.XOriginText = "-5";
    settings.YOriginText = "70000";
    const std::string file = AsmFile(test::FilledImage(1, 1, {1, 2, 3, 255}), settings, "\xC3\xA4.X");
    EXPECT_TRUE(
        file.starts_with("sp_\xC3\xA4.X\n\tdc.w\t$0240,$0000\n\tdc.w\t1,1,-5,70000\n"
                         "\tdc.l\ts32p_\xC3\xA4.X-*\n\tdc.l\t0\n\tdc.l\t0\ns32p_\xC3\xA4.X\n\tdc.l\t$01020300\n\n"));
}

}  // namespace
}  // namespace skarvo
