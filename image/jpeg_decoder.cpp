#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// After jpeglib.h, whose settings decide which messages jerror.h defines.
#include <jerror.h>

#include "base/error.h"
#include "image/decoders.h"

namespace skarvo {

namespace {

// Plain data reached from libjpeg's callbacks; libjpeg is left by longjmp,
// so nothing here has a destructor.
struct JpegErrorState {
    jpeg_error_mgr Manager;  // first, so that cinfo->err leads back to the state
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // The data ended before an end marker: libjpeg reads on as if one were there.
    bool DataEnded;
    char DataEndedMessage[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->Message);
    std::longjmp(state->Jump, 1);
}

void OnJpegError(j_common_ptr cinfo) { Fail(cinfo); }

// libjpeg only warns when it finds the entropy-coded data corrupt (a bad
// code, a marker where data should be, bytes left over before the next
// marker) and decodes on with grey or garbage; a damaged sprite must not come
// of it, so those warnings fail in libjpeg's words. The end of the data itself
// is only noted: libjpeg also looks past the last scan for the end marker,
// and a file that lacks only that marker is whole. Whether the scans were
// complete is decided after decoding. Other warnings and trace messages are
// dropped.
bool IsCorruptData(int code) {
    switch (code) {
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_EXTRANEOUS_DATA: return true;
        default: return false;
    }
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level >= 0) return;
    if (IsCorruptData(code)) Fail(cinfo);
    if (code == JWRN_JPEG_EOF) {
        auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, state->DataEndedMessage);
        state->DataEnded = true;
    }
}

// The scan limit once more while decoding, in case libjpeg finds scans that
// the count from the markers missed.
struct ScanLimit {
    jpeg_progress_mgr Manager;  // first, so that cinfo->progress leads back here
    int MaxScans;
};

void CheckScanLimit(j_common_ptr cinfo) {
    const auto* limit = reinterpret_cast<const ScanLimit*>(cinfo->progress);
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number <= limit->MaxScans) return;
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    std::snprintf(state->Message, sizeof state->Message, "JPEG file with more than %d scans, the limit",
                  limit->MaxScans);
    std::longjmp(state->Jump, 1);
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
    jpeg_progress_mgr* LimitScans(int maxScans) {
        scanLimit_.Manager.progress_monitor = CheckScanLimit;
        scanLimit_.MaxScans = maxScans;
        return &scanLimit_.Manager;
    }

private:
    JpegErrorState error_{};
    ScanLimit scanLimit_{};
    jpeg_decompress_struct cinfo_{};
};

// The steps below run libjpeg under setjmp. Their frames hold only plain data;
// each returns false with the message in JpegErrorState, and the caller throws.

bool ReadJpegHeader(j_decompress_ptr cinfo, JpegErrorState* error, jpeg_progress_mgr* progress, const uint8_t* data,
                    std::size_t size) {
    if (setjmp(error->Jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    cinfo->progress = progress;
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
                  ProgressReport* report, FileBytes* file, std::size_t dataEnd) {
    if (setjmp(error->Jump)) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + rowBytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (report != nullptr) {
            report->RowsDone(static_cast<int32_t>(cinfo->output_scanline));
            if (report->StopWanted()) return true;  // the caller throws
        }
        // What the source has not yet handed to libjpeg lies at the data's end.
        file->ReleaseBefore(dataEnd - std::min(dataEnd, cinfo->src->bytes_in_buffer));
    }
    return true;
}

// Reads the rest of the last scan up to the end marker: data left over there
// means the scan was not what it claimed.
bool FinishJpeg(j_decompress_ptr cinfo, JpegErrorState* error) {
    if (setjmp(error->Jump)) {
        return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Every component of the frame is coded in some scan. A Huffman-coded
// sequential scan spends at least two bits on every block (a DC code and an
// end-of-block code), a progressive one at least one bit per block on its
// DC scan; so the frame's blocks bound the size that a file of this length
// can really hold. Arithmetic coding has no such bound of its own.
bool DataCanHoldImage(j_decompress_ptr cinfo, std::size_t fileSize) {
    if (cinfo->arith_code) return true;
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& component = cinfo->comp_info[i];
        blocks += uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return blocks / (cinfo->progressive_mode ? 8 : 4) <= fileSize;
}

struct JpegExtent {
    int Scans = 0;
    // Just past the end marker, or the file's end without one: whatever
    // follows is not part of the image.
    std::size_t End = 0;
};

// The scans in the file and where it ends, found from its markers without
// decoding: entropy-coded data holds 0xFF only stuffed (FF 00) or as a
// restart marker.
JpegExtent FindScansAndEnd(std::span<const uint8_t> file) {
    JpegExtent extent{0, file.size()};
    std::size_t pos = 2;
    while (pos + 4 <= file.size()) {
        if (file[pos] != 0xFF) return extent;
        const uint8_t marker = file[pos + 1];
        if (marker == 0xFF) {
            ++pos;  // fill byte
            continue;
        }
        if (marker == 0xD9) {
            extent.End = pos + 2;
            return extent;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const std::size_t length = std::size_t{file[pos + 2]} << 8 | file[pos + 3];
        pos += 2 + length;
        if (marker != 0xDA) continue;
        ++extent.Scans;
        while (pos + 1 < file.size()) {
            const auto* next = static_cast<const uint8_t*>(std::memchr(file.data() + pos, 0xFF, file.size() - pos));
            if (next == nullptr) return extent;
            pos = static_cast<std::size_t>(next - file.data());
            if (pos + 1 >= file.size()) return extent;
            const uint8_t after = file[pos + 1];
            if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7) && after != 0xFF) break;
            pos += after == 0xFF ? 1 : 2;
        }
    }
    // An end marker in the last four bytes.
    if (pos + 2 <= file.size() && file[pos] == 0xFF && file[pos + 1] == 0xD9) extent.End = pos + 2;
    return extent;
}

// A failure after the data ended comes of the data ending.
const char* FailureMessage(const JpegErrorState& error) {
    return error.DataEnded ? error.DataEndedMessage : error.Message;
}

// After the data ended without an end marker: every pixel is in only when
// the scans were complete. A single Huffman-coded scan would have met the
// end inside its data (a cut segment, which fails at once); a progressive
// one must have refined every coefficient to its last bit. Other files (an
// arithmetic-coded one reads zeros past its end without a word) cannot tell.
bool ScansComplete(j_decompress_ptr cinfo) {
    if (cinfo->arith_code) return false;
    if (!cinfo->progressive_mode) return !jpeg_has_multiple_scans(cinfo);
    for (int c = 0; c < cinfo->num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (cinfo->coef_bits[c][k] != 0) return false;
        }
    }
    return true;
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

class JpegFile final : public ImageFile {
public:
    JpegFile(const std::string& path, FileBytes file, const Limits& limits) : ImageFile(path, std::move(file)) {
        extent_ = FindScansAndEnd(file_.Bytes());
        if (extent_.Scans > limits.MaxJpegScans) {
            throw Error(path, "JPEG file with " + std::to_string(extent_.Scans) + " scans, more than the limit of " +
                                  std::to_string(limits.MaxJpegScans));
        }
        j_decompress_ptr cinfo = decompressor_.Cinfo();
        JpegErrorState* error = &decompressor_.Error();
        if (!ReadJpegHeader(cinfo, error, decompressor_.LimitScans(limits.MaxJpegScans), file_.data(), extent_.End)) {
            throw Error(path, FailureMessage(*error));
        }
        switch (cinfo->jpeg_color_space) {
            case JCS_GRAYSCALE:
            case JCS_YCbCr:
            case JCS_RGB:
                // libjpeg-turbo writes grey and colour straight as R, G, B, 255.
                outColourSpace_ = JCS_EXT_RGBA;
                break;
            case JCS_CMYK:
            case JCS_YCCK:
                // The raw channel values; the formula below makes them RGB.
                outColourSpace_ = JCS_CMYK;
                fourChannels_ = true;
                break;
            default:
                throw Error(
                    path, "unsupported JPEG colour space with " + std::to_string(cinfo->num_components) + " channels");
        }
        if (!DataCanHoldImage(cinfo, extent_.End)) {
            throw Error(path, "image data too short for " + std::to_string(cinfo->image_width) + " x " +
                                  std::to_string(cinfo->image_height) + " pixels");
        }
        // Before jpeg_start_decompress: for a progressive or arithmetic-coded
        // file it sets aside and clears coefficients for the whole image, so
        // a size that cannot be held must be refused first.
        CheckPixelsPerByte(path, cinfo->image_width, cinfo->image_height, extent_.End, limits);
        SetSize(cinfo->image_width, cinfo->image_height);
    }

private:
    void DecodePixels(RgbaImage& image, DecodeProgress& progress) override {
        j_decompress_ptr cinfo = decompressor_.Cinfo();
        JpegErrorState* error = &decompressor_.Error();
        ProgressReport report(progress, image.Height());
        if (!StartJpegDecoding(cinfo, error, outColourSpace_)) {
            throw Error(path_, FailureMessage(*error));
        }
        if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
            cinfo->output_height != cinfo->image_height) {
            throw Error(path_, "unsupported JPEG layout");
        }
        if (!ReadJpegRows(cinfo, error, image.Data(), image.RowBytes(), fourChannels_ ? nullptr : &report, &file_,
                          extent_.End)) {
            throw Error(path_, FailureMessage(*error));
        }
        report.StopIfWanted();
        if (error->DataEnded && !ScansComplete(cinfo)) {
            throw Error(path_, error->DataEndedMessage);
        }
        if (!error->DataEnded && !FinishJpeg(cinfo, error)) {
            throw Error(path_, FailureMessage(*error));
        }
        if (fourChannels_) {
            for (int32_t y = 0; y < image.Height(); ++y) {
                FourChannelsToRgba(image.Row(y), static_cast<std::size_t>(image.Width()));
            }
        }
        report.Finished();
    }

    JpegExtent extent_;
    J_COLOR_SPACE outColourSpace_ = JCS_UNKNOWN;
    bool fourChannels_ = false;
    JpegDecompressor decompressor_;
};

}  // namespace

bool HasJpegSignature(std::span<const uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

std::unique_ptr<ImageFile> OpenJpeg(const std::string& path, FileBytes file, const Limits& limits) {
    return MakeImageFile<JpegFile>(path, std::move(file), limits);
}

}  // namespace skarvo
