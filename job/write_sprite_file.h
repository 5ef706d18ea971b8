#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/sprite.h"
#include "job/sprite_names.h"
#include "output/temporary_files.h"

namespace skarvo {

// Writes the finished sprite to the files the names give, as a binary
// sprite file, assembler source or C source; the files appear only once
// they are complete, and never over sourcePath, the image it was made from.
// On two threads, the second writes source text into the file while the
// first formats the rest. The files pass temporaries' gate, when given.
// Returns the files written.
std::vector<std::string> WriteSpriteFile(const SpriteNames& names, const Sprite& sprite,
                                         const ConversionSettings& settings, const std::string& sourcePath,
                                         ConversionThreads threads = ConversionThreads::One,
                                         TemporaryFiles* temporaries = nullptr);

}  // namespace skarvo
