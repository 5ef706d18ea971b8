/*
 * Opens an image file by mapping it and choosing its decoder, and can decode all its pixels in the
 * same call. CheckSignature settles the format from the first bytes and the extension together,
 * before a decoder gets the file; the chosen opener then takes over the mapping and reads the
 * header. Refusals made here are Errors carrying the path.
 */
#include "image/load_rgba_image.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "base/error.h"
#include "base/file_bytes.h"
#include "image/decoders.h"

namespace skarvo {

namespace {

enum class ImageFormat { Unknown, Png, Jpeg, Bmp };

// Enough for every signature below.
constexpr std::size_t SignatureBytes = 16;

const char* FormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPEG";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Unknown: break;
    }
    return "unknown";
}

// Changes A to Z only, whatever the locale; the bytes of UTF-8 letters stay as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text after the last "." of the file name, lower-cased; empty without one.
std::string LowerCaseExtension(const std::string& path) {
    const std::size_t nameStart = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: "art.v2/ship" has no extension,
    // while "art.v2/ship.PNG" gives "png".
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = LowerAscii(c);
    }
    return extension;
}

ImageFormat FormatFromExtension(const std::string& path) {
    const std::string extension = LowerCaseExtension(path);
    if (extension == "png") {
        return ImageFormat::Png;
    }
    if (extension == "jpg" || extension == "jpeg") {
        return ImageFormat::Jpeg;
    }
    if (extension == "bmp") {
        return ImageFormat::Bmp;
    }
    return ImageFormat::Unknown;
}

ImageFormat FormatFromSignature(std::span<const uint8_t> file) {
    if (HasPngSignature(file)) {
        return ImageFormat::Png;
    }
    if (HasJpegSignature(file)) {
        return ImageFormat::Jpeg;
    }
    if (HasBmpSignature(file)) {
        return ImageFormat::Bmp;
    }
    return ImageFormat::Unknown;
}

// Checks that the file's first bytes are those of the format its name
// promises, or of some format when the name promises none.
ImageFormat CheckSignature(const std::string& path, std::span<const uint8_t> head) {
    if (head.empty()) {
        throw Error(path, "the file is empty");
    }
    const ImageFormat byContent = FormatFromSignature(head);
    const ImageFormat byName = FormatFromExtension(path);
    if (byName == ImageFormat::Unknown) {
        if (byContent == ImageFormat::Unknown) {
            throw Error(path, "not a PNG, JPEG or BMP file");
        }
        return byContent;
    }
    // A known extension is binding: JPEG content in "ship.png" is refused with "not a PNG file
    // (its content is JPEG)", although a decoder for it exists.
    if (byContent != byName) {
        std::string reason = std::string("not a ") + FormatName(byName) + " file";
        if (byContent != ImageFormat::Unknown) {
            reason += std::string(" (its content is ") + FormatName(byContent) + ")";
        }
        throw Error(path, reason);
    }
    return byName;
}

}  // namespace

std::unique_ptr<ImageFile> OpenImageFile(const std::string& path, const Limits& limits) {
    FileBytes file = MapFile(path);
    // The signature check already reads the mapping, so it runs under the watch just as the
    // decoders do.
    const ImageFormat format = ReadWatched(path, file.Watch(), [&] {
        // A file shorter than SignatureBytes gives all it has, as first must not ask for more than
        // the span holds.
        return CheckSignature(path, file.Bytes().first(std::min(SignatureBytes, file.size())));
    });
    switch (format) {
        case ImageFormat::Png: return OpenPng(path, std::move(file), limits);
        case ImageFormat::Jpeg: return OpenJpeg(path, std::move(file), limits);
        case ImageFormat::Bmp: return OpenBmp(path, std::move(file), limits);
        case ImageFormat::Unknown: break;
    }
    throw Error(path, "not a PNG, JPEG or BMP file");
}

RgbaImage LoadRgbaImage(const std::string& path, DecodeProgress& progress, const Limits& limits) {
    // The opened file is a temporary that lives to the end of this full expression, so it outlasts
    // the decoding.
    return DecodeWhole(*OpenImageFile(path, limits), progress);
}

RgbaImage LoadRgbaImage(const std::string& path, const Limits& limits) {
    // NoDecodeProgress keeps the default StopWanted, which is false, so this overload does not end
    // in DecodingStopped.
    NoDecodeProgress nobody;
    return LoadRgbaImage(path, nobody, limits);
}

}  // namespace skarvo
