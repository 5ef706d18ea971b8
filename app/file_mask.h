#pragma once

#include <QString>

namespace skarvo {

// True when name matches at least one pattern of a ";"-separated mask such as
// "*.png;*.jpg". Each pattern must match the whole name, ignoring letter case;
// "*" matches any run of characters, "?" exactly one, every other character
// itself ("[" included).
bool MatchesFileMask(const QString& name, const QString& mask);

}  // namespace skarvo
