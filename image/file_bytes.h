#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skarvo {

// The whole content of a file. Throws ImageError "PATH: reason" with the
// system's reason when the file cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace skarvo
