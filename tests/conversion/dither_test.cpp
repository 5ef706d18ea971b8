// --dither: what each kind promises whatever the picture: colours the mode
// holds stay exact, the ordered kind is positional, transparent pixels
// neither take nor pass on an error, and each frame of a sheet stands alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/colour_quantiser.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/sprite_builder.h"
#include "job/conversion_job.h"
#include "job/sprite_names.h"
#include "sprite_format/sprite_to_image.h"
#include "tests/support/random_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_png.h"

namespace skarvo::test {
namespace {

// The kinds to ask for by name. The table conversion, which several tests measure them against, is
// a Dither of nullopt and not one of these.
constexpr DitherKind Kinds[] = {DitherKind::None, DitherKind::Ordered, DitherKind::Diffusion};

std::string NameOf(ColourMode mode, std::optional<DitherKind> kind) {
    const std::string name = mode == ColourMode::Mode16   ? "mode 16"
                             : mode == ColourMode::Mode32 ? "mode 32"
                                                          : "mode 64";
    if (!kind) return name + ", table";
    return name + (*kind == DitherKind::None ? ", none" : *kind == DitherKind::Ordered ? ", ordered" : ", diffusion");
}

// BuildSprite takes its image over, so a test that converts one picture several times hands it a
// copy.
RgbaImage Copy(const RgbaImage& image) {
    RgbaImage copy(image.Width(), image.Height());
    std::copy_n(image.Data(), image.ByteCount(), copy.Data());
    return copy;
}

// Each pixel's pattern code (a Mode 16 byte or a Mode 32 value) and alpha
// mask byte, row pads left out.
struct Pixels {
    std::vector<uint32_t> Codes;
    std::vector<uint8_t> Mask;
};

Pixels Convert(const RgbaImage& image, ColourMode mode, std::optional<DitherKind> kind) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    // Without compression the rows lie PatternRowLength bytes apart, so a pixel can be found by
    // its place.
    settings.RLECompression = false;
    settings.Dither = kind;
    const Sprite sprite = BuildSprite(Copy(image), settings, Limits{});
    Pixels pixels;
    const int32_t bytes = sprite.Layout.BytesPerPixel;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = sprite.Pattern.data() + static_cast<std::size_t>(y * sprite.Layout.PatternRowLength);
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint8_t* p = row + x * bytes;
            uint32_t code = 0;
            // Lowest byte first: bytes 0x34, 0x12 give 0x1234. A Mode 16 pixel is one byte and
            // takes one pass; the code has room for 4 bytes.
            for (int32_t i = 0; i < bytes; ++i) code |= static_cast<uint32_t>(p[i]) << (8 * i);
            pixels.Codes.push_back(code);
            // The mask has one byte to a pixel and no pads, unlike the pattern, so the image's
            // width is the step from row to row.
            pixels.Mask.push_back(sprite.Mask.data()[y * image.Width() + x]);
        }
    }
    return pixels;
}

// A colour that the mode holds exactly, picked at random.
std::array<uint8_t, 3> ExactColour(ColourMode mode, std::mt19937& random) {
    if (mode == ColourMode::Mode16) {
        // A random byte is a Mode 16 code, and AuroraColour gives the colour it stands for, so
        // each of the 256 codes can come up.
        const RgbColour c = AuroraColour(static_cast<uint8_t>(random()));
        return {c.Red, c.Green, c.Blue};
    }
    // Mode 32 has 5, 6 and 5 bits for red, green and blue, hence 32, 64 and 32 steps, widened to
    // full bytes. The braces fix the order of the three random() calls, so a seed gives the same
    // colours everywhere.
    return {Mode32Red.Widened(static_cast<int>(random() % 32)), Mode32Green.Widened(static_cast<int>(random() % 64)),
            Mode32Blue.Widened(static_cast<int>(random() % 32))};
}

// Noise, where every other pixel, or every pixel, is one of the mode's own colours.
RgbaImage WithExactColours(ColourMode mode, bool onlyExact, std::mt19937& random, std::set<int>& exact) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 32 * 32; ++i) {
        // With others mixed in, the even places are exact: 512 of the 1024. Their numbers are
        // added to exact, which has to start empty.
        if (onlyExact || i % 2 == 0) {
            const auto c = ExactColour(mode, random);
            rgba.insert(rgba.end(), {c[0], c[1], c[2], static_cast<uint8_t>(i % 7 == 0 ? 100 : 255)});
            exact.insert(i);
        } else {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                     static_cast<uint8_t>(random()), 255});
        }
    }
    return MakeImage(32, 32, rgba);
}

TEST(Dither, ColoursTheModeHoldsStayExactInEveryKind) {
    std::mt19937 random(7);
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32}) {
        for (const bool onlyExact : {true, false}) {
            std::set<int> exact;
            const RgbaImage image = WithExactColours(mode, onlyExact, random, exact);
            const Pixels table = Convert(image, mode, std::nullopt);
            for (const DitherKind kind : Kinds) {
                SCOPED_TRACE(NameOf(mode, kind) + (onlyExact ? ", only the mode's colours" : ", among others"));
                const Pixels dithered = Convert(image, mode, kind);
                // With exact colours alone no pixel leaves an error behind. In the mixed picture
                // the noisy neighbours do leave errors, and these still must not move an exact
                // pixel.
                if (onlyExact) {
                    EXPECT_EQ(dithered.Codes, table.Codes);
                }
                for (const int i : exact) ASSERT_EQ(dithered.Codes[i], table.Codes[i]) << "pixel " << i;
            }
        }
    }
}

TEST(Dither, OrderedChangesOnlyThePixelThatChanged) {
    std::mt19937 random(11);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 40 * 24; ++i) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(random()), static_cast<uint8_t>(i), 90, 255});
    }
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32}) {
        SCOPED_TRACE(NameOf(mode, DitherKind::Ordered));
        const Pixels before = Convert(MakeImage(40, 24, rgba), mode, DitherKind::Ordered);
        // The first pixel, one in row 13 and column 17, and the last, number 959.
        for (const int changed : {0, 13 * 40 + 17, 40 * 24 - 1}) {
            std::vector<uint8_t> edited = rgba;
            // 255 - v differs from v for each byte, since 255 is odd, so all three channels of the
            // pixel do change.
            for (int c = 0; c < 3; ++c) edited[changed * 4 + c] = static_cast<uint8_t>(255 - edited[changed * 4 + c]);
            const Pixels after = Convert(MakeImage(40, 24, edited), mode, DitherKind::Ordered);
            std::vector<int> differ;
            for (std::size_t i = 0; i < before.Codes.size(); ++i) {
                if (before.Codes[i] != after.Codes[i]) differ.push_back(static_cast<int>(i));
            }
            // Exactly one entry: an empty list would mean that the change did not reach the codes,
            // a longer one that it spread.
            EXPECT_EQ(differ, std::vector<int>{changed});
        }
    }
}

// Column 8 is fully transparent: what lies left of it cannot reach the
// right side, and the column itself is the table's transparent black.
TEST(Dither, TransparentPixelsNeitherTakeNorPassOnError) {
    // The two pictures differ in columns 0 to 7 and in the colour hidden under alpha 0 in column
    // 8; columns 9 to 23 are equal. A difference in the codes there can thus only have come across
    // column 8.
    const auto image = [](uint8_t left, bool hiddenWhite) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                if (x == 8) {
                    const uint8_t hidden = hiddenWhite ? 255 : 17;
                    rgba.insert(rgba.end(), {hidden, hidden, hidden, 0});
                } else if (x < 8) {
                    rgba.insert(rgba.end(), {left, static_cast<uint8_t>(left / 2), static_cast<uint8_t>(y * 9), 255});
                } else {
                    rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(100 + y), 45, 200});
                }
            }
        }
        return MakeImage(24, 16, rgba);
    };
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32}) {
        for (const DitherKind kind : Kinds) {
            SCOPED_TRACE(NameOf(mode, kind));
            const Pixels dark = Convert(image(3, false), mode, kind);
            const Pixels light = Convert(image(250, true), mode, kind);
            for (int y = 0; y < 16; ++y) {
                // The hidden colour is 17 in one picture and 255 in the other, and neither may
                // show in the code.
                EXPECT_EQ(dark.Codes[y * 24 + 8], 0u) << "row " << y;
                EXPECT_EQ(light.Codes[y * 24 + 8], 0u) << "row " << y;
                EXPECT_EQ(light.Mask[y * 24 + 8], 0) << "row " << y;
                for (int x = 9; x < 24; ++x)
                    ASSERT_EQ(dark.Codes[y * 24 + x], light.Codes[y * 24 + x]) << x << ", " << y;
            }
        }
    }
}

// A second thread builds the blocks in bands of rows as they are decoded,
// one dither seeing every band in turn: any split gives the whole image's bytes.
TEST(Dither, BandsOfAnySizeGiveTheWholeImagesBytes) {
    std::mt19937 random(5);
    const RgbaImage image = RandomImage(37, 23, random);
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32}) {
        for (const DitherKind kind : Kinds) {
            SCOPED_TRACE(NameOf(mode, kind));
            ConversionSettings settings;
            settings.ColourChoice = mode;
            settings.Dither = kind;
            settings.ShadowEnabled = true;
            const SpriteLayout layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
            Sprite whole = AllocateSprite(layout);
            BuildPatternAndMask(image.View(), whole.Pattern, whole.Mask, whole.Layout);
            // 23 rows split evenly into neither twos nor fives, so the last band is cut short by
            // std::min: in fives the bands start at 0, 5, 10, 15 and 20, and the last has 3 rows.
            for (const int32_t band : {1, 2, 5}) {
                Sprite banded = AllocateSprite(layout);
                // Made once for the picture, outside the loop: the error left by one band's last
                // row must reach the next band. A new one for each band would start without it.
                const std::unique_ptr<Dither> dither = MakeDitherFor(layout, image.Width());
                for (int32_t row = 0; row < layout.Height; row += band) {
                    BuildPatternAndMask(image.View(), banded.Pattern, banded.Mask, banded.Layout, row,
                                        std::min(row + band, layout.Height), dither.get());
                }
                ASSERT_EQ(banded.Layout.PatternLength, whole.Layout.PatternLength);
                EXPECT_TRUE(std::equal(whole.Pattern.data(), whole.Pattern.data() + whole.Layout.PatternLength,
                                       banded.Pattern.data()))
                    << "bands of " << band;
            }
        }
    }
}

// Two frames alike give two sprites alike: no error is carried from one to the next.
TEST(Dither, EachFrameOfASheetIsDitheredOnItsOwn) {
    const TempDir dir;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // x % 8 makes columns 8 to 15 a copy of 0 to 7. The largest values, 7 * 30 + 7 = 217
            // and 7 * 30 + 5 = 215, fit a byte.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x % 8 * 30 + 7), static_cast<uint8_t>(y * 30 + 5), 77, 255});
        }
    }
    const std::string input = dir.File("sheet.png");
    WriteRgbaPng(input, MakeImage(16, 8, rgba));
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32}) {
        for (const DitherKind kind : Kinds) {
            SCOPED_TRACE(NameOf(mode, kind));
            ConversionSettings settings;
            settings.ColourChoice = mode;
            settings.Dither = kind;
            settings.FrameWidth = 8;
            settings.FrameHeight = 8;
            ConvertFile(input, settings, {}, Limits{});
            // Frames 0 and 1 lie side by side on the 16 x 8 sheet, so an error carried over the
            // border between them could make the second differ from the first.
            EXPECT_EQ(ReadFileBytes(FramePathFor(input, settings, 0)), ReadFileBytes(FramePathFor(input, settings, 1)));
        }
    }
}

// On a picture that the table maps to bands, each kind changes Modes 16 and
// 32; Mode 64 keeps every colour whatever the option says.
TEST(Dither, EachKindChangesModes16And32AndNothingInMode64) {
    std::vector<uint8_t> rgba;
    // Red rises by 1 every 2 pixels, from 0 to 255 over the 512: a ramp finer than Modes 16 and 32
    // can hold, so neighbouring values share a code.
    for (int i = 0; i < 64 * 8; ++i) rgba.insert(rgba.end(), {static_cast<uint8_t>(i / 2), 100, 37, 255});
    const RgbaImage image = MakeImage(64, 8, rgba);
    for (const ColourMode mode : {ColourMode::Mode16, ColourMode::Mode32, ColourMode::Mode64}) {
        const Pixels table = Convert(image, mode, std::nullopt);
        for (const DitherKind kind : Kinds) {
            SCOPED_TRACE(NameOf(mode, kind));
            if (mode == ColourMode::Mode64) {
                EXPECT_EQ(Convert(image, mode, kind).Codes, table.Codes);
            } else {
                // DitherKind::None is held to this too: it chooses codes in a way of its own and
                // is not the table under another name.
                EXPECT_NE(Convert(image, mode, kind).Codes, table.Codes);
            }
        }
    }
}

}  // namespace
}  // namespace skarvo::test
