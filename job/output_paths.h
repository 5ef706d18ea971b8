#pragma once

#include <string>
#include <vector>

#include "base/limits.h"
#include "conversion/conversion_settings.h"

namespace skarvo {

// Every file that a conversion of inputPath with these settings writes, as
// it names them, without converting: the sprite file, a C source and its
// header, or a sheet's frame files. How many frames a sheet in binary files
// has follows from the image's size, so its header is read (nothing more);
// with --skip-empty the frames that turn out empty are named too. Throws
// Error when that header cannot be read or the sheet cannot be cut.
std::vector<std::string> OutputPathsFor(const std::string& inputPath, const ConversionSettings& settings,
                                        const Limits& limits);

}  // namespace skarvo
