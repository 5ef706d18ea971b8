/*
 * Feeds small hand-made sprite files to ParseSprite and ReadSprite and checks the decoded fields,
 * the expanded blocks and the text of the errors. A few well-formed samples are the base, and
 * Changed and Cut damage copies of them, so that a bad file can differ from a good one in a single
 * place. Header numbers are big-endian, and a block pointer counts from the position of its own
 * field: 12 stored at byte 12 means byte 24, and 12 stored at byte 16 means byte 28. Faults arrive
 * as Error exceptions, so an ADD_FAILURE right after a call is reached only when nothing was
 * thrown.
 */
#include "sprite_format/sprite_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "tests/support/temp_dir.h"

namespace skarvo {
namespace {

using Bytes = std::vector<uint8_t>;

// 2 x 1 pixels, opaque red and half-transparent blue, Mode 32 with an alpha mask.
const Bytes AlphaSprite = {0x02, 0x20, 0x00, 0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x0C, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0xFF, 0x80};
// The same without mask.
const Bytes SolidSprite = {0x02, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00};
// 16 x 1 opaque red pixels, Mode 32, alpha mask, both blocks compressed.
const Bytes CompressedSprite = {0x02, 0x20, 0x00, 0xE0, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00,
                                0x52, 0x4C, 0x45, 0x32, 0x00, 0x00, 0x00, 0x20, 0xF1, 0x00, 0xF8, 0x00,
                                0x52, 0x4C, 0x45, 0x31, 0x00, 0x00, 0x00, 0x10, 0xF1, 0xFF};

Bytes Repeat(const Bytes& item, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), item.begin(), item.end());
    return out;
}

// Works on its own copy, so the shared samples stay intact for the next case. A replacement that
// reaches past the end makes the vector grow first; without that std::copy would write outside it.
Bytes Changed(Bytes bytes, std::size_t at, const Bytes& replacement) {
    bytes.resize(std::max(bytes.size(), at + replacement.size()));
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// A length beyond the present size would append zero bytes instead of cutting; the callers here
// all pass a smaller one.
Bytes Cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

TEST(ParseSprite, ReadsTheHeaderAndBothBlocks) {
    const SpriteFile sprite = ParseSprite(AlphaSprite, "ship.spr", Limits{});
    EXPECT_EQ(sprite.FormWord, 0x0220);
    EXPECT_EQ(sprite.Colour, ColourMode::Mode32);
    EXPECT_EQ(sprite.Mode, 32);
    EXPECT_EQ(sprite.BytesPerPixel, 2);
    EXPECT_EQ(sprite.Flags, 0x20);
    EXPECT_EQ(sprite.MaskKind, MaskType::Alpha);
    EXPECT_EQ(sprite.Width, 2);
    EXPECT_EQ(sprite.Height, 1);
    // The pointer is kept as stored, while MaskBlock.Offset below counts from the start of the
    // file: 16 + 12 = 28.
    EXPECT_EQ(sprite.MaskPointer, 12u);
    // Unlike the header, the pixels have their low byte first: 00 F8 is the word 0xF800 with all
    // red bits set, and 1F 00 is 0x001F with all blue bits set.
    EXPECT_EQ(sprite.Pattern, (Bytes{0x00, 0xF8, 0x1F, 0x00}));
    EXPECT_EQ(sprite.Mask, (Bytes{0xFF, 0x80}));
    EXPECT_EQ(sprite.PatternBlock.Offset, 24u);
    EXPECT_EQ(sprite.PatternBlock.StoredLength, 4u);
    EXPECT_FALSE(sprite.PatternBlock.Compressed);
    EXPECT_EQ(sprite.MaskBlock.Offset, 28u);
    EXPECT_EQ(sprite.MaskBlock.StoredLength, 2u);
}

// The mask pointer of 0 is what makes the sprite solid. Clear flags do not settle it, for a sprite
// with a bitmask has them too.
TEST(ParseSprite, ASolidSpriteHasNoMask) {
    const SpriteFile sprite = ParseSprite(SolidSprite, "ship.spr", Limits{});
    EXPECT_EQ(sprite.MaskKind, MaskType::Solid);
    EXPECT_EQ(sprite.Pattern, (Bytes{0x00, 0xF8, 0x1F, 0x00}));
    EXPECT_TRUE(sprite.Mask.empty());
    EXPECT_EQ(sprite.MaskBlock.StoredLength, 0u);
}

// Flags 0xE0 join 0x20 for an alpha mask, 0x40 for a compressed pattern and 0x80 for a compressed
// mask. A compressed block opens with an 8-byte head: the letters RLE, the item size as a digit,
// then the uncompressed length. The control byte F1 is 241 and repeats the item after it 257 - 241
// = 16 times, which gives 32 bytes of pattern and 16 of mask.
TEST(ParseSprite, ExpandsCompressedBlocks) {
    const SpriteFile sprite = ParseSprite(CompressedSprite, "ship.spr", Limits{});
    EXPECT_EQ(sprite.Pattern, Repeat({0x00, 0xF8}, 16));
    EXPECT_EQ(sprite.Mask, Repeat({0xFF}, 16));
    EXPECT_TRUE(sprite.PatternBlock.Compressed);
    // The head takes 8 bytes and the packet F1 00 F8 takes 3, and a pad byte makes the 11 even.
    // The mask's packet has 2 bytes and ends at 10, so it needs no pad.
    EXPECT_EQ(sprite.PatternBlock.StoredLength, 12u);
    EXPECT_EQ(sprite.PatternBlock.UncompressedLength, 32u);
    EXPECT_TRUE(sprite.MaskBlock.Compressed);
    EXPECT_EQ(sprite.MaskBlock.Offset, 36u);
    EXPECT_EQ(sprite.MaskBlock.StoredLength, 10u);
    EXPECT_EQ(sprite.MaskBlock.UncompressedLength, 16u);
}

// The mask pointer 0x18 is 24 and leads from byte 16 to byte 40, just past the 16 pattern bytes
// that start at byte 24.
TEST(ParseSprite, DropsRowPadsAndReadsSignedOrigins) {
    // 3 x 2 pixels in Mode 32 with a bitmask: rows of 6 bytes and a pad of 2; origin -5, -32768.
    Bytes file = {0x02, 0x20, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0xFF, 0xFB, 0x80, 0x00,
                  0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00};
    // The pads are the zeros at indexes 6, 7, 14 and 15, and no pixel byte is 0. A row taken with
    // the wrong stride would therefore show up as a zero or a shifted number in the result.
    const Bytes pattern = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const Bytes mask = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    file.insert(file.end(), pattern.begin(), pattern.end());
    file.insert(file.end(), mask.begin(), mask.end());

    const SpriteFile sprite = ParseSprite(file, "pads.spr", Limits{});
    EXPECT_EQ(sprite.MaskKind, MaskType::Bitmask);
    // The origins are 16-bit two's complement: 0xFFFB is 65531 - 65536 = -5, and 0x8000 is the
    // lowest value there is. Read as unsigned they would come out as 65531 and 32768.
    EXPECT_EQ(sprite.XOrigin, -5);
    EXPECT_EQ(sprite.YOrigin, -32768);
    EXPECT_EQ(sprite.Pattern, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(sprite.Mask, (Bytes{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}));
}

struct BadFile {
    const char* Name;
    Bytes Content;
    // The text the message has to begin with, file name included.
    std::string Fault;
};

// Each case must get past the checks that come before the one it is meant for. The PNG sample is
// exactly 24 bytes long for that reason: it passes the length check and is refused by its first
// word.
TEST(ParseSprite, RejectsDamagedAndForeignFilesSayingWhatAndWhere) {
    // Some of the numbers: mask pointer 14 leads to byte 16 + 14 = 30, the end of the file, so the
    // pattern block spans bytes 24 to 30 and has 6 bytes where 4 are due. Byte 44 is the first
    // control byte of the compressed mask, at 36 + 8. F0 there repeats 257 - 240 = 17 times and
    // overruns the 16 bytes, F2 repeats 15 times and falls short, and 01 announces two literal
    // bytes where the block has one left.
    const BadFile cases[] = {
        {"empty", {}, "bad.spr: the file is empty"},
        {"truncated header", Cut(AlphaSprite, 10),
         "bad.spr: a file of 10 bytes is shorter than the 24-byte sprite header"},
        {"unknown form word", Changed(AlphaSprite, 0, {0x02, 0x30}), "bad.spr: unknown form word 0x0230"},
        {"a PNG file",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1},
         "bad.spr: unknown form word 0x8950"},
        {"undefined flag bits", Changed(AlphaSprite, 2, {0x01, 0x21}),
         "bad.spr: flags 0x0121 have bits set other than 0x20, 0x40 and 0x80"},
        {"pattern pointer past the end", Changed(AlphaSprite, 12, {0x00, 0x00, 0x0F, 0xA0}),
         "bad.spr: pattern pointer 4000 points past the end of a 30-byte file"},
        {"pattern pointer elsewhere", Changed(AlphaSprite, 12, {0x00, 0x00, 0x00, 0x0E}),
         "bad.spr: pattern pointer 14 does not point just past the 24-byte header"},
        {"mask pointer past the end", Changed(AlphaSprite, 16, {0x00, 0x00, 0x0F, 0xA0}),
         "bad.spr: mask pointer 4000 points past the end of a 30-byte file"},
        {"mask pointer into the header", Changed(AlphaSprite, 16, {0x00, 0x00, 0x00, 0x04}),
         "bad.spr: mask pointer 4 points into the 24-byte header"},
        {"a second sprite", Changed(AlphaSprite, 20, {0x00, 0x00, 0x00, 0x08}),
         "bad.spr: third pointer 8 is not 0: only files holding a single sprite can be read"},
        {"alpha flag without mask", Changed(SolidSprite, 2, {0x00, 0x20}),
         "bad.spr: the flags announce an alpha mask but the mask pointer is 0"},
        {"compressed mask without mask", Changed(SolidSprite, 2, {0x00, 0x80}),
         "bad.spr: the flags announce a compressed mask but the mask pointer is 0"},
        {"truncated mask", Cut(AlphaSprite, 29),
         "bad.spr: mask block at byte 28 has 1 byte, but a 2 x 1 alpha mask has 2 bytes: the file is cut short"},
        {"truncated pattern", Cut(SolidSprite, 26),
         "bad.spr: pattern block at byte 24 has 2 bytes, but a 2 x 1 Mode 32 pattern has 4 bytes: the file is cut "
         "short"},
        {"pattern block too long", Changed(AlphaSprite, 16, {0x00, 0x00, 0x00, 0x0E}),
         "bad.spr: pattern block at byte 24 has 6 bytes, but a 2 x 1 Mode 32 pattern has 4 bytes"},
        {"compressed flag without tag", Changed(AlphaSprite, 2, {0x00, 0x60}),
         "bad.spr: pattern block at byte 24: compressed block of 4 bytes is shorter than its 8-byte head"},
        {"wrong item size", Changed(CompressedSprite, 24, {0x52, 0x4C, 0x45, 0x31}),
         "bad.spr: pattern block at byte 24: RLE items of 1 byte, but a 16 x 1 Mode 32 pattern has items of 2 bytes"},
        {"wrong uncompressed length", Changed(CompressedSprite, 28, {0x00, 0x00, 0x00, 0x1E}),
         "bad.spr: pattern block at byte 24: uncompressed length 30, but a 16 x 1 Mode 32 pattern has 32 bytes"},
        {"control byte 128", Changed(CompressedSprite, 44, {0x80}),
         "bad.spr: mask block at byte 36: control byte 128 at offset 8 of the block"},
        {"packets past the length", Changed(CompressedSprite, 44, {0xF0}),
         "bad.spr: mask block at byte 36: RLE packets overrun the block's length 16"},
        {"packets past the block", Changed(CompressedSprite, 44, {0x01}),
         "bad.spr: mask block at byte 36: literal packet at offset 8 of the block runs past its end at offset 10"},
        {"packets short of the length", Changed(CompressedSprite, 44, {0xF2}),
         "bad.spr: mask block at byte 36: RLE packets end at offset 10 of the block after 15 bytes"},
    };
    // Reading the facts alone checks as much as reading the whole sprite.
    for (const SpriteReading reading : {SpriteReading::Whole, SpriteReading::Facts}) {
        for (const BadFile& c : cases) {
            try {
                ParseSprite(c.Content, "bad.spr", Limits{}, reading);
                // Records the failure without leaving the loop, so one accepted file does not hide
                // the results of the others.
                ADD_FAILURE() << c.Name << ": accepted";
            } catch (const Error& error) {
                // Position 0 pins the expected text to the start of the message; more may follow
                // it, but nothing may stand before the file name.
                EXPECT_EQ(std::string(error.what()).find(c.Fault), 0u)
                    << c.Name << "\n message: " << error.what() << "\nexpected: " << c.Fault;
            }
        }
    }
}

// Whatever follows a sprite's last block (a transfer's padding, a tail of
// gigabytes) is not part of it and is not read.
TEST(ParseSprite, ReadsNoFurtherThanItsLastBlock) {
    const struct {
        const char* Name;
        const Bytes& Sprite;
    } cases[] = {{"uncompressed mask", AlphaSprite}, {"no mask", SolidSprite}, {"compressed mask", CompressedSprite}};
    for (const auto& c : cases) {
        // The parse without a tail is the reference that each lengthened copy has to match.
        const SpriteFile plain = ParseSprite(c.Sprite, "ship.spr", Limits{});
        // The last tail holds the first three bytes of a block tag, which must not be taken for
        // the start of another block.
        for (const Bytes& tail : {Bytes{0x00}, Bytes{0x1A, 0x1A, 0x1A}, Bytes{0x52, 0x4C, 0x45}}) {
            Bytes file = c.Sprite;
            file.insert(file.end(), tail.begin(), tail.end());
            const SpriteFile sprite = ParseSprite(file, "ship.spr", Limits{});
            EXPECT_EQ(sprite.Pattern, plain.Pattern) << c.Name;
            EXPECT_EQ(sprite.Mask, plain.Mask) << c.Name;
            EXPECT_EQ(sprite.PatternBlock.StoredLength, plain.PatternBlock.StoredLength) << c.Name;
            EXPECT_EQ(sprite.MaskBlock.StoredLength, plain.MaskBlock.StoredLength) << c.Name;
        }
    }
    // A compressed last block whose packets end at an odd offset takes a pad
    // byte 00 after them, and nothing more.
    Bytes odd(CompressedSprite.begin(), CompressedSprite.begin() + 36);
    // The packets are 01 FF FF, two literal bytes, and F3 FF, which repeats 257 - 243 = 14 times:
    // 16 mask bytes in all. With the head they end at offset 8 + 5 = 13, which is odd.
    const Bytes oddMask = {0x52, 0x4C, 0x45, 0x31, 0x00, 0x00, 0x00, 0x10, 0x01, 0xFF, 0xFF, 0xF3, 0xFF};
    odd.insert(odd.end(), oddMask.begin(), oddMask.end());
    // A single 00 counts as the pad and makes the length 14. A second 00 is left out, and 07 is no
    // pad, so the length stays 13.
    const struct {
        Bytes Tail;
        std::size_t Length;
    } oddCases[] = {{{}, 13}, {{0x00}, 14}, {{0x00, 0x00}, 14}, {{0x07}, 13}};
    for (const auto& c : oddCases) {
        Bytes file = odd;
        file.insert(file.end(), c.Tail.begin(), c.Tail.end());
        const SpriteFile sprite = ParseSprite(file, "ship.spr", Limits{});
        EXPECT_EQ(sprite.MaskBlock.StoredLength, c.Length) << c.Tail.size() << " bytes after the packets";
        EXPECT_EQ(sprite.Mask, Repeat({0xFF}, 16));
    }
}

// Found by fuzz_sprite_reader: the rows of a sprite without columns were
// copied from nowhere (the sanitizers see it).
TEST(ParseSprite, ASpriteWithoutPixelsHasEmptyBlocks) {
    // 0 x 5 pixels, Mode 32 with a bitmask, neither block compressed.
    const Bytes file = {0x02, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00};
    // The mask pointer 8 leads to byte 16 + 8 = 24, which is also the file's length. A pointer to
    // the very end is accepted here because a row of 0 pixels has 0 bytes, so both blocks need
    // none.
    const SpriteFile sprite = ParseSprite(file, "empty.spr", Limits{});
    EXPECT_EQ(sprite.MaskKind, MaskType::Bitmask);
    EXPECT_TRUE(sprite.Pattern.empty());
    EXPECT_TRUE(sprite.Mask.empty());
}

TEST(ParseSprite, TheFactsAreThoseOfTheWholeSpriteWithoutItsBlocks) {
    for (const Bytes& file : {AlphaSprite, SolidSprite, CompressedSprite}) {
        const SpriteFile whole = ParseSprite(file, "ship.spr", Limits{});
        SpriteFile facts = ParseSprite(file, "ship.spr", Limits{}, SpriteReading::Facts);
        EXPECT_TRUE(facts.Pattern.empty());
        EXPECT_TRUE(facts.Mask.empty());
        // The blocks are filled in only after they were seen to be empty. From here on they match
        // by construction, and the comparison below is about the facts.
        facts.Pattern = whole.Pattern;
        facts.Mask = whole.Mask;
        EXPECT_EQ(std::tie(facts.FormWord, facts.Flags, facts.MaskKind, facts.Width, facts.Height, facts.Pattern,
                           facts.Mask, facts.PatternBlock.Offset, facts.PatternBlock.StoredLength,
                           facts.PatternBlock.Compressed, facts.PatternBlock.UncompressedLength, facts.MaskBlock.Offset,
                           facts.MaskBlock.StoredLength, facts.MaskBlock.UncompressedLength),
                  std::tie(whole.FormWord, whole.Flags, whole.MaskKind, whole.Width, whole.Height, whole.Pattern,
                           whole.Mask, whole.PatternBlock.Offset, whole.PatternBlock.StoredLength,
                           whole.PatternBlock.Compressed, whole.PatternBlock.UncompressedLength, whole.MaskBlock.Offset,
                           whole.MaskBlock.StoredLength, whole.MaskBlock.UncompressedLength));
    }
}

TEST(ParseSprite, RefusesASpriteBeyondTheMemoryAvailableOnItsHeader) {
    // 16000 x 16000 Mode 16 without mask, claimed by a header alone: a
    // pattern of 256000000 bytes and a picture of 1024000000.
    const Bytes header = {0x02, 0x10, 0x00, 0x40, 0x3E, 0x80, 0x3E, 0x80, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Limits limits;
    // Pattern and picture together need 256000000 + 1024000000 = 1280000000 bytes, the picture
    // having 4 bytes for each pixel. One byte less is the largest amount that must still be
    // refused.
    limits.MemoryAvailable = uint64_t{1280000000} - 1;
    try {
        ParseSprite(header, "big.spr", limits);
        ADD_FAILURE() << "accepted a sprite beyond the memory available";
    } catch (const Error& error) {
        // Both figures read 1220 MiB because they are one byte apart and are rounded down:
        // 1280000000 / 1048576 is about 1220.7.
        EXPECT_EQ(std::string(error.what()),
                  "big.spr: a 16000 x 16000 Mode 16 sprite needs 1220 MiB to expand and show, more than the 1220 MiB "
                  "of memory available");
    }
    // Enough memory: the header passes, and the missing block is the fault.
    limits.MemoryAvailable = uint64_t{1280000000};
    try {
        ParseSprite(header, "big.spr", limits);
        ADD_FAILURE() << "accepted a sprite without its pattern block";
    } catch (const Error& error) {
        // Flag 0x40 marks the pattern as compressed and the file ends with its header, so the
        // complaint is about a compressed block with no bytes at all.
        EXPECT_NE(std::string(error.what()).find("compressed block of 0 bytes"), std::string::npos) << error.what();
    }
    // The facts alone expand nothing and need no such memory.
    limits.MemoryAvailable = 0;
    const SpriteFile facts = ParseSprite(CompressedSprite, "ship.spr", limits, SpriteReading::Facts);
    EXPECT_EQ(facts.PatternBlock.UncompressedLength, 32u);
}

// The length agrees with the header, 65535 x 16384 x 4 = 4294901760, so comparing the two cannot
// expose it. What does is the room in the block: after the 8-byte head come 6 bytes, and their
// control byte 0x81 repeats a 4-byte item 257 - 129 = 128 times, which makes only 512 bytes.
TEST(ParseSprite, ALyingLengthIsRefusedBeforeItIsAllocated) {
    // 65535 x 16384 pixels in Mode 64: a pattern of 4294901760 bytes claimed by one packet.
    const Bytes file = {0x02, 0x40, 0x00, 0x40, 0xFF, 0xFF, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x52, 0x4C,
                        0x45, 0x34, 0xFF, 0xFF, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00};
    try {
        ParseSprite(file, "huge.spr", Limits{});
        ADD_FAILURE() << "accepted a lying length";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "huge.spr: pattern block at byte 24: uncompressed length 4294901760 "
                  "is more than 6 bytes of RLE packets can hold");
    }
}

Limits PixelLimit(uint64_t pixels) {
    Limits limits;
    limits.MaxSpritePixels = pixels;
    return limits;
}

TEST(ParseSprite, RefusesASpriteBeyondThePixelLimitOnItsHeader) {
    // The limit itself is still allowed: 2 x 1 pixels pass with a limit of 2 and fail below with a
    // limit of 1.
    EXPECT_EQ(ParseSprite(AlphaSprite, "ship.spr", PixelLimit(2)).Width, 2);
    try {
        // The header alone: the limit is met before anything else is looked at.
        ParseSprite(Cut(AlphaSprite, 24), "ship.spr", PixelLimit(1));
        ADD_FAILURE() << "accepted a sprite beyond the limit";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "ship.spr: a 2 x 1 sprite has 2 pixels, more than the limit of 1");
    }
}

// The system's reason follows the path, so the two failures can be told apart: a path that does
// not exist, and a folder, which exists but cannot be read as a file.
TEST(ReadSprite, NamesTheFileThatCannotBeRead) {
    test::TempDir dir;
    const std::string missing = dir.File("missing.spr");
    try {
        ReadSprite(missing, Limits{});
        ADD_FAILURE() << "read a missing file";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": No such file or directory");
    }
    try {
        ReadSprite(dir.Path().string(), Limits{});
        ADD_FAILURE() << "read a folder";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), dir.Path().string() + ": Is a directory");
    }
    // A good file shows that the bytes on disk reach the parser unchanged, as the result is the
    // one ParseSprite gives for the same bytes in memory.
    test::WriteFileBytes(dir.File("ship.spr"), CompressedSprite);
    EXPECT_EQ(ReadSprite(dir.File("ship.spr"), Limits{}).Pattern, Repeat({0x00, 0xF8}, 16));
}

}  // namespace
}  // namespace skarvo
