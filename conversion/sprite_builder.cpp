#include "conversion/sprite_builder.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "base/error.h"
#include "conversion/drop_shadow.h"
#include "conversion/pattern_and_mask.h"
#include "conversion/rle_compression.h"

namespace skarvo {
namespace {

void SetPatternCompressed(SpriteLayout& layout, bool compressed) {
    layout.PatternCompressed = compressed;
    if (compressed) {
        layout.PatternRowPad = 0;
        layout.PatternRowLength = NoRows;
    }
}

void SetMaskCompressed(SpriteLayout& layout, bool compressed) {
    layout.MaskCompressed = compressed;
    if (compressed) {
        layout.MaskRowPad = 0;
        layout.MaskRowLength = NoRows;
    }
}

void CompressPattern(Sprite& sprite, std::optional<RleEncoder>& started, std::span<uint8_t> scratch) {
    SpriteLayout& layout = sprite.Layout;
    if (!started) started.emplace(sprite.Pattern, layout.PatternLength, layout.BytesPerPixel, scratch);
    SetPatternCompressed(layout, started->Finish(layout.PatternLength));
}

void CompressMask(Sprite& sprite, std::optional<RleEncoder>& started, std::span<uint8_t> scratch) {
    SpriteLayout& layout = sprite.Layout;
    if (!started) started.emplace(sprite.Mask, layout.MaskLength, MaskItemSize(layout), scratch);
    SetMaskCompressed(layout, started->Finish(layout.MaskLength));
}

// The mask on a thread of its own, each block with its own part of scratch.
void CompressBothAtOnce(Sprite& sprite, StartedCompression& started, std::span<uint8_t> patternScratch,
                        std::span<uint8_t> maskScratch) {
    std::exception_ptr maskFailure;
    const auto compressMask = [&] {
        try {
            CompressMask(sprite, started.Mask, maskScratch);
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
        CompressPattern(sprite, started.Pattern, patternScratch);
    }
    if (maskFailure) std::rethrow_exception(maskFailure);
}

}  // namespace

void CheckBuildSettings(const ConversionSettings& settings) {
    if (settings.ShadowEnabled && settings.MaskChoice != MaskType::Alpha) {
        throw Error("the shadow needs the alpha mask");
    }
}

void AllocateBlocks(Sprite& sprite) {
    const SpriteLayout& layout = sprite.Layout;
    const auto paddedPixels =
        static_cast<std::size_t>(int64_t{layout.Width} + 3) * static_cast<std::size_t>(layout.Height);
    const auto bytesPerPixel = static_cast<std::size_t>(layout.BytesPerPixel);
    sprite.Pattern = ByteBuffer(paddedPixels * bytesPerPixel);
    sprite.Mask = ByteBuffer(layout.MaskKind == MaskType::Bitmask ? paddedPixels * bytesPerPixel : paddedPixels + 16);
}

int32_t MaskItemSize(const SpriteLayout& layout) {
    return layout.MaskKind == MaskType::Alpha ? 1 : layout.BytesPerPixel;
}

std::optional<ScratchParts> ScratchForBoth(const SpriteLayout& layout, std::span<uint8_t> imageMemory) {
    const std::size_t patternBytes = RleScratchBytes(layout.PatternLength);
    const std::size_t maskBytes = layout.MaskKind == MaskType::Solid ? 0 : RleScratchBytes(layout.MaskLength);
    if (imageMemory.size() < patternBytes + maskBytes) return std::nullopt;
    return ScratchParts{imageMemory.first(patternBytes), imageMemory.subspan(patternBytes, maskBytes)};
}

void FinishBlocks(Sprite& sprite, RgbaImage image, const ConversionSettings& settings, bool twoThreads,
                  StartedCompression started) {
    SpriteLayout& layout = sprite.Layout;
    if (settings.ShadowEnabled) {
        AddShadow(sprite.Mask, layout);
    }
    if (!settings.RLECompression) {
        SetPatternCompressed(layout, false);
        SetMaskCompressed(layout, false);
        return;
    }
    // The image is not read again. Compression collects its packets in the
    // image's memory, which is in place already, where that is large enough;
    // otherwise the memory goes back before compression takes more.
    std::span<uint8_t> scratch(image.Data(), image.ByteCount());
    const std::optional<ScratchParts> parts = ScratchForBoth(layout, scratch);
    const bool solidMask = layout.MaskKind == MaskType::Solid;
    if (twoThreads && parts && !solidMask) {
        CompressBothAtOnce(sprite, started, parts->Pattern, parts->Mask);
        return;
    }
    if (scratch.size() < RleScratchBytes(std::max(layout.PatternLength, layout.MaskLength))) {
        image = RgbaImage();
        scratch = {};
    }
    CompressPattern(sprite, started.Pattern, parts ? parts->Pattern : scratch);
    if (solidMask) {
        SetMaskCompressed(layout, false);
        return;
    }
    CompressMask(sprite, started.Mask, parts ? parts->Mask : scratch);
}

Sprite BuildSprite(RgbaImage image, const ConversionSettings& settings) {
    CheckBuildSettings(settings);
    Sprite sprite;
    sprite.Layout = PlanSpriteLayout(image.Width(), image.Height(), settings);
    AllocateBlocks(sprite);
    BuildPatternAndMask(image.View(), sprite.Pattern, sprite.Mask, sprite.Layout);
    FinishBlocks(sprite, std::move(image), settings, false, {});
    return sprite;
}

}  // namespace skarvo
