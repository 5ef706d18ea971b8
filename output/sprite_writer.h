#pragma once

#include <string_view>

#include "conversion/sprite_builder.h"
#include "output/output_stream.h"

namespace skarvo {

// Writes a finished sprite as a binary sprite file or as assembler source.
void WriteSprite(OutputStream& stream, const Sprite& sprite, std::string_view labelName, bool binaryOutput);

}  // namespace skarvo
