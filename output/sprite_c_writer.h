#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/sprite_layout.h"
#include "output/output_stream.h"

namespace skarvo {

// C source for scripted builds: a sprite becomes an array holding the bytes
// of its binary sprite file, which a C compiler takes directly. The header's
// pointers are relative, so the array works wherever it lies.

// The label name as a C identifier: every character other than an ASCII
// letter, digit or "_" becomes "_", and a leading digit gets a "_" before it.
std::string CIdentifier(std::string_view labelName);

// Refuses a header file name that an #include line cannot hold: one with
// '"', '\' or a control character, or one a compiler reads otherwise (a
// trigraph such as "??="). Throws Error saying why.
void CheckCHeaderName(std::string_view headerName);

// The start of the .c file: the #include of its header, which lies in the
// same folder under headerName, and the alignment that the arrays need.
void WriteCSourceStart(OutputStream& stream, std::string_view headerName);

// `const unsigned char ID_spr[]` holding the binary sprite file, and
// `const unsigned long ID_spr_size`, its length.
void WriteSpriteC(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view identifier,
                  std::span<const uint8_t> pattern, std::span<const uint8_t> mask);

// `ID_frames[]`, pointers to the arrays of the frames written, in order,
// and `ID_frame_count`, their number.
void WriteFrameTableC(OutputStream& stream, std::string_view identifier, std::span<const std::string> frames);

// The header: an include guard made from identifier, and the declarations
// of the arrays and sizes of the sprites (each named by its identifier), and
// of the frame table when there is one.
void WriteCHeader(OutputStream& stream, std::string_view identifier, std::span<const std::string> sprites,
                  bool frameTable);

}  // namespace skarvo
