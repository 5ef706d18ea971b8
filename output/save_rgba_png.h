#pragma once

#include <string>

#include "image/rgba_image.h"
#include "output/temporary_files.h"

namespace skarvo {

// What SaveRgbaPng does when a file of that name already exists.
enum class ExistingFile { Replace, Keep };

// Writes an 8-bit RGBA PNG through OutputFile: it takes the name only when
// complete, so a failure leaves no partial file and a replaced file is never
// seen half-written. With ExistingFile::Keep an existing file is left alone,
// also one that appears while the image is written, and the call fails.
// sourcePath, when given, names the file the image came from, which is
// never overwritten. The file passes temporaries' gate, when given. Throws
// Error naming path.
void SaveRgbaPng(const std::string& path, const RgbaImage& image, ExistingFile existing = ExistingFile::Replace,
                 const std::string& sourcePath = {}, TemporaryFiles* temporaries = nullptr);

}  // namespace skarvo
