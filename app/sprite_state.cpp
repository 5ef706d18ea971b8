#include "app/sprite_state.h"

#include <QCoreApplication>

namespace skarvo {

SpriteState StateOf(std::filesystem::file_time_type image,
                    const std::optional<std::filesystem::file_time_type>& sprite) {
    if (!sprite) return SpriteState::NoSprite;
    // A sprite written within the image's own time step counts as newer:
    // a conversion begins by reading the image, so it cannot be older.
    return *sprite >= image ? SpriteState::UpToDate : SpriteState::Older;
}

QString SpriteStateText(SpriteState state) {
    switch (state) {
        case SpriteState::NoSprite: return QCoreApplication::translate("skarvo::FileList", "no sprite yet");
        case SpriteState::UpToDate: return QCoreApplication::translate("skarvo::FileList", "up to date");
        case SpriteState::Older: return QCoreApplication::translate("skarvo::FileList", "older than the image");
    }
    return {};
}

}  // namespace skarvo
