#include "app/picture.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/error.h"
#include "conversion/check_settings.h"
#include "conversion/sprite_builder.h"
#include "conversion/sprite_layout.h"
#include "conversion/sprite_sheet.h"
#include "image/decode_progress.h"
#include "image/load_rgba_image.h"
#include "output/output_stream.h"
#include "output/sprite_binary_writer.h"
#include "sprite_format/sprite_header.h"
#include "sprite_format/sprite_reader.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo {
namespace {

class MemorySink : public ByteSink {
public:
    void WriteAll(const uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The smallest whole factor that brings the picture within Picture::KeptPixels.
int ReductionFor(int32_t width, int32_t height) {
    int factor = 1;
    while (int64_t{(width + factor - 1) / factor} * ((height + factor - 1) / factor) > Picture::KeptPixels) {
        ++factor;
    }
    return factor;
}

// A picture's own memory mapping, given back whole when the last QImage
// that shares it goes: freed into the heap, the pages of pictures that a
// large image replaced stayed with the process. The mapping's size is kept
// in its first bytes.
constexpr std::size_t MappingHeader = 64;

void Unmap(void* mapping) {
    std::size_t size = 0;
    std::memcpy(&size, mapping, sizeof size);
    ::munmap(mapping, size);
}

QImage MappedImage(int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t size = MappingHeader + rowBytes * static_cast<std::size_t>(height);
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    std::memcpy(mapping, &size, sizeof size);
    return QImage(static_cast<uchar*>(mapping) + MappingHeader, width, height, static_cast<qsizetype>(rowBytes),
                  QImage::Format_ARGB32_Premultiplied, Unmap, mapping);
}

// Reduced, a pixel stands for the square of `factor` pixels at its top
// left, so that pixels stay exact colours rather than blends. Premultiplied
// as the screen blends it, once here rather than at every paint.
QImage KeptCopy(const RgbaImageView& image, int factor, const QRect& part = {}) {
    const QRect area = part.isNull() ? QRect(0, 0, image.Width, image.Height) : part;
    QImage kept = MappedImage((area.width() + factor - 1) / factor, (area.height() + factor - 1) / factor);
    for (int y = 0; y < kept.height(); ++y) {
        // RgbaImage holds straight alpha in R, G, B, A order.
        const uint8_t* from = image.Row(area.top() + y * factor) + static_cast<std::size_t>(area.left()) * 4;
        auto* to = reinterpret_cast<QRgb*>(kept.scanLine(y));
        for (int x = 0; x < kept.width(); ++x, from += static_cast<std::size_t>(factor) * 4) {
            to[x] = qPremultiply(qRgba(from[0], from[1], from[2], from[3]));
        }
    }
    return kept;
}

// Stops the decoding once the picture is no longer wanted.
class StopWhenAsked final : public DecodeProgress {
public:
    explicit StopWhenAsked(const std::stop_token& stop) : stop_(stop) {}
    void RowsDone(int32_t) noexcept override {}
    bool StopWanted() const noexcept override { return stop_.stop_requested(); }

private:
    std::stop_token stop_;
};

void StopIfAsked(const std::stop_token& stop) {
    if (stop.stop_requested()) throw DecodingStopped();
}

}  // namespace

QPoint CentredIn(const QSize& area, const QSize& picture) {
    return {(area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2};
}

RgbaImage Picture::Decode(const std::string& path, const ConversionSettings& settings, const Limits& limits,
                          const std::stop_token& stop) {
    try {
        CheckSettings(settings);
        StopWhenAsked progress(stop);
        RgbaImage image = LoadRgbaImage(path, progress, limits);
        StopIfAsked(stop);
        return image;
    } catch (const Error& error) {
        throw error.WithPath(path);
    }
}

Picture Picture::Convert(const std::string& path, const ConversionSettings& settings, int64_t frame,
                         const Limits& limits, const QRect& detail, const std::stop_token& stop) {
    return Convert(Decode(path, settings, limits, stop), path, settings, frame, limits, detail, stop);
}

Picture Picture::Convert(RgbaImage image, const std::string& path, const ConversionSettings& settings, int64_t frame,
                         const Limits& limits, const QRect& detail, const std::stop_token& stop) {
    try {
        CheckSettings(settings);
        Picture picture;
        picture.sourceSize_ = QSize(image.Width(), image.Height());
        picture.sourceReduction_ = ReductionFor(image.Width(), image.Height());
        picture.source_ = KeptCopy(image.View(), picture.sourceReduction_);
        if (picture.sourceReduction_ > 1) {
            picture.sourceDetailRect_ = detail.intersected(QRect(QPoint(), picture.sourceSize_));
            if (!picture.sourceDetailRect_.isEmpty()) {
                picture.sourceDetail_ = KeptCopy(image.View(), 1, picture.sourceDetailRect_);
            }
        }

        Sprite sprite;
        if (CutsFrames(settings)) {
            const FrameGrid grid =
                PlanFrameGrid(image.Width(), image.Height(), settings.FrameWidth, settings.FrameHeight, limits);
            picture.frameSize_ = QSize(grid.FrameWidth, grid.FrameHeight);
            picture.frameCount_ = grid.Count();
            picture.frame_ = std::clamp<int64_t>(frame, 0, grid.Count() - 1);
            RgbaImage cut = CutFrame(image, grid, picture.frame_);
            image = RgbaImage();
            sprite = BuildSprite(std::move(cut), settings, limits);
        } else {
            sprite = BuildSprite(std::move(image), settings, limits);
        }
        StopIfAsked(stop);
        // Through the binary writer and the reader: the colours shown are
        // those the sprite's bytes hold.
        MemorySink sink;
        {
            OutputStream stream(sink);
            WriteSpriteBinary(stream, sprite.Layout, SpriteFlags(sprite.Layout), sprite.Pattern, sprite.Mask);
            stream.Flush();
        }
        sprite = Sprite();
        std::optional<SpriteFile> read(ParseSprite(sink.Bytes(), "sprite", limits));
        std::vector<uint8_t>().swap(sink.Bytes());
        picture.origin_ = QPoint(read->XOrigin, read->YOrigin);
        StopIfAsked(stop);
        const RgbaImage decoded = SpriteToImage(*read);
        read.reset();
        StopIfAsked(stop);
        picture.spriteSize_ = QSize(decoded.Width(), decoded.Height());
        picture.spriteReduction_ = ReductionFor(decoded.Width(), decoded.Height());
        picture.sprite_ = KeptCopy(decoded.View(), picture.spriteReduction_);
        if (picture.spriteReduction_ > 1) {
            picture.spriteDetailRect_ = detail.intersected(QRect(QPoint(), picture.spriteSize_));
            if (!picture.spriteDetailRect_.isEmpty()) {
                picture.spriteDetail_ = KeptCopy(decoded.View(), 1, picture.spriteDetailRect_);
            }
        }
        return picture;
    } catch (const Error& error) {
        throw error.WithPath(path);
    }
}

Picture Picture::WithOrigin(const ConversionSettings& settings) const {
    // The origin is planned for the image converted: the frame of a sheet.
    const QSize converted = frameSize_.isEmpty() ? sourceSize_ : frameSize_;
    const SpriteLayout layout = PlanSpriteLayout(converted.width(), converted.height(), settings);
    SpriteHeader header;
    header.XOrigin = static_cast<uint32_t>(layout.XOrigin);
    header.YOrigin = static_cast<uint32_t>(layout.YOrigin);
    // Through the header's bytes and signed as the reader takes them, as a
    // converted picture's origin is.
    const SpriteHeader stored = DecodeSpriteHeader(EncodeSpriteHeader(header));
    Picture moved = *this;
    moved.origin_ = QPoint(static_cast<int16_t>(stored.XOrigin), static_cast<int16_t>(stored.YOrigin));
    return moved;
}

}  // namespace skarvo
