#pragma once

#include <stdexcept>
#include <string>

namespace skarvo {

// Any failure to read or decode an image file. The message names the file
// and the fault: "ship.png: CRC error in chunk tEXt".
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace skarvo
