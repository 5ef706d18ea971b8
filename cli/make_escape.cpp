/*
 * Rewrites a file name character by character into the form a make rule needs, and throws at the
 * first character it has to refuse. The loop carries one piece of state, the length of the run of
 * backslashes just read, because that run decides how a following blank is written and whether #,
 * : or $ can be accepted. Two helpers tell which characters pass unchanged and how a refused one
 * is named in the error.
 */
#include "cli/make_escape.h"

#include <cstdio>

#include "base/error.h"

namespace skarvo::cli {
namespace {

Error Unwritable(std::string_view name, const std::string& why) {
    return Error(std::string(name), "cannot be named in a depfile: " + why);
}

// The characters that ninja's depfile reader keeps in a name as they are.
bool Plain(char c) {
    // A char may be signed, so the range test needs the unsigned value; bytes from 0x80 up, as in
    // UTF-8 names, pass.
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || byte >= 0x80 ||
           std::string_view("+,/_.~(){}%=@[]!-").find(c) != std::string_view::npos;
}

std::string Shown(char c) {
    if (c == '\n') return "a line break";
    if (c == '\t') return "a tab";
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", byte);
        return std::string("the control character 0x") + code;
    }
    return std::string("'") + c + "'";
}

}  // namespace

std::string MakeEscaped(std::string_view name, MakeNamePlace place) {
    if (name.empty()) throw Unwritable(name, "the name is empty");
    std::string text;
    text.reserve(name.size() + 8);
    std::size_t backslashes = 0;  // just before this character
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '\\') {
            text += c;
            ++backslashes;
            continue;
        }
        if (backslashes > 0 && (c == '#' || c == ':' || c == '$')) {
            throw Unwritable(name, "make and ninja read a \\ before " + Shown(c) + " differently");
        }
        // For one backslash and a blank, the loop has already copied one backslash; two more make
        // three, which is 2 * 1 + 1.
        if (c == ' ') {
            // 2N+1 backslashes and a blank are N backslashes and a blank in the name.
            text.append(backslashes + 1, '\\');
            text += ' ';
        } else if (c == '#') {
            text += "\\#";
        } else if (c == ':') {
            // Before a blank or the end, ninja keeps the backslash of "\:".
            if (i + 1 == name.size()) throw Unwritable(name, "make and ninja read a name that ends in ':' differently");
            text += "\\:";
        } else if (c == '$') {
            text += "$$";
        } else if (c == '%' && place == MakeNamePlace::Target) {
            throw Unwritable(name, "make reads a target with '%' as a pattern");
        } else if (c == '=' && place == MakeNamePlace::Target) {
            throw Unwritable(name, "make reads a target with '=' as a variable");
        } else if (Plain(c)) {
            // A prerequisite's % and = end up here too, since only a target refuses them above.
            text += c;
        } else {
            throw Unwritable(name, "ninja cannot read a name with " + Shown(c));
        }
        // Backslashes skip this by their continue, so the count covers only those directly before
        // the next character.
        backslashes = 0;
    }
    if (backslashes > 0) throw Unwritable(name, "make and ninja read a \\ at the end of a name differently");
    return text;
}

}  // namespace skarvo::cli
