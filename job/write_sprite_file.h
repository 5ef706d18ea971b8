#pragma once

#include <string>

#include "conversion/sprite.h"

namespace skarvo {

// Writes the finished sprite to outputPath, as a binary sprite file or as
// assembler source; the file appears only once it is complete, and never
// over sourcePath, the image it was made from.
void WriteSpriteFile(const std::string& outputPath, const Sprite& sprite, const std::string& labelName,
                     bool binaryOutput, const std::string& sourcePath);

}  // namespace skarvo
