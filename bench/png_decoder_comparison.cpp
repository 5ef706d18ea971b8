// libpng against libspng on the same PNG bytes, decoded to 8-bit RGBA in
// memory, with our DecodePng (libdeflate and our own unfiltering behind a chunk
// check) alongside.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "image/decoders.h"
#include "output/save_rgba_png.h"

namespace skarvo::bench {
namespace {

// A cursor over PNG bytes it does not own, so the vector behind Data has to live until decoding
// ends. Pos counts the bytes already handed out and never passes Size.
struct MemoryReader {
    const uint8_t* Data;
    std::size_t Size;
    std::size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Compared by subtraction because Pos + count could wrap, while Size - Pos cannot go below
    // zero. With 10 bytes left and 12 asked for, png_error jumps back to the setjmp in
    // DecodeWithLibpngSteps and nothing is copied.
    if (reader->Size - reader->Pos < count) png_error(png, "truncated");
    std::memcpy(out, reader->Data + reader->Pos, count);
    reader->Pos += count;
}

class LibpngReader {
public:
    LibpngReader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            // A destructor does not run when its constructor throws, so a png_ made without its
            // info_ has to be released here.
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~LibpngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    LibpngReader(const LibpngReader&) = delete;
    LibpngReader& operator=(const LibpngReader&) = delete;
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The usual libpng sequence for 8-bit RGBA output; plain data only, since libpng leaves by longjmp.
bool DecodeWithLibpngSteps(png_structp png, png_infop info, MemoryReader* reader, uint8_t* pixels, png_bytepp rows,
                           uint32_t rowCount) {
    // An error inside libpng comes back here as a second, nonzero return from setjmp. The jump
    // unwinds nothing, so the caller owns the rows and the pixels and frees them after the false
    // return.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, ReadFromMemory);
    png_read_info(png, info);
    // Palette, low-bit gray and tRNS transparency become full 8-bit channels here; the next calls
    // cut 16-bit samples, turn gray into RGB and add an opaque alpha where there is none. Together
    // they give the four bytes per pixel that RgbaBytes reserves.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow the transformations, since png_get_rowbytes then gives the length of an output
    // row: 1024 bytes for 256 pixels.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (uint32_t y = 0; y < rowCount; ++y) rows[y] = pixels + y * rowBytes;
    // Runs the passes of an interlaced image itself, which is why the pass count returned above
    // can be dropped.
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Takes the big-endian height from the IHDR chunk, which PNG puts first: the bytes 00 00 10 00
// give 0x1000, or 4096. The file must have at least 24 bytes.
uint32_t PngHeight(const std::vector<uint8_t>& file) {
    return uint32_t{file[20]} << 24 | uint32_t{file[21]} << 16 | uint32_t{file[22]} << 8 | file[23];
}
uint32_t PngWidth(const std::vector<uint8_t>& file) {
    return uint32_t{file[16]} << 24 | uint32_t{file[17]} << 16 | uint32_t{file[18]} << 8 | file[19];
}

// Widening the width first keeps the product out of 32-bit arithmetic; 4096 x 4096 gives
// 67,108,864 bytes.
std::size_t RgbaBytes(const std::vector<uint8_t>& file) { return std::size_t{PngWidth(file)} * PngHeight(file) * 4; }

// Each decoder gets fresh, untouched memory for its pixels, as a conversion does.
using Pixels = std::unique_ptr<uint8_t[]>;

Pixels DecodeWithLibpng(const std::vector<uint8_t>& file) {
    LibpngReader reader;
    MemoryReader memory{file.data(), file.size(), 0};
    std::vector<png_bytep> rows(PngHeight(file));
    Pixels pixels = std::make_unique_for_overwrite<uint8_t[]>(RgbaBytes(file));
    if (!DecodeWithLibpngSteps(reader.Png(), reader.Info(), &memory, pixels.get(), rows.data(), PngHeight(file))) {
        throw std::runtime_error("libpng failed");
    }
    return pixels;
}

struct SpngFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

Pixels DecodeWithLibspng(const std::vector<uint8_t>& file) {
    const std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(0));
    if (!context) throw std::bad_alloc();
    std::size_t size = 0;
    // The size check ties libspng's output to RgbaBytes, the length that main compares.
    if (spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0 || size != RgbaBytes(file)) {
        throw std::runtime_error("libspng cannot read the header");
    }
    Pixels pixels = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (const int error = spng_decode_image(context.get(), pixels.get(), size, SPNG_FMT_RGBA8, 0); error != 0) {
        throw std::runtime_error(std::string("libspng failed: ") + spng_strerror(error));
    }
    return pixels;
}

void Register(const std::string& name, const std::vector<uint8_t>& file,
              Pixels (*decode)(const std::vector<uint8_t>&)) {
    // The lambda keeps a reference to the file, so the vector in main must be complete before the
    // first registration and must outlive the run.
    benchmark::RegisterBenchmark(name.c_str(), [&file, decode](benchmark::State& state) {
        for (auto _ : state) {
            // Allocating and freeing the pixels fall inside the timed loop.
            const Pixels pixels = decode(file);
            benchmark::DoNotOptimize(pixels.get());
        }
        // Items are pixels and bytes are those of the compressed file: a 256x256 image counts
        // 65,536 items per iteration.
        state.SetItemsProcessed(state.iterations() * int64_t{PngWidth(file)} * PngHeight(file));
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    })->Unit(benchmark::kMillisecond);
}

Pixels DecodeWithSkarvo(const std::vector<uint8_t>& file) {
    // Bytes held in memory, as the other two read them; a conversion maps its file.
    NoDecodeProgress nobody;
    const RgbaImage image = DecodePng("bench.png", FileBytes(file), nobody, Limits{});
    // The timed loop gets a null pointer back from this decoder, so the image has to be kept from
    // the optimizer here.
    benchmark::DoNotOptimize(image.Data());
    return nullptr;
}

}  // namespace
}  // namespace skarvo::bench

int main(int argc, char** argv) {
    using namespace skarvo::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The files are made by the same writer as the stage benchmarks' inputs.
    const TempFolder folder("png-decoders");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const Content content : {Content::Photo, Content::Sprite}) {
        for (const int32_t side : {256, 1024, 4096}) {
            const auto path = folder.Path() / "input.png";
            // Each turn replaces the same input.png, as its bytes are read into memory before the
            // next one is written.
            skarvo::SaveRgbaPng(path.string(), MakeBenchImage(content, side));
            files.emplace_back(std::string(ContentName(content)) + "/" + std::to_string(side), ReadFileBytes(path));
        }
    }
    // Both libraries must deliver the same pixels, or the comparison means nothing.
    for (const auto& [name, file] : files) {
        const Pixels fromLibpng = DecodeWithLibpng(file);
        const Pixels fromLibspng = DecodeWithLibspng(file);
        if (std::memcmp(fromLibpng.get(), fromLibspng.get(), RgbaBytes(file)) != 0)
            throw std::runtime_error(name + ": libpng and libspng disagree");
    }
    for (const auto& [name, file] : files) {
        Register("libpng/" + name, file, DecodeWithLibpng);
        Register("libspng/" + name, file, DecodeWithLibspng);
        Register("DecodePng/" + name, file, DecodeWithSkarvo);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
