/*
 * Encodes the image fully in memory before any file is opened, so an encoding failure touches
 * nothing on disk.
 */
#include "output/save_rgba_png.h"

#include "base/error.h"
#include "image/png_encoder.h"
#include "output/output_file.h"

namespace skarvo {

void SaveRgbaPng(const std::string& path, const RgbaImage& image, ExistingFile existing, const std::string& sourcePath,
                 TemporaryFiles* temporaries) {
    std::vector<uint8_t> bytes;
    try {
        bytes = EncodePng(image);
    } catch (const Error& error) {
        throw error.WithPath(path);
    }
    OutputFile file(path, sourcePath, temporaries);
    file.WriteAll(bytes.data(), bytes.size());
    // Taken only after the bytes are written; it lasts through either commit and ends before file
    // is destroyed.
    const TemporaryFiles::Pass naming(temporaries);
    if (existing == ExistingFile::Replace) {
        file.Commit();
    } else {
        file.CommitWithoutReplacing();
    }
}

}  // namespace skarvo
