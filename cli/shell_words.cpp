/*
 * Turns text into lines of words in one pass over the characters, and quotes a single word so that
 * the pass gives it back. Next picks a handler by the character it meets; the handlers move the
 * shared position at_ and add to the word at words_[count_], which StartWord opens and EndWord
 * closes. Because touching pieces go to the same open word, quoted and plain text join: a'b c'd is
 * the one word ab cd.
 */
#include "cli/shell_words.h"

#include <string>

namespace skarvo::cli {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// What ends a run of plain characters.
bool EndsRun(char c) { return IsBlank(c) || c == '\n' || c == '\\' || c == '\'' || c == '"'; }

}  // namespace

bool ShellLineReader::Next() {
    // The strings of the last line stay in words_ for reuse; only the count is reset, so a span
    // from Words is overwritten from here on.
    count_ = 0;
    inWord_ = false;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (c == '\n') {
            ++line_;
            EndWord();
            if (count_ > 0) return true;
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
            // A run of plain characters at once: most of a list is plain.
            const std::size_t start = at_ - 1;
            while (at_ < text_.size() && !EndsRun(text_[at_])) ++at_;
            Unquoted(text_.substr(start, at_ - start));
        }
    }
    // The last line may end without a newline.
    EndWord();
    return count_ > 0;
}

void ShellLineReader::Unquoted(std::string_view run) {
    StartWord();
    ShellWord& word = words_[count_];
    word.Text += run;
    if (!patterns_) return;
    word.Pattern += run;
    for (const char c : run) {
        if (c == '*' || c == '?' || c == '[') word.Wildcard = true;
    }
}

void ShellLineReader::Quoted(char c) {
    StartWord();
    ShellWord& word = words_[count_];
    word.Text += c;
    if (!patterns_) return;
    // Escaped so that fnmatch takes them literally: a quoted * adds * to Text but \* to Pattern.
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') word.Pattern += '\\';
    word.Pattern += c;
}

void ShellLineReader::Backslash() {
    if (at_ == text_.size()) {
        // A backslash that ends the text stands for itself.
        Quoted('\\');
    } else if (text_[at_] == '\n') {
        SkipNewline();
    } else {
        Quoted(text_[at_++]);
    }
}

void ShellLineReader::SingleQuoted() {
    // Opened before any character is read, so that '' yields an empty word rather than none.
    StartWord();
    // Kept because line_ moves on through a quoted newline, while the error names the line of the
    // opening quote.
    const int opened = line_;
    for (;;) {
        if (at_ == text_.size()) throw ShellSyntaxError(opened, "a single quote is not closed");
        const char c = text_[at_++];
        if (c == '\'') return;
        if (c == '\n') ++line_;
        Quoted(c);
    }
}

void ShellLineReader::DoubleQuoted() {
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
                SkipNewline();
                continue;
            }
            // Before any other character the backslash falls through and stays: \a in double
            // quotes gives both characters.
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

// The word is neither opened nor closed here, so ab, a backslash, a newline and cd read as abcd.
void ShellLineReader::SkipNewline() {
    ++at_;
    ++line_;
}

void ShellLineReader::StartWord() {
    if (inWord_) return;
    if (count_ == 0) number_ = line_;
    inWord_ = true;
    if (count_ == words_.size()) {
        words_.emplace_back();
    } else {
        // Cleared, keeping the memory of an earlier line's word.
        ShellWord& word = words_[count_];
        word.Text.clear();
        word.Pattern.clear();
        word.Wildcard = false;
    }
}

void ShellLineReader::EndWord() {
    if (!inWord_) return;
    inWord_ = false;
    ++count_;
}

std::vector<ShellLine> SplitShellWords(std::string_view text) {
    std::vector<ShellLine> lines;
    ShellLineReader reader(text);
    while (reader.Next()) {
        const std::span<ShellWord> words = reader.Words();
        lines.push_back({reader.Number(), {words.begin(), words.end()}});
    }
    return lines;
}

std::string QuoteShellWord(std::string_view word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=.,:/@%") == std::string_view::npos;
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one
        // and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace skarvo::cli
