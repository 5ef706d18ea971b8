#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "image/decoders.h"

namespace skarvo {

namespace {

// Plain data reached from libjpeg's callbacks; libjpeg is left by longjmp,
// so nothing here has a destructor.
struct JpegErrorState {
    jpeg_error_mgr Manager;  // first, so that cinfo->err leads back to the state
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->Message);
    std::longjmp(state->Jump, 1);
}

void OnJpegError(j_common_ptr cinfo) {
    Fail(cinfo);
}

// libjpeg only warns when the data ends early or a segment is cut short, and
// fills the rest with grey; a half-grey sprite is damaged output, so those
// warnings fail. Other warnings and trace messages are dropped.
void OnJpegMessage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        Fail(cinfo);
    }
}

// Owns libjpeg's decompressor.
class JpegDecompressor {
public:
    JpegDecompressor() {
        jpeg_std_error(&error_.Manager);
        error_.Manager.error_exit = OnJpegError;
        error_.Manager.emit_message = OnJpegMessage;
        cinfo_.err = &error_.Manager;
    }
    // Safe also when creation failed half-way: it frees only what exists.
    ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo_); }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    j_decompress_ptr Cinfo() { return &cinfo_; }
    JpegErrorState& Error() { return error_; }

private:
    JpegErrorState error_{};
    jpeg_decompress_struct cinfo_{};
};

// The steps below run libjpeg under setjmp. Their frames hold only plain data;
// each returns false with the message in JpegErrorState, and the caller throws.

bool ReadJpegHeader(j_decompress_ptr cinfo, JpegErrorState* error, const uint8_t* data, std::size_t size) {
    if (setjmp(error->Jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool StartJpegDecoding(j_decompress_ptr cinfo, JpegErrorState* error, J_COLOR_SPACE outColourSpace) {
    if (setjmp(error->Jump)) {
        return false;
    }
    // After jpeg_read_header, which resets all of these to its defaults.
    cinfo->out_color_space = outColourSpace;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = TRUE;
    cinfo->do_block_smoothing = FALSE;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->quantize_colors = FALSE;
    jpeg_start_decompress(cinfo);
    return true;
}

// Rows are reported as they come only when they are final as read.
bool ReadJpegRows(j_decompress_ptr cinfo, JpegErrorState* error, uint8_t* pixels, std::size_t rowBytes,
                  ProgressReport* report, FileBytes* file) {
    if (setjmp(error->Jump)) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + rowBytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (report != nullptr) report->RowsDone(static_cast<int32_t>(cinfo->output_scanline));
        // What the source has not yet handed to libjpeg lies at the file's end.
        file->ReleaseBefore(file->size() - std::min<std::size_t>(file->size(), cinfo->src->bytes_in_buffer));
    }
    // No jpeg_finish_decompress: all pixels are in, and whatever follows the
    // last scan (even a missing EOI) cannot change them.
    return true;
}

// A sequential Huffman-coded scan spends at least two bits on every block
// (a DC code and an end-of-block code), so the first scan's blocks bound the
// size that a file of this length can really hold. Other codings have no
// such cheap bound.
bool FirstScanFitsFile(j_decompress_ptr cinfo, std::size_t fileSize) {
    if (cinfo->progressive_mode || cinfo->arith_code) {
        return true;
    }
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i) {
        const jpeg_component_info* component = cinfo->cur_comp_info[i];
        blocks += uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    return blocks / 4 <= fileSize;
}

// Four-channel pixels in place: k = min(c0, c1, c2), lowered to 255 − c3
// when k + c3 > 255; then R, G, B = c0 − k, c1 − k, c2 − k and A = 255.
void FourChannelsToRgba(uint8_t* row, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, row += 4) {
        int k = std::min({row[0], row[1], row[2]});
        k = std::min(k, 255 - row[3]);
        row[0] = static_cast<uint8_t>(row[0] - k);
        row[1] = static_cast<uint8_t>(row[1] - k);
        row[2] = static_cast<uint8_t>(row[2] - k);
        row[3] = 255;
    }
}

}  // namespace

bool HasJpegSignature(std::span<const uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

RgbaImage DecodeJpeg(const std::string& path, FileBytes& file, DecodeProgress& progress) {
    JpegDecompressor decompressor;
    j_decompress_ptr cinfo = decompressor.Cinfo();
    JpegErrorState* error = &decompressor.Error();
    if (!ReadJpegHeader(cinfo, error, file.data(), file.size())) {
        throw DecodeError(path, error->Message);
    }

    J_COLOR_SPACE outColourSpace = JCS_UNKNOWN;
    bool fourChannels = false;
    switch (cinfo->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            // libjpeg-turbo writes grey and colour straight as R, G, B, 255.
            outColourSpace = JCS_EXT_RGBA;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            // The raw channel values; the formula below makes them RGB.
            outColourSpace = JCS_CMYK;
            fourChannels = true;
            break;
        default:
            throw DecodeError(path, "unsupported JPEG colour space with " + std::to_string(cinfo->num_components) +
                                        " channels");
    }
    if (!FirstScanFitsFile(cinfo, file.size())) {
        throw DecodeError(path, "image data too short for " + std::to_string(cinfo->image_width) + " x " +
                                    std::to_string(cinfo->image_height) + " pixels");
    }
    // Before jpeg_start_decompress: for a progressive or arithmetic-coded file
    // it sets aside and clears coefficients for the whole image, so a size
    // that cannot be held must be refused first.
    RgbaImage image(static_cast<int32_t>(cinfo->image_width), static_cast<int32_t>(cinfo->image_height), path);
    ProgressReport report(progress, image);
    if (!StartJpegDecoding(cinfo, error, outColourSpace)) {
        throw DecodeError(path, error->Message);
    }
    if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
        cinfo->output_height != cinfo->image_height) {
        throw DecodeError(path, "unsupported JPEG layout");
    }
    if (!ReadJpegRows(cinfo, error, image.Data(), image.RowBytes(), fourChannels ? nullptr : &report, &file)) {
        throw DecodeError(path, error->Message);
    }
    if (fourChannels) {
        for (int32_t y = 0; y < image.Height(); ++y) {
            FourChannelsToRgba(image.Row(y), static_cast<std::size_t>(image.Width()));
        }
    }
    report.Finished();
    return image;
}

}  // namespace skarvo
