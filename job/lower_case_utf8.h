#pragma once

#include <string>
#include <string_view>

namespace skarvo {

// Lower-cases every letter of a UTF-8 text by the Unicode simple case mapping,
// with no language rules (capital I becomes i). Bytes that are not valid UTF-8
// stay as they are. The result may differ in length from the input.
std::string LowerCaseUtf8(std::string_view text);

}  // namespace skarvo
