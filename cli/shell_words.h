#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skarvo::cli {

// One word as a POSIX shell reads it: its text once the quotes and
// backslashes are taken away, and the same as an fnmatch pattern in which
// only the unquoted *, ? and [ are special.
struct ShellWord {
    std::string Text;
    std::string Pattern;
    bool Wildcard = false;  // an unquoted *, ? or [
};

// The words of one line; a quoted newline or a backslash before the newline
// continues the line, which keeps the number of the line it began on.
struct ShellLine {
    int Number = 0;
    std::vector<ShellWord> Words;
};

// A quote left open at the end of the text.
class ShellSyntaxError : public std::runtime_error {
public:
    ShellSyntaxError(int line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// Splits text into lines of words as a POSIX shell splits a script for
// single and double quotes, backslashes and comments (# at the start of a
// word), and nothing else: no variables, commands or globbing. A carriage
// return before a newline is a blank. Lines without words are left out.
// Throws ShellSyntaxError.
std::vector<ShellLine> SplitShellWords(std::string_view text);

// The word as the splitter reads it back: as it is when that is plain,
// otherwise in single quotes.
std::string QuoteShellWord(std::string_view word);

}  // namespace skarvo::cli
