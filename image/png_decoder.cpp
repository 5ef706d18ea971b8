#include "image/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "image/decoders.h"
#include "image/png_chunk_check.h"
#include "image/png_image_data.h"

namespace skarvo {

namespace {

constexpr std::array<uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Deflate turns one byte into at most 1032 (a 258-byte match coded in two bits).
constexpr uint64_t MaxInflateRatio = 1032;

bool IsChunkLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Plain data shared with libpng's callbacks; nothing here has a destructor,
// since libpng leaves its functions by longjmp.
struct PngState {
    const uint8_t* Data;
    std::size_t Size;
    std::size_t Pos;
    FileBytes* File;  // read front to back: what is behind pos may go
    char Message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->Message, sizeof state->Message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (benign faults that common decoders accept) do not fail a file.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->Size - state->Pos < count) {
        png_error(png, "file ends early (truncated)");
    }
    std::memcpy(out, state->Data + state->Pos, count);
    state->Pos += count;
    state->File->ReleaseBefore(state->Pos);
}

// Owns libpng's read and info structures.
class PngReader {
public:
    explicit PngReader(PngState* state) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
        if (png_ == nullptr) {
            throw std::bad_alloc();
        }
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(png_, state, ReadFromMemory);
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The three steps below run libpng under setjmp. Their frames hold only plain
// data; each returns false with the message in PngState, and the caller throws.

bool ReadPngInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // CheckPngChunks has verified every chunk's CRC already; libpng computing
    // them again would cost a large photo about 4 % of its decoding time.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Every known ancillary chunk except tRNS is skipped unread, so gAMA,
    // cHRM, sRGB, iCCP, sBIT and bKGD take no effect and cannot fail a file.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    return true;
}

bool SetPngTransforms(png_structp png, png_infop info, bool keyToAlpha) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);  // with tRNS this gives the entries' alpha
    }
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        png_set_expand_gray_1_2_4_to_8(png);  // bit replication: v × 255 / (2^depth − 1)
    }
    if (keyToAlpha) {
        png_set_tRNS_to_alpha(png);  // compares the raw samples, before widening
    }
    png_set_strip_16(png);  // the more significant byte, without rounding
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where no alpha exists
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// An interlaced image's rows are final only after the last pass; the rows
// of any other are reported as they come.
bool ReadPngPixels(png_structp png, png_infop info, png_bytepp rows, uint32_t height, ProgressReport* report) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_read_image(png, rows);
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            report->RowsDone(static_cast<int32_t>(y + 1));
        }
    }
    // With the info structure, so that a fault after the image data (an
    // unknown critical chunk, a bad CRC) is still found.
    png_read_end(png, info);
    return true;
}

// libpng words chunk faults as "NAME: fault"; turn them into "fault in chunk NAME".
std::string PngFailure(const char* message) {
    const std::string text = message;
    if (text.size() > 6 && text[4] == ':' && text[5] == ' ' && IsChunkLetter(text[0]) && IsChunkLetter(text[1]) &&
        IsChunkLetter(text[2]) && IsChunkLetter(text[3])) {
        return text.substr(6) + " in chunk " + text.substr(0, 4);
    }
    return text;
}

// A tRNS key outside the bit depth's range matches no sample. libpng would
// mask it to the depth and so make matching pixels transparent: leave it out.
bool KeyMatchesSomeSample(png_structp png, png_infop info) {
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alphas, &count, &key) == 0 || key == nullptr) {
        return false;
    }
    const int depth = png_get_bit_depth(png, info);
    const unsigned maxSample = depth >= 16 ? 0xFFFFu : (1u << depth) - 1;
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0) {
        return key->gray <= maxSample;
    }
    return key->red <= maxSample && key->green <= maxSample && key->blue <= maxSample;
}

// What the image data decoder needs of the header and the chunks libpng has
// read before the image data, as libpng has taken them.
PngPixelLayout PixelLayout(png_structp png, png_infop info, bool keyToAlpha) {
    PngPixelLayout layout;
    layout.Width = png_get_image_width(png, info);
    layout.Height = png_get_image_height(png, info);
    layout.ColourType = png_get_color_type(png, info);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p key = nullptr;
    const bool hasTransparency = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
    if (layout.ColourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) == 0) entries = 0;
        for (int i = 0; i < 256; ++i) {
            uint8_t* entry = &layout.Palette[static_cast<std::size_t>(i) * 4];
            if (i < entries) {
                entry[0] = palette[i].red;
                entry[1] = palette[i].green;
                entry[2] = palette[i].blue;
            }
            entry[3] = hasTransparency && alphas != nullptr && i < alphaCount ? alphas[i] : 0xFF;
        }
    } else if (keyToAlpha) {
        layout.HasKey = true;
        if ((layout.ColourType & PNG_COLOR_MASK_COLOR) == 0) {
            layout.Key[0] = static_cast<uint8_t>(key->gray);
        } else {
            layout.Key = {static_cast<uint8_t>(key->red), static_cast<uint8_t>(key->green),
                          static_cast<uint8_t>(key->blue)};
        }
    }
    return layout;
}

// libpng reads the header and the chunks before the image data in every case,
// so that they are taken and refused alike whichever code decodes the pixels.
class PngFile final : public ImageFile {
public:
    PngFile(const std::string& path, FileBytes file, const Limits& limits, PngImageDataDecoder decoder)
        : ImageFile(path, std::move(file)),
          chunks_(CheckPngChunks(path, file_.Bytes())),
          // libpng reads no further than the IEND chunk either.
          state_{file_.data(), chunks_.End, 0, &file_, {}},
          reader_(&state_) {
        png_structp png = reader_.Png();
        png_infop info = reader_.Info();
        if (!ReadPngInfo(png, info)) {
            throw Error(path, PngFailure(state_.Message));
        }
        const uint32_t width = png_get_image_width(png, info);
        const uint32_t height = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info);
        // Refuse sizes that the image data cannot hold before anything that
        // size is allocated.
        const uint64_t rowBits = uint64_t{width} * png_get_channels(png, info) * png_get_bit_depth(png, info);
        const uint64_t rawBytes = uint64_t{height} * ((rowBits + 7) / 8 + 1);
        if (rawBytes / MaxInflateRatio > chunks_.ImageDataBytes) {
            throw Error(
                path, "image data too short for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        }
        CheckPixelsPerByte(path, width, height, chunks_.End, limits);
        SetSize(width, height);
        keyToAlpha_ = colourType != PNG_COLOR_TYPE_PALETTE && KeyMatchesSomeSample(png, info);
        ours_ = decoder == PngImageDataDecoder::Libdeflate && png_get_bit_depth(png, info) == 8 &&
                png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
        if (ours_) {
            layout_ = PixelLayout(png, info, keyToAlpha_);
        } else {
            SetTransforms();
        }
    }

    RgbaImage AllocateImage() const override {
        return ours_ ? ImageForPngImageData(path_, layout_) : ImageFile::AllocateImage();
    }

private:
    void DecodePixels(RgbaImage& image, DecodeProgress& progress) override {
        ProgressReport report(progress, image.Height());
        // Any stream but a sound one of exactly the image's rows goes to
        // libpng, still at the image data: it decides whether data after the
        // image or a fault past the last row fails the file, and words every fault.
        if (!ours_ || !DecodePngImageData(path_, file_, chunks_.ImageData, layout_, image, report)) {
            if (ours_) SetTransforms();
            std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height()));
            for (int32_t y = 0; y < image.Height(); ++y) {
                rows[static_cast<std::size_t>(y)] = image.Row(y);
            }
            if (!ReadPngPixels(reader_.Png(), reader_.Info(), rows.data(), static_cast<uint32_t>(image.Height()),
                               &report)) {
                throw Error(path_, PngFailure(state_.Message));
            }
        }
        report.Finished();
    }

    // libpng's transforms to RGBA, for the pixels that libpng decodes.
    void SetTransforms() {
        png_structp png = reader_.Png();
        png_infop info = reader_.Info();
        if (!SetPngTransforms(png, info, keyToAlpha_)) {
            throw Error(path_, PngFailure(state_.Message));
        }
        if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
            png_get_rowbytes(png, info) != static_cast<std::size_t>(Width()) * 4) {
            throw Error(path_, "unsupported PNG layout");
        }
    }

    const PngChunkSummary chunks_;
    PngState state_;
    PngReader reader_;
    // Whether our image data decoder takes the pixels, and the layout it needs.
    bool ours_ = false;
    bool keyToAlpha_ = false;
    PngPixelLayout layout_;
};

}  // namespace

bool HasPngSignature(std::span<const uint8_t> file) {
    return file.size() >= PngSignature.size() && std::equal(PngSignature.begin(), PngSignature.end(), file.begin());
}

std::unique_ptr<ImageFile> OpenPng(const std::string& path, FileBytes file, const Limits& limits) {
    return OpenPng(path, std::move(file), limits, PngImageDataDecoder::Libdeflate);
}

std::unique_ptr<ImageFile> OpenPng(const std::string& path, FileBytes file, const Limits& limits,
                                   PngImageDataDecoder decoder) {
    return MakeImageFile<PngFile>(path, std::move(file), limits, decoder);
}

}  // namespace skarvo
