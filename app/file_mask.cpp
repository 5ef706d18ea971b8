/*
 * Tests a file name against wildcard patterns, tried in turn until one matches. Name and patterns
 * are first case-folded into UTF-32, so that "?" stands for one whole code point.
 */
#include "app/file_mask.h"

#include <QChar>
#include <QStringList>

#include <cstddef>
#include <string>

namespace skarvo {
namespace {

std::u32string Folded(const QString& text) {
    std::u32string folded;
    for (const char32_t c : text.toUcs4()) {
        folded.push_back(QChar::toCaseFolded(c));
    }
    return folded;
}

// Greedy matching that backtracks only to the last "*": linear in practice and
// never exponential, whatever the pattern.
bool MatchesPattern(const std::u32string& name, const std::u32string& pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::u32string::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (starAt != std::u32string::npos) {
            // The last "*" takes one more character and the rest of the pattern starts over. With
            // "*.png" and "a.b.png", the first dot matches but "b" is not "p", so the star grows
            // until it covers "a.b".
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up; only stars, which also match nothing, may remain.
    while (p < pattern.size() && pattern[p] == U'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool MatchesFileMask(const QString& name, const QString& mask) {
    QString trimmed = mask;
    while (trimmed.endsWith(u';')) {
        trimmed.chop(1);
    }
    const std::u32string foldedName = Folded(name);
    // An empty mask gives no patterns and so matches no name.
    for (const QString& pattern : trimmed.split(u';', Qt::SkipEmptyParts)) {
        if (MatchesPattern(foldedName, Folded(pattern))) {
            return true;
        }
    }
    return false;
}

}  // namespace skarvo
