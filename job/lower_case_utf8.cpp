/*
 * Lower-cases text by decoding one code point at a time, mapping it through a shared locale object
 * and encoding it again. A byte that does not start a well-formed sequence is copied alone, and
 * decoding resumes at the byte after it. If the locale cannot be opened, only A to Z change.
 */
#include "job/lower_case_utf8.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace skarvo {
namespace {

// glibc's C.UTF-8 carries the Unicode simple mappings without any language's
// rules; it is used as an object so that the process locale never matters.
class Utf8CaseData {
public:
    Utf8CaseData() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
    ~Utf8CaseData() {
        if (locale_ != nullptr) freelocale(locale_);
    }
    Utf8CaseData(const Utf8CaseData&) = delete;
    Utf8CaseData& operator=(const Utf8CaseData&) = delete;

    char32_t Lower(char32_t c) const {
        // ASCII needs no locale: 'A' is 0x41, and 0x41 + 32 = 0x61 is 'a'.
        if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
        if (locale_ == nullptr) return c;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale_));
    }

private:
    locale_t locale_;
};

// Built once, on the first call, even when threads race to it; later calls share it.
const Utf8CaseData& CaseData() {
    static const Utf8CaseData Data;
    return Data;
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0 when malformed.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    std::size_t length = 0;
    char32_t c = 0;
    // The smallest value that needs this length: C0 80 would decode to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC, six bits joining at a time.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Surrogates have no UTF-8 form, and Unicode ends at 0x10FFFF.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return length;
}

// Expects a value up to 0x10FFFF. U+00E9 takes the second branch: 0xC0 | 3 gives C3, 0x80 | 0x29
// gives A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string LowerCaseUtf8(std::string_view text) {
    const Utf8CaseData& caseData = CaseData();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, caseData.Lower(c));
        // Advances by the length read, not written: the Kelvin sign, three bytes, becomes a
        // one-byte k.
        i += length;
    }
    return out;
}

}  // namespace skarvo
