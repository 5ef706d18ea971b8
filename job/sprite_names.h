#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion_settings.h"

namespace skarvo {

// The path without the extension of its last component: a.b.png gives a.b; a dot
// in a folder name is never reached; a path without one comes back unchanged.
std::string StripExtension(std::string_view path);

// The text after the last "\", "/" or ":"; the whole text when none occurs.
std::string FileNamePart(std::string_view path);

// The file a conversion of inputPath writes: the input path without its
// extension, then "_" or ".", then "spr", "asm" or "c" (C source comes with
// a header beside it). The frames of a sheet in binary files each have a
// file of their own; this is the first one's.
std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings);

// The binary sprite file of one frame of a sheet: the input path without
// its extension, "_" and the frame's number, then "_" or "." and "spr".
std::string FramePathFor(const std::string& inputPath, const ConversionSettings& settings, int64_t frame);

// The output paths, and the label name of the assembler and C output:
// SpriteName as typed, or else the input file's name without its
// extension, lower-cased, with every character the assembler does not take
// in a label made "_".
struct SpriteNames {
    std::string OutputPath;
    std::string HeaderPath;  // of C source only
    std::string LabelName;
};
SpriteNames NameSprite(const std::string& inputPath, const ConversionSettings& settings);

// The header's name as the C source's #include line gives it: it lies in
// the same folder.
std::string HeaderFileName(const SpriteNames& names);

// The label name of one frame of a sheet: the label name, "_" and the
// frame's number.
std::string FrameLabel(std::string_view labelName, int64_t frame);

// Refuses, before anything is decoded, names that the output cannot carry:
// a label the assembler would misread, a header that C cannot include.
// Throws Error saying why.
void CheckSpriteNames(const SpriteNames& names, const ConversionSettings& settings);

}  // namespace skarvo
