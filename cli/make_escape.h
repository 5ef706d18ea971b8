#pragma once

#include <string>
#include <string_view>

namespace skarvo::cli {

// Where a name stands in a make rule.
enum class MakeNamePlace { Target, Prerequisite };

// A file name as a make rule writes it, so that GNU make and ninja (and
// CMake, which reads depfiles as ninja does) both read back exactly the
// name: a blank after backslashes as \ with those backslashes doubled, # as
// \#, : as \:, $ as $$. Names that the two read differently, or that ninja
// cannot read at all, are refused: control characters, the characters that
// end a name for ninja (* ? ; | < > ^ & ` ' "), a backslash before #, : or $
// or at the end, a : at the end, and in a target % and =, which make reads
// as a pattern and a variable. Throws Error naming the file and why.
std::string MakeEscaped(std::string_view name, MakeNamePlace place);

}  // namespace skarvo::cli
