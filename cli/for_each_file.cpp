/*
 * Keeps one file's failure from ending the run: whatever action throws is caught and printed
 * inside the loop, and a flag that is never cleared decides the exit status.
 */
#include "cli/for_each_file.h"

#include <exception>
#include <iostream>

#include "base/failure_text.h"
#include "cli/commands.h"

namespace skarvo::cli {

int ForEachFile(const std::vector<std::string>& files, const FileAction& action) {
    bool failed = false;
    for (const std::string& file : files) {
        try {
            action(file);
        } catch (...) {
            std::cerr << FailureText(file, std::current_exception()) << "\n";
            failed = true;
        }
    }
    return failed ? ExitFailure : ExitSuccess;
}

}  // namespace skarvo::cli
