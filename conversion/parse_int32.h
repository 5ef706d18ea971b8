#pragma once

#include <cstdint>
#include <string_view>

namespace skarvo {

// Parses an origin field: blanks, an optional sign, an optional base prefix
// ("$", "0x", "x" hexadecimal; "%" binary; "&" octal) and digits, nothing
// after. The value is cut to its low 32 bits. Throws Error.
int32_t ParseInt32(std::string_view text);

}  // namespace skarvo
