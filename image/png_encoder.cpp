/*
 * Encodes an RGBA image as PNG through libpng, into a vector in memory. EncodePng owns the bytes,
 * the message buffer and libpng's structures and lends them to EncodeImage, so that they outlive a
 * longjmp back into that function. A libpng error comes back as text in the buffer and a false
 * result, which EncodePng turns into an exception.
 */
#include "image/png_encoder.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "base/error.h"

namespace skarvo {
namespace {

// libpng's error text, kept in a plain buffer: the handler leaves by longjmp,
// past any destructor.
using PngMessage = std::array<char, 200>;

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(text->data(), text->size(), "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The encoded bytes collect in memory; nothing may throw through libpng.
void AppendToBuffer(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// Given a null flush function, libpng would use its own, which takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

class PngWriter {
public:
    explicit PngWriter(PngMessage& message)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning)) {
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    // Also runs when either structure could not be created; libpng ignores a null write structure.
    ~PngWriter() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool Valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_;
    png_infop info_ = nullptr;
};

// Runs the libpng calls. libpng reports an error by longjmp back into this
// frame, which therefore holds no object with a destructor.
bool EncodeImage(png_structp png, png_infop info, std::vector<uint8_t>* bytes, const RgbaImage& image) {
    // Has to come before the calls below, since an error in any of them jumps here and makes
    // setjmp return 1.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, bytes, AppendToBuffer, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.Height(); ++y) png_write_row(png, image.Row(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
    if (image.Width() == 0 || image.Height() == 0) {
        throw Error("an image of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                    " pixels cannot be stored as PNG");
    }
    std::vector<uint8_t> bytes;
    // Declared before the writer and so destroyed after it: libpng keeps a pointer to this buffer
    // for as long as its structures live.
    PngMessage message{};
    PngWriter writer(message);
    if (!writer.Valid()) throw std::bad_alloc();
    // On failure the bytes written so far are dropped with the vector, so a caller never gets part
    // of a file.
    if (!EncodeImage(writer.Png(), writer.Info(), &bytes, image)) throw Error(message.data());
    return bytes;
}

}  // namespace skarvo
