#pragma once

#include <span>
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
// One line at a time, its words kept for the next line to reuse, so that a
// long text costs no memory beyond its longest line.
class ShellLineReader {
public:
    // Without patterns, each word's Pattern stays empty and Wildcard false.
    explicit ShellLineReader(std::string_view text, bool patterns = true) : text_(text), patterns_(patterns) {}

    // Reads the next line with words; false at the end of the text. Throws
    // ShellSyntaxError.
    bool Next();
    int Number() const { return number_; }
    // The line's words, until the next call to Next.
    std::span<ShellWord> Words() { return {words_.data(), count_}; }

private:
    void Unquoted(std::string_view run);
    void Quoted(char c);
    void Backslash();
    void SingleQuoted();
    void DoubleQuoted();
    void SkipNewline();
    void StartWord();
    void EndWord();

    std::string_view text_;
    bool patterns_;
    std::size_t at_ = 0;
    int line_ = 1;    // the line the reader is at
    int number_ = 0;  // the line the current line's first word began on
    bool inWord_ = false;
    std::vector<ShellWord> words_;  // the first count_ are the line's
    std::size_t count_ = 0;
};

// All lines at once. Throws ShellSyntaxError.
std::vector<ShellLine> SplitShellWords(std::string_view text);

// The word as the splitter reads it back: as it is when that is plain,
// otherwise in single quotes.
std::string QuoteShellWord(std::string_view word);

}  // namespace skarvo::cli
