/*
 * Writes a single image's sprite by one Add without a frame number, so names.OutputPath is used as
 * given, followed at once by Commit.
 */
#include "job/write_sprite_file.h"

#include "job/sprite_files.h"

namespace skarvo {

std::vector<std::string> WriteSpriteFile(const SpriteNames& names, const Sprite& sprite,
                                         const ConversionSettings& settings, const std::string& sourcePath,
                                         ConversionThreads threads, TemporaryFiles* temporaries) {
    SpriteFiles files(sourcePath, settings, names, threads, temporaries);
    files.Add(sprite);
    return files.Commit();
}

}  // namespace skarvo
