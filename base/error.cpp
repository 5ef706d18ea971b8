/*
 * Builds errors whose what() is "path: reason", or the reason alone when the path is empty.
 */
#include "base/error.h"

namespace skarvo {

Error::Error(std::string path, std::string reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

Error Error::WithPath(const std::string& path) const { return path_.empty() ? Error(path, reason_) : *this; }

}  // namespace skarvo
