/*
 * Reads a whole string as a signed integer in base 10, 16, 8 or 2 and reduces it to 32 bits.
 * Blanks, sign and base prefix are consumed in that order, then every remaining character must be
 * a digit.
 */
#include "conversion/parse_int32.h"

#include <limits>
#include <string>

#include "base/error.h"

namespace skarvo {
namespace {

[[noreturn]] void Fail(std::string_view text) { throw Error("not an integer: \"" + std::string(text) + "\""); }

// 99 exceeds every base, so the caller's one range test also rejects characters that are no digit.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace

int32_t ParseInt32(std::string_view text) {
    if (text.size() >= 256) Fail(text);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    unsigned base = 10;
    std::string_view rest = text.substr(i);
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        i += 1;
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        i += 2;
    } else if (rest.starts_with('%')) {
        base = 2;
        i += 1;
    } else if (rest.starts_with('&')) {
        base = 8;
        i += 1;
    }
    // Nothing is left for an empty text, a lone sign or a bare prefix.
    if (i == text.size()) Fail(text);

    // Decimal keeps to the signed 64-bit range; the other bases may use all 64 bits.
    const uint64_t limit = base != 10 ? std::numeric_limits<uint64_t>::max()
                           : negative ? uint64_t{1} << 63
                                      : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned>(DigitValue(text[i]));
        if (digit >= base) Fail(text);
        // Tested before multiplying, which could wrap: with limit 9223372036854775807 and
        // magnitude 922337203685477580, digit 7 passes and 8 fails.
        if (magnitude > (limit - digit) / base) Fail(text);
        magnitude = magnitude * base + digit;
    }
    const uint64_t value = negative ? uint64_t{0} - magnitude : magnitude;
    // Keeps the low 32 bits, so 4294967295 and $FFFFFFFF both give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace skarvo
