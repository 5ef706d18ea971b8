#include "conversion/sprite_builder.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "conversion/conversion_error.h"
#include "conversion/drop_shadow.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/rle_compression.h"

namespace skarvo {
namespace {

void CompressPattern(Sprite& sprite, bool rleCompression, std::span<uint8_t> scratch) {
    SpriteLayout& layout = sprite.Layout;
    layout.PatternCompressed =
        CompressRLE(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, rleCompression, scratch);
    if (layout.PatternCompressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
}

void CompressMask(Sprite& sprite, bool rleCompression, std::span<uint8_t> scratch) {
    SpriteLayout& layout = sprite.Layout;
    if (layout.MaskKind == MaskType::Solid) {
        layout.MaskCompressed = false;
        return;
    }
    const int32_t maskItemSize = layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
    layout.MaskCompressed = CompressRLE(sprite.Mask, layout.MaskLength, maskItemSize, rleCompression, scratch);
    if (layout.MaskCompressed) {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = NoRows;
    }
}

// The mask on a thread of its own, each block with its own part of scratch.
void CompressBothAtOnce(Sprite& sprite, bool rleCompression, std::span<uint8_t> patternScratch,
                        std::span<uint8_t> maskScratch) {
    std::exception_ptr maskFailure;
    const auto compressMask = [&] {
        try {
            CompressMask(sprite, rleCompression, maskScratch);
        } catch (...) {
            maskFailure = std::current_exception();
        }
    };
    {
        std::jthread maskThread;
        try {
            maskThread = std::jthread(compressMask);
        } catch (const std::system_error&) {
            compressMask();  // no thread to be had: one after the other
        }
        CompressPattern(sprite, rleCompression, patternScratch);
    }
    if (maskFailure) std::rethrow_exception(maskFailure);
}

}  // namespace

void CheckBuildSettings(const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw ConversionError("the shadow needs the alpha mask");
    }
}

void AllocateBlocks(Sprite& sprite) {
    const SpriteLayout& layout = sprite.Layout;
    const auto paddedPixels =
        static_cast<std::size_t>(int64_t{layout.Width} + 3) * static_cast<std::size_t>(layout.Height);
    const auto bytesPerPixel = static_cast<std::size_t>(layout.BytesPerPixel);
    sprite.Pattern = BlockBuffer(paddedPixels * bytesPerPixel);
    sprite.Mask = BlockBuffer(layout.MaskKind == MaskType::Bitmask ? paddedPixels * bytesPerPixel : paddedPixels + 16);
}

void FinishBlocks(Sprite& sprite, RgbaImage image, const ConversionSettings& settings, bool twoThreads) {
    // The image is not read again. Compression collects its packets in the
    // image's memory, which is in place already, where that is large enough;
    // otherwise the memory goes back before compression takes more.
    std::span<uint8_t> scratch(image.Data(), image.ByteCount());
    const std::size_t patternScratch = RleScratchBytes(sprite.Layout.PatternLength);
    const std::size_t maskScratch = RleScratchBytes(sprite.Layout.MaskLength);
    const bool bothFit = scratch.size() >= patternScratch + maskScratch;
    if (scratch.size() < std::max(patternScratch, maskScratch)) {
        image = RgbaImage();
        scratch = {};
    }
    if (settings.ShadowEnabled) {
        AddShadow(sprite.Mask, sprite.Layout);
    }
    if (twoThreads && bothFit && settings.RLECompression) {
        CompressBothAtOnce(sprite, settings.RLECompression, scratch.first(patternScratch),
                           scratch.subspan(patternScratch));
        return;
    }
    CompressPattern(sprite, settings.RLECompression, scratch);
    CompressMask(sprite, settings.RLECompression, scratch);
}

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings) {
    CheckBuildSettings(settings);
    Sprite sprite;
    sprite.Layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    AllocateBlocks(sprite);
    BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
    FinishBlocks(sprite, std::move(image), settings, false);
    return sprite;
}

}  // namespace skarvo
