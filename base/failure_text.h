#pragma once

#include <exception>
#include <string>

namespace skarvo {

// One file's failure as a user is told it.
struct Failure {
    std::string Path;    // the file that was being worked on
    std::string Reason;  // what is wrong, in words a user can act on
};

// Turns any failure of the work on the file at path into what a user sees.
// An Error about another file (the sprite being written, say) names that
// file at the start of the reason; running out of memory and the
// libraries' own errors get plain words.
Failure DescribeFailure(const std::string& path, std::exception_ptr failure);

// The same as one line for a terminal: "PATH: reason", control characters escaped.
std::string FailureText(const std::string& path, std::exception_ptr failure);

}  // namespace skarvo
