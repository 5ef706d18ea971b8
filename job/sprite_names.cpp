/*
 * Derives names as strings from the input path and the settings: output path, header path and
 * label. NameSprite gathers them, CheckSpriteNames then tests what the chosen format will carry,
 * and FramePathFor and FrameLabel add a frame's number. Paths keep the case of the input, while a
 * label taken from it is lower-cased.
 */
#include "job/sprite_names.h"

#include <filesystem>

#include "job/lower_case_utf8.h"
#include "output/sprite_asm_writer.h"
#include "output/sprite_c_writer.h"

namespace skarvo {
namespace {

std::string Separator(const ConversionSettings& settings) { return settings.UnderscoreSeparator ? "_" : "."; }

std::string Extension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Binary: return "spr";
        case OutputFormat::Asm: return "asm";
        case OutputFormat::C: return "c";
    }
    // Reached only by a value outside the three cases.
    return "spr";
}

}  // namespace

std::string StripExtension(std::string_view path) {
    // Scans from the end down to index 0: a path that is just .png is all extension and gives an
    // empty string.
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '\\' || c == '/') break;
        if (c == '.') return std::string(path.substr(0, i));
    }
    return std::string(path);
}

std::string FileNamePart(std::string_view path) {
    // C:hero.png gives hero.png; a path ending in a separator gives an empty name.
    const std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string OutputPathFor(const std::string& inputPath, const ConversionSettings& settings) {
    const OutputFormat format = FormatOf(settings);
    // Frame 0 stands for the sheet here; assembler and C put all frames in one file and use the
    // plain name.
    if (CutsFrames(settings) && format == OutputFormat::Binary) return FramePathFor(inputPath, settings, 0);
    return StripExtension(inputPath) + Separator(settings) + Extension(format);
}

std::string FramePathFor(const std::string& inputPath, const ConversionSettings& settings, int64_t frame) {
    // art/hero.png, frame 2, gives art/hero_2.spr, or art/hero_2_spr with UnderscoreSeparator.
    return StripExtension(inputPath) + "_" + std::to_string(frame) + Separator(settings) + "spr";
}

SpriteNames NameSprite(const std::string& inputPath, const ConversionSettings& settings) {
    SpriteNames names;
    names.OutputPath = OutputPathFor(inputPath, settings);
    if (FormatOf(settings) == OutputFormat::C) names.HeaderPath = StripExtension(inputPath) + Separator(settings) + "h";
    // A name typed is checked as it stands; one from the file name is mended, as
    // blanks and hyphens are common there and one Name applies to a whole batch.
    names.LabelName = settings.SpriteName.empty() ? AsmLabelName(LowerCaseUtf8(FileNamePart(StripExtension(inputPath))))
                                                  : settings.SpriteName;
    return names;
}

std::string HeaderFileName(const SpriteNames& names) {
    return std::filesystem::path(names.HeaderPath).filename().string();
}

std::string FrameLabel(std::string_view labelName, int64_t frame) {
    return std::string(labelName) + "_" + std::to_string(frame);
}

void CheckSpriteNames(const SpriteNames& names, const ConversionSettings& settings) {
    switch (FormatOf(settings)) {
        // Binary output carries neither label nor header, so nothing is refused for it.
        case OutputFormat::Binary: break;
        case OutputFormat::Asm: CheckLabelName(names.LabelName); break;
        case OutputFormat::C: CheckCHeaderName(HeaderFileName(names)); break;
    }
}

}  // namespace skarvo
