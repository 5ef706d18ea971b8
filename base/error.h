#pragma once

#include <stdexcept>
#include <string>

namespace skarvo {

// Every failure that a user can act on: the file it is about and what is
// wrong with it, in words the user can act on. Code that does not know the
// file leaves the path empty; the caller that does adds it (WithPath).
class Error : public std::runtime_error {
public:
    explicit Error(std::string reason) : Error(std::string(), std::move(reason)) {}
    Error(std::string path, std::string reason);

    const std::string& Path() const noexcept { return path_; }
    const std::string& Reason() const noexcept { return reason_; }

    // The same fault, about path unless it names a file already.
    Error WithPath(const std::string& path) const;

private:
    std::string path_;
    std::string reason_;
};

}  // namespace skarvo
