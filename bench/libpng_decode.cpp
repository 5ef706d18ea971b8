// The baseline of the PNG targets: what any program that reads a PNG with
// libpng pays at least. Reads the file into memory and decodes it with the
// usual png_read_image into one RGBA buffer, nothing more.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Input {
    const std::vector<unsigned char>* Bytes;
    std::size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    if (input->Bytes->size() - input->Pos < count) png_error(png, "truncated");
    std::memcpy(out, input->Bytes->data() + input->Pos, count);
    input->Pos += count;
}

// Under setjmp: a frame of plain data only. Returns false on a libpng error.
bool Decode(png_structp png, png_infop info, Input* input, std::unique_ptr<unsigned char[]>* pixels,
            std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, input, ReadFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    *pixels = std::make_unique_for_overwrite<unsigned char[]>(rowBytes * height);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = pixels->get() + rowBytes * y;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skarvo-bench-libpng-decode FILE.png\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<unsigned char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!whole) return 1;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Input input{&bytes, 0};
    std::unique_ptr<unsigned char[]> pixels;
    std::vector<png_bytep> rows;
    const bool decoded = Decode(png, info, &input, &pixels, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded ? 0 : 1;
}
