#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace skarvo {

// Whether an image has been converted since it last changed, as the list
// shows it: by the times of the image and of the sprite file that a Convert
// with the current options would write.
enum class SpriteState { NoSprite, UpToDate, Older };

SpriteState StateOf(std::filesystem::file_time_type image,
                    const std::optional<std::filesystem::file_time_type>& sprite);

// The words of the list's column.
QString SpriteStateText(SpriteState state);

}  // namespace skarvo
