#include "cli/shell_words.h"

#include <string>

namespace skarvo::cli {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Builds the words of the text one character at a time.
class Splitter {
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    std::vector<ShellLine> Split() {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\n') {
                EndLine();
            } else if (IsBlank(c)) {
                EndWord();
            } else if (c == '#' && !inWord_) {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (c == '\\') {
                Backslash();
            } else if (c == '\'') {
                SingleQuoted();
            } else if (c == '"') {
                DoubleQuoted();
            } else {
                Unquoted(c);
            }
        }
        EndLine();
        return std::move(lines_);
    }

private:
    void Unquoted(char c) {
        StartWord();
        word_.Text += c;
        word_.Pattern += c;
        if (c == '*' || c == '?' || c == '[') word_.Wildcard = true;
    }

    void Quoted(char c) {
        StartWord();
        word_.Text += c;
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') word_.Pattern += '\\';
        word_.Pattern += c;
    }

    void Backslash() {
        if (at_ == text_.size()) {
            Quoted('\\');
        } else if (text_[at_] == '\n') {
            NextLine();
        } else {
            Quoted(text_[at_++]);
        }
    }

    void SingleQuoted() {
        StartWord();
        const int opened = line_;
        for (;;) {
            if (at_ == text_.size()) throw ShellSyntaxError(opened, "a single quote is not closed");
            const char c = text_[at_++];
            if (c == '\'') return;
            if (c == '\n') ++line_;
            Quoted(c);
        }
    }

    void DoubleQuoted() {
        StartWord();
        const int opened = line_;
        for (;;) {
            if (at_ == text_.size()) throw ShellSyntaxError(opened, "a double quote is not closed");
            const char c = text_[at_++];
            if (c == '"') return;
            if (c == '\\' && at_ < text_.size()) {
                // Inside double quotes a backslash escapes only these.
                const char next = text_[at_];
                if (next == '\n') {
                    NextLine();
                    continue;
                }
                if (next == '$' || next == '`' || next == '"' || next == '\\') {
                    ++at_;
                    Quoted(next);
                    continue;
                }
            }
            if (c == '\n') ++line_;
            Quoted(c);
        }
    }

    void NextLine() {
        ++at_;
        ++line_;
    }

    void StartWord() {
        if (!inWord_ && current_.Words.empty()) lineStart_ = line_;
        inWord_ = true;
    }

    void EndWord() {
        if (!inWord_) return;
        current_.Words.push_back(std::move(word_));
        word_ = {};
        inWord_ = false;
    }

    void EndLine() {
        EndWord();
        if (!current_.Words.empty()) {
            current_.Number = lineStart_;
            lines_.push_back(std::move(current_));
            current_ = {};
        }
        ++line_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;       // the line the splitter is on
    int lineStart_ = 1;  // the line the current line's first word began on
    bool inWord_ = false;
    ShellWord word_;
    ShellLine current_;
    std::vector<ShellLine> lines_;
};

}  // namespace

std::vector<ShellLine> SplitShellWords(std::string_view text) { return Splitter(text).Split(); }

std::string QuoteShellWord(std::string_view word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=.,:/@%") == std::string_view::npos;
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace skarvo::cli
