#pragma once

#include <string>
#include <string_view>

namespace skarvo {

// The path without the extension of its last component: a.b.png gives a.b; a dot
// in a folder name is never reached; a path without one comes back unchanged.
std::string StripExtension(std::string_view path);

// The text after the last "\", "/" or ":"; the whole text when none occurs.
std::string FileNamePart(std::string_view path);

}  // namespace skarvo
