#include "image/png_image_data.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "base/byte_buffer.h"
#include "base/error.h"
#include "image/png_unfilter.h"

namespace skarvo {
namespace {

constexpr int GreyType = 0;
constexpr int RgbType = 2;
constexpr int PaletteType = 3;
constexpr int GreyAlphaType = 4;

int Channels(int colourType) {
    switch (colourType) {
        case RgbType: return 3;
        case GreyAlphaType: return 2;
        case GreyType:
        case PaletteType: return 1;
        default: return 4;
    }
}

struct DecompressorRelease {
    void operator()(libdeflate_decompressor* decompressor) const noexcept {
        libdeflate_free_decompressor(decompressor);
    }
};

// The image data in one piece: a single chunk's data where it lies in the
// file, the data of several joined in memory of their own, the file's pages
// going back behind each chunk copied.
class JoinedImageData {
public:
    JoinedImageData(FileBytes& file, const std::vector<PngChunkData>& chunks) {
        if (chunks.size() == 1) {
            bytes_ = file.Bytes().subspan(chunks.front().Offset, chunks.front().Length);
            return;
        }
        std::size_t length = 0;
        for (const PngChunkData& chunk : chunks) length += chunk.Length;
        joined_ = ByteBuffer(length);
        std::size_t done = 0;
        for (const PngChunkData& chunk : chunks) {
            std::memcpy(joined_.data() + done, file.data() + chunk.Offset, chunk.Length);
            done += chunk.Length;
            file.ReleaseBefore(chunk.Offset + chunk.Length);
        }
        bytes_ = {joined_.data(), length};
    }

    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    ByteBuffer joined_;
    std::span<const uint8_t> bytes_;
};

// The filtered rows' bytes, each row led by its filter type.
std::size_t RawBytes(const PngPixelLayout& layout) {
    return (std::size_t{layout.Width} * static_cast<std::size_t>(Channels(layout.ColourType)) + 1) * layout.Height;
}

// Widens one unfiltered row of 8-bit samples to RGBA.
class RowExpander {
public:
    explicit RowExpander(const PngPixelLayout& layout) : layout_(layout), expandRgb_(ChooseExpandRgb()) {}

    void Expand(const uint8_t* row, uint8_t* rgba) const {
        const std::size_t width = layout_.Width;
        switch (layout_.ColourType) {
            case GreyType:
                for (std::size_t x = 0; x < width; ++x, rgba += 4) {
                    rgba[0] = rgba[1] = rgba[2] = row[x];
                    rgba[3] = layout_.HasKey && row[x] == layout_.Key[0] ? 0 : 0xFF;
                }
                return;
            case GreyAlphaType:
                for (std::size_t x = 0; x < width; ++x, rgba += 4, row += 2) {
                    rgba[0] = rgba[1] = rgba[2] = row[0];
                    rgba[3] = row[1];
                }
                return;
            case RgbType:
                if (!layout_.HasKey) {
                    expandRgb_(row, rgba, width);
                    return;
                }
                for (std::size_t x = 0; x < width; ++x, rgba += 4, row += 3) {
                    rgba[0] = row[0];
                    rgba[1] = row[1];
                    rgba[2] = row[2];
                    const bool key = row[0] == layout_.Key[0] && row[1] == layout_.Key[1] && row[2] == layout_.Key[2];
                    rgba[3] = key ? 0 : 0xFF;
                }
                return;
            case PaletteType:
                for (std::size_t x = 0; x < width; ++x, rgba += 4) {
                    std::memcpy(rgba, &layout_.Palette[std::size_t{row[x]} * 4], 4);
                }
                return;
            default: std::memcpy(rgba, row, width * 4); return;
        }
    }

private:
    const PngPixelLayout& layout_;
    ExpandRgbFunction expandRgb_;
};

}  // namespace

RgbaImage ImageForPngImageData(const std::string& path, const PngPixelLayout& layout) {
    const std::size_t rawBytes = RawBytes(layout);
    const std::size_t pixelBytes = std::size_t{layout.Width} * 4 * layout.Height;
    // The filtered rows are inflated into the end of the image's memory. Row
    // y's pixels end no later than row y + 1's filtered bytes begin (its
    // pixels take at least as many bytes as its filtered bytes less one),
    // so that writing a row's pixels never reaches a row still to be read.
    return {static_cast<int32_t>(layout.Width), static_cast<int32_t>(layout.Height), path,
            std::max(pixelBytes, rawBytes) + UnfilterPadding};
}

bool DecodePngImageData(const std::string& path, FileBytes& file, const std::vector<PngChunkData>& imageData,
                        const PngPixelLayout& layout, RgbaImage& image, ProgressReport& report) {
    const int channels = Channels(layout.ColourType);
    const std::size_t rowBytes = std::size_t{layout.Width} * static_cast<std::size_t>(channels);
    const std::size_t stride = rowBytes + 1;  // each row starts with its filter type
    const std::size_t rawBytes = RawBytes(layout);
    uint8_t* raw = image.Data() + image.MemoryBytes() - UnfilterPadding - rawBytes;

    {
        // Pages released while the chunks are joined come back from the file
        // should libpng read them again.
        const JoinedImageData joined(file, imageData);
        const std::span<const uint8_t> compressed = joined.Bytes();
        // libpng holds a stream to the window its header declares, libdeflate
        // does not: one whose distances could reach past it goes to libpng.
        if (!compressed.empty() && (compressed[0] >> 4) < 7 && rawBytes > (std::size_t{256} << (compressed[0] >> 4))) {
            return false;
        }
        const std::unique_ptr<libdeflate_decompressor, DecompressorRelease> decompressor(
            libdeflate_alloc_decompressor());
        if (!decompressor) throw std::bad_alloc();
        std::size_t written = 0;
        const libdeflate_result result = libdeflate_zlib_decompress(decompressor.get(), compressed.data(),
                                                                    compressed.size(), raw, rawBytes, &written);
        if (result != LIBDEFLATE_SUCCESS || written != rawBytes) return false;
    }
    if (!imageData.empty()) file.ReleaseBefore(imageData.back().Offset + imageData.back().Length);

    const UnfilterFunction unfilter = ChooseUnfilter(channels);
    const RowExpander expander(layout);
    // The row being unfiltered and the one above, zeros above the first.
    std::vector<uint8_t> rowMemory(2 * (rowBytes + UnfilterPadding), 0);
    uint8_t* prior = rowMemory.data();
    uint8_t* current = prior + rowBytes + UnfilterPadding;
    for (int32_t y = 0; y < static_cast<int32_t>(layout.Height); ++y) {
        const uint8_t* filtered = raw + static_cast<std::size_t>(y) * stride;
        if (filtered[0] > PngFilterPaeth) throw Error(path, "bad adaptive filter value");
        unfilter(filtered[0], filtered + 1, current, prior, rowBytes);
        expander.Expand(current, image.Row(y));
        std::swap(prior, current);
        report.RowsDone(y + 1);
        report.StopIfWanted();
    }
    return true;
}

}  // namespace skarvo
