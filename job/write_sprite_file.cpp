#include "job/write_sprite_file.h"

#include "output/output_file.h"
#include "output/sprite_writer.h"

namespace skarvo {

void WriteSpriteFile(const std::string& outputPath, const Sprite& sprite, const std::string& labelName,
                     bool binaryOutput, const std::string& sourcePath) {
    OutputFile file(outputPath, sourcePath);
    OutputStream stream(file);
    WriteSprite(stream, sprite, labelName, binaryOutput);
    file.Commit();
}

}  // namespace skarvo
