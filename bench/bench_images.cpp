/*
 * Draws the benchmarks' pictures by arithmetic alone, encodes them as JPEG in memory through
 * libjpeg, and moves bytes to and from files. MakeBenchImage allocates a square image and hands it
 * to one of two painters, which fill it row by row. EncodeJpeg owns whatever needs a destructor
 * and passes plain pointers to CompressJpeg, because libjpeg's errors leave that frame by longjmp.
 * A failure comes back as false with its message in JpegErrorState, and becomes an exception only
 * outside the jump.
 */
#include "bench/bench_images.h"

#include <jpeglib.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace skarvo::bench {
namespace {

// Depends on the two coordinates alone, so the noise is the same on every run. The unsigned
// products wrap modulo 2^32, and the shifts fold high bits into low ones, since the callers take
// bits from several offsets.
uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// The sums in FillPhoto can leave the byte range: red can fall to 0 + 30 - 40 - 6 = -16, which a
// bare cast would turn into a bright 240.
uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

void FillPhoto(RgbaImage& image) {
    const int32_t side = image.Width();
    // Slow waves across the picture, so that neighbouring rows differ as in a photo.
    std::vector<int> waveX(static_cast<std::size_t>(side));
    std::vector<int> waveY(static_cast<std::size_t>(side));
    // One sine per column and one cosine per row, instead of both for every pixel. Each stays
    // within -40..40, so their sum stays within -80..80.
    for (int32_t i = 0; i < side; ++i) {
        waveX[static_cast<std::size_t>(i)] = static_cast<int>(40 * std::sin(i / 37.0));
        waveY[static_cast<std::size_t>(i)] = static_cast<int>(40 * std::cos(i / 53.0));
    }
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* pixel = image.Row(y);
        for (int32_t x = 0; x < side; ++x, pixel += 4) {
            const uint32_t noise = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            // Gives -6 to 6; the remainder becomes an int before the subtraction, as an unsigned 0
            // - 6 would wrap. The three shifts give each channel its own grain.
            const auto grain = [&](int shift) { return static_cast<int>((noise >> shift) % 13) - 6; };
            const int wave = waveX[static_cast<std::size_t>(x)] + waveY[static_cast<std::size_t>(y)];
            // Red rises from left to right, green from top to bottom and blue along the diagonal.
            // With side 1024, x = 512 adds 512 * 200 / 1024 = 100 to red; the product is taken in
            // 64 bits so that a large side cannot overflow it.
            pixel[0] = Clamp(static_cast<int>(int64_t{x} * 200 / side) + 30 + wave / 2 + grain(0));
            pixel[1] = Clamp(static_cast<int>(int64_t{y} * 200 / side) + 20 + wave + grain(8));
            pixel[2] = Clamp(static_cast<int>(int64_t{x + y} * 100 / side) + 60 - wave + grain(16));
            pixel[3] = 255;
        }
    }
}

void FillSprite(RgbaImage& image) {
    constexpr std::array<std::array<uint8_t, 3>, 8> palette = {{{220, 40, 40},
                                                                {40, 160, 60},
                                                                {50, 80, 210},
                                                                {240, 200, 40},
                                                                {140, 60, 170},
                                                                {30, 180, 190},
                                                                {250, 130, 30},
                                                                {200, 200, 200}}};
    const int32_t side = image.Width();
    const int32_t cell = std::max(16, side / 4);
    // Two fifths of a cell leaves a transparent gap between discs: side 1024 gives cells of 256
    // and a radius of 102, so a disc is at most 205 pixels wide.
    const int64_t radius = cell * 2 / 5;
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* pixel = image.Row(y);
        for (int32_t x = 0; x < side; ++x, pixel += 4) {
            // Numbers the cells of a grid four wide. It passes the end of the eight colours from
            // the third row on, hence the remainders in the lookups below.
            const int32_t index = (y / cell) * 4 + x / cell;
            const int64_t dx = x % cell - cell / 2;
            const int64_t dy = y % cell - cell / 2;
            // Compared with squared radii, which spares a square root per pixel.
            const int64_t distance2 = dx * dx + dy * dy;
            std::array<uint8_t, 4> rgba = {0, 0, 0, 0};
            if (distance2 <= radius * radius) {
                const auto& body = palette[static_cast<std::size_t>(index) % palette.size()];
                const auto& mark = palette[static_cast<std::size_t>(index + 3) % palette.size()];
                // A small bar at the disc's centre: with cells of 256, 63 pixels wide and 32 high.
                // Its colour lies three places further in the palette, so it always differs from
                // the body.
                const bool onMark = std::abs(dx) < cell / 8 && dy > -cell / 8 && dy <= 0;
                const auto& colour = onMark ? mark : body;
                // A soft rim one pixel wide, as antialiased art has.
                const uint8_t alpha = distance2 > (radius - 1) * (radius - 1) ? 128 : 255;
                rgba = {colour[0], colour[1], colour[2], alpha};
            }
            std::copy(rgba.begin(), rgba.end(), pixel);
        }
    }
}

// Shared with libjpeg's error routine; plain data, since it leaves by longjmp.
struct JpegErrorState {
    jpeg_error_mgr manager;  // first, so that the library's pointer leads back here
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects error_exit not to return, and its default one ends the process. The message is
// formatted before the jump, while info is still intact.
void OnJpegError(j_common_ptr info) {
    auto* state = reinterpret_cast<JpegErrorState*>(info->err);
    (*info->err->format_message)(info, state->message);
    std::longjmp(state->jump, 1);
}

struct JpegOutput {
    // Null and zero tell jpeg_mem_dest to allocate a buffer of its own and to enlarge it as
    // needed.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

// Runs the compressor; no object with a destructor lives in this frame.
bool CompressJpeg(jpeg_compress_struct* info, JpegErrorState* error, const RgbaImage& image, unsigned char* row,
                  JpegOutput* output) {
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = OnJpegError;
    // Set before the first call that can fail: this returns 0 now, and 1 when OnJpegError jumps
    // back.
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &output->bytes, &output->size);
    info->image_width = static_cast<JDIMENSION>(image.Width());
    info->image_height = static_cast<JDIMENSION>(image.Height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, since the defaults are derived from it.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 90, TRUE);
    jpeg_start_compress(info, TRUE);
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* pixel = image.Row(y);
        for (int32_t x = 0; x < image.Width(); ++x, pixel += 4) {
            std::copy(pixel, pixel + 3, row + 3 * x);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(info, rows, 1);
    }
    // Writes the end of the stream and stores the final address and size in output; destroying
    // info afterwards leaves that buffer to the caller.
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// libjpeg allocates the buffer with malloc, so delete must not be used on it.
struct FreeDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

}  // namespace

std::string_view ContentName(Content content) { return content == Content::Photo ? "photo" : "sprite"; }

RgbaImage MakeBenchImage(Content content, int32_t side) {
    RgbaImage image(side, side);
    if (content == Content::Photo) {
        FillPhoto(image);
    } else {
        FillSprite(image);
    }
    return image;
}

std::vector<uint8_t> EncodeJpeg(const RgbaImage& image) {
    jpeg_compress_struct info{};
    JpegErrorState error{};
    JpegOutput output;
    // Allocated here and not in CompressJpeg, where a longjmp would skip its destructor.
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 3);
    // After a failure the library's buffer may already be gone, so it is owned only after success.
    if (!CompressJpeg(&info, &error, image, row.data(), &output)) {
        throw std::runtime_error(std::string("JPEG encoding failed: ") + error.message);
    }
    const std::unique_ptr<unsigned char, FreeDeleter> owned(output.bytes);
    return {output.bytes, output.bytes + output.size};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check covers them as
    // well as the flush.
    if (!file.flush()) throw std::runtime_error(path.string() + ": cannot write");
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path.string() + ": cannot open");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TempFolder::TempFolder(std::string_view purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("skarvo-" + std::string(purpose) + "-XXXXXX")).string();
    // Replaces the six X's in place, so pattern then holds the name of the folder made.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder like " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace skarvo::bench
