/*
 * Writes sprites into temporary output files and gives them their names together at the end. Text
 * formats share one source stream, opened in the constructor and extended by each Add; binary
 * output opens, fills and closes a file per Add. Commit comes after the last Add: it finishes the
 * C source and its header, then names the files. Destroyed without it, the object leaves the
 * target names untouched.
 */
#include "job/sprite_files.h"

#include <optional>
#include <utility>

#include "output/sprite_binary_writer.h"
#include "output/sprite_c_writer.h"

namespace skarvo {

// Keeps a reference to settings, which must outlive the object, but its own copies of the path and
// names.
SpriteFiles::SpriteFiles(const std::string& sourcePath, const ConversionSettings& settings, SpriteNames names,
                         TemporaryFiles* temporaries)
    : sourcePath_(sourcePath),
      settings_(settings),
      format_(FormatOf(settings)),
      names_(std::move(names)),
      temporaries_(temporaries) {
    // Binary files are opened in Add, since their paths depend on the frame.
    if (format_ == OutputFormat::Binary) return;
    source_ = std::make_unique<OutputFile>(names_.OutputPath, sourcePath_, temporaries_);
    sourceStream_ = std::make_unique<OutputStream>(*source_);
    if (format_ == OutputFormat::C) WriteCSourceStart(*sourceStream_, HeaderFileName(names_));
}

SpriteFiles::~SpriteFiles() = default;

void SpriteFiles::Add(const Sprite& sprite, std::optional<int64_t> frame) {
    ++count_;
    const uint8_t flags = SpriteFlags(sprite.Layout);
    const std::string label = frame ? FrameLabel(names_.LabelName, *frame) : names_.LabelName;
    switch (format_) {
        case OutputFormat::Binary: {
            std::string path = frame ? FramePathFor(sourcePath_, settings_, *frame) : names_.OutputPath;
            auto file = std::make_unique<OutputFile>(path, sourcePath_, temporaries_);
            OutputStream stream(*file);
            WriteSpriteBinary(stream, sprite.Layout, flags, sprite.Pattern, sprite.Mask);
            // Closed at once, so a sheet of many frames does not hold a descriptor open for each.
            file->Close();
            finished_.push_back(std::move(file));
            finishedPaths_.push_back(std::move(path));
            break;
        }
        case OutputFormat::Asm:
            WriteSpriteAsm(*sourceStream_, sprite.Layout, flags, label, sprite.Pattern, sprite.Mask, asmSource_);
            break;
        case OutputFormat::C:
            // Kept for Commit, whose frame table and header must name the same arrays.
            cSprites_.push_back(CIdentifier(label));
            WriteSpriteC(*sourceStream_, sprite.Layout, flags, cSprites_.back(), sprite.Pattern, sprite.Mask);
            break;
    }
}

std::vector<std::string> SpriteFiles::Commit() {
    const bool sheet = CutsFrames(settings_);
    std::optional<OutputFile> header;
    if (format_ == OutputFormat::C) {
        const std::string identifier = CIdentifier(names_.LabelName);
        // Needs the identifiers of all frames, so it can only follow the last Add, and it must
        // precede the close.
        if (sheet) WriteFrameTableC(*sourceStream_, identifier, cSprites_);
        source_->Close();
        OutputStream headerStream(header.emplace(names_.HeaderPath, sourcePath_, temporaries_));
        WriteCHeader(headerStream, identifier, cSprites_, sheet);
    }
    // Every file is complete before the first rename: an interrupt until
    // here abandons them all, and one during the renames waits for the last.
    const TemporaryFiles::Pass naming(temporaries_);
    std::vector<std::string> written;
    if (header) {
        header->Commit();
        written.push_back(names_.HeaderPath);
    }
    if (source_) {
        source_->Commit();
        written.push_back(names_.OutputPath);
    }
    // finished_ and finishedPaths_ grow together in Add, so the names returned match the files in
    // order.
    for (const auto& file : finished_) file->Commit();
    written.insert(written.end(), finishedPaths_.begin(), finishedPaths_.end());
    return written;
}

}  // namespace skarvo
