/*
 * Cuts path strings by scanning from the end, without touching the file system.
 */
#include "job/path_names.h"

namespace skarvo {

std::string StripExtension(std::string_view path) {
    // The test precedes the decrement, so index 0 is looked at and an empty path ends at once.
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '\\' || c == '/') break;
        if (c == '.') return std::string(path.substr(0, i));
    }
    return std::string(path);
}

std::string FileNamePart(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace skarvo
