#pragma once

#include <stdexcept>

namespace skarvo {

// A conversion or output failure whose message names the file and the fault.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace skarvo
