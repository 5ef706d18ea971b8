#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <stop_token>
#include <string>

#include "base/limits.h"
#include "conversion/conversion_settings.h"
#include "image/rgba_image.h"

namespace skarvo {

// Where a picture drawn centred on an area has its top-left corner: integer
// division truncating toward zero, so a picture one pixel wider than an even
// margin shifts left by the smaller half.
QPoint CentredIn(const QSize& area, const QSize& picture);

// One image as the preview shows it: the source as decoded and the sprite
// that Convert would write from it, read back from the sprite's own bytes.
// A picture of more than KeptPixels pixels is kept reduced by a whole factor,
// every Reduction-th pixel, so that a large image costs the window a bounded
// amount of memory; with it, at full size, the part that a zoomed view shows.
class Picture {
public:
    static constexpr int64_t KeptPixels = int64_t{2048} * 2048;

    // Decodes the file within the limits and converts it, or for a sheet its
    // frame number `frame` (clamped to the sheet), in memory as Convert does.
    // Of a picture kept reduced, the part within `detail` is kept at full
    // size too. Throws Error or std::bad_alloc, or DecodingStopped once stop
    // is requested: the decoding stops between rows, the rest between steps.
    static Picture Convert(const std::string& path, const ConversionSettings& settings, int64_t frame,
                           const Limits& limits, const QRect& detail = {}, const std::stop_token& stop = {});
    // Convert's two halves: the settings checked and the file decoded, then
    // the image, decoded from the file at path, converted.
    static RgbaImage Decode(const std::string& path, const ConversionSettings& settings, const Limits& limits,
                            const std::stop_token& stop = {});
    static Picture Convert(RgbaImage image, const std::string& path, const ConversionSettings& settings, int64_t frame,
                           const Limits& limits, const QRect& detail = {}, const std::stop_token& stop = {});

    // The same picture with the hot spot that these settings give. The
    // origin changes only the sprite's header, never its pixels, in every
    // colour mode, mask and shadow: a new origin needs no conversion.
    Picture WithOrigin(const ConversionSettings& settings) const;

    // The whole source image's size, not the kept part's.
    int Width() const { return sourceSize_.width(); }
    int Height() const { return sourceSize_.height(); }
    bool IsEmpty() const { return source_.isNull(); }
    const QImage& SourceImage() const { return source_; }
    QSize SourceSize() const { return sourceSize_; }
    int SourceReduction() const { return sourceReduction_; }
    const QImage& SpriteImage() const { return sprite_; }
    QSize SpriteSize() const { return spriteSize_; }
    int SpriteReduction() const { return spriteReduction_; }
    // The full-size parts of reduced pictures, and where they lie in them.
    const QImage& SourceDetail() const { return sourceDetail_; }
    QRect SourceDetailRect() const { return sourceDetailRect_; }
    const QImage& SpriteDetail() const { return spriteDetail_; }
    QRect SpriteDetailRect() const { return spriteDetailRect_; }
    // The hot spot as the sprite's header has it.
    QPoint Origin() const { return origin_; }
    // The size of a sheet's frames, empty for an image converted whole, and
    // the frame the sprite is.
    QSize FrameSize() const { return frameSize_; }
    int64_t Frame() const { return frame_; }
    int64_t FrameCount() const { return frameCount_; }

private:
    QSize sourceSize_;
    QImage source_;
    int sourceReduction_ = 1;
    QSize spriteSize_;
    QImage sprite_;
    int spriteReduction_ = 1;
    QImage sourceDetail_;
    QRect sourceDetailRect_;
    QImage spriteDetail_;
    QRect spriteDetailRect_;
    QPoint origin_;
    QSize frameSize_;
    int64_t frame_ = 0;
    int64_t frameCount_ = 0;
};

}  // namespace skarvo
