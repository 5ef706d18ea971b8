/*
 * Compresses raw samples to a JPEG in memory with libjpeg. EncodeJpeg checks the sample count,
 * sets the parameters in the order the library needs, feeds it one row at a time and copies the
 * finished buffer out before Compressor releases it.
 */
#include "tests/support/test_jpeg.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace skarvo::test {

namespace {

// Owns a compressor and the memory buffer that jpeg_mem_dest allocates.
// libjpeg's default error handler ends the test program on a fault, which
// for a fixture writer is enough.
class Compressor {
public:
    Compressor() {
        // The error manager must be in place first, as creating the compressor can already report
        // an error.
        cinfo_.err = jpeg_std_error(&error_);
        jpeg_create_compress(&cinfo_);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo_);
        // The library leaves the output buffer to its caller, so destroying the compressor does
        // not free it.
        std::free(buffer_);
    }
    // A copy would free the same buffer twice, and its cinfo_ would point to the other object's
    // error_.
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    jpeg_compress_struct* Cinfo() { return &cinfo_; }
    unsigned char** Buffer() { return &buffer_; }
    unsigned long* Size() { return &size_; }

private:
    jpeg_error_mgr error_{};
    jpeg_compress_struct cinfo_{};
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeJpeg(const JpegImage& image) {
    if (image.samples.size() != static_cast<std::size_t>(image.width) * image.height * image.components) {
        throw std::invalid_argument("sample count does not fit the JPEG size");
    }
    Compressor compressor;
    jpeg_compress_struct* cinfo = compressor.Cinfo();
    jpeg_mem_dest(cinfo, compressor.Buffer(), compressor.Size());
    cinfo->image_width = static_cast<JDIMENSION>(image.width);
    cinfo->image_height = static_cast<JDIMENSION>(image.height);
    cinfo->input_components = image.components;
    cinfo->in_color_space = image.components == 1 ? JCS_GRAYSCALE : image.components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space and overwrite earlier settings, so this comes
    // after the former and before all the choices below.
    jpeg_set_defaults(cinfo);
    if (image.components == 4 && image.storeAsYcck) {
        jpeg_set_colorspace(cinfo, JCS_YCCK);
    }
    jpeg_set_quality(cinfo, image.quality, TRUE);
    if (image.components == 3) {
        // Full-size luma over chroma of half or full size.
        const int lumaFactor = image.chromaHalved ? 2 : 1;
        cinfo->comp_info[0].h_samp_factor = lumaFactor;
        cinfo->comp_info[0].v_samp_factor = lumaFactor;
    }
    if (image.progressive) {
        // The scan script is built from the components, so the stored colour space must be settled
        // by now.
        jpeg_simple_progression(cinfo);
    }
    cinfo->arith_code = image.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(cinfo, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.components;
    // jpeg_write_scanlines advances next_scanline, which also picks the next row.
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.samples.data() + rowBytes * cinfo->next_scanline);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress.
    return {*compressor.Buffer(), *compressor.Buffer() + *compressor.Size()};
}

}  // namespace skarvo::test
