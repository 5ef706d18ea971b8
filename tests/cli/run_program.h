#pragma once

#include <string>
#include <vector>

namespace skarvo::test {

struct ProgramResult {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs skarvo-sprite with the arguments, in the given folder, and collects its exit status and output.
ProgramResult RunSkarvoSprite(const std::vector<std::string>& args, const std::string& folder = ".");

}  // namespace skarvo::test
