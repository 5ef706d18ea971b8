#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/sprite.h"
#include "job/sprite_names.h"
#include "output/output_file.h"
#include "output/sprite_asm_writer.h"

namespace skarvo {

// The files of one conversion: one sprite, or the frames of a sheet, as
// binary sprite files (one per sprite), assembler source (one file for
// all) or C source (a .c file for all and its header). Each file is written
// in full under a temporary name; Commit names them only once every one is
// complete, so a conversion that fails before leaves the old files exactly
// as they were and no new one. With temporaries, the files pass its gate,
// and Commit renames them all within one pass, so that an interrupted
// process leaves either all old files or all new ones. Never writes over
// sourcePath.
class SpriteFiles {
public:
    SpriteFiles(const std::string& sourcePath, const ConversionSettings& settings, SpriteNames names,
                TemporaryFiles* temporaries = nullptr);
    SpriteFiles(const SpriteFiles&) = delete;
    SpriteFiles& operator=(const SpriteFiles&) = delete;
    ~SpriteFiles();

    // Writes the sprite of the whole image, or frame number `frame` of a sheet.
    void Add(const Sprite& sprite, std::optional<int64_t> frame = std::nullopt);
    // The number of sprites added.
    int64_t Count() const { return count_; }
    // Completes the files and gives each its name: the header before the C
    // source that includes it. Returns their names.
    std::vector<std::string> Commit();

private:
    const std::string sourcePath_;
    const ConversionSettings& settings_;
    const OutputFormat format_;
    const SpriteNames names_;
    TemporaryFiles* const temporaries_;
    int64_t count_ = 0;
    // Binary sprite files, complete and closed, waiting for their names.
    std::vector<std::unique_ptr<OutputFile>> finished_;
    std::vector<std::string> finishedPaths_;
    // The source file that every sprite goes into.
    std::unique_ptr<OutputFile> source_;
    std::unique_ptr<OutputStream> sourceStream_;
    AsmSourceFile asmSource_;
    std::vector<std::string> cSprites_;  // the identifiers of the arrays written
};

}  // namespace skarvo
