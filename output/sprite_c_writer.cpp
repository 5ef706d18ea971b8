/*
 * Turns sprites into C source and a matching header. The byte layout is not repeated here:
 * WriteSpriteBinary writes into a second stream whose sink, CArrayValues, formats the bytes as hex
 * values into the text stream. WriteCSourceStart must come before WriteSpriteC in a source,
 * because it defines the alignment macro used there. The writers paste names in unchecked, so
 * these need to have passed CIdentifier or CheckCHeaderName first.
 */
#include "output/sprite_c_writer.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/error.h"
#include "base/text_format.h"
#include "output/sprite_binary_writer.h"

namespace skarvo {
namespace {

constexpr int ValuesPerLine = 16;

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Formats the bytes it is given as the values of a C array, sixteen to a
// line, so that the binary writer, the one place of that format, fills it.
class CArrayValues final : public ByteSink {
public:
    explicit CArrayValues(OutputStream& text) : text_(text) {}

    // Blocks may end anywhere in a line, so column_ carries over between calls. If the 24 header
    // bytes arrive alone, they fill one line and leave column_ at 8; the next block goes on with
    // the ninth value of the second line.
    void WriteAll(const uint8_t* data, std::size_t size) override {
        static constexpr char Digits[] = "0123456789abcdef";
        // An upper bound of 4 + 16 * 6 + 1 = 101 bytes. A full line takes 100, as its first value
        // has no blank of its own besides the indent.
        constexpr std::size_t maxLineBytes = 4 + ValuesPerLine * 6 + 1;
        for (std::size_t i = 0; i < size;) {
            char* const start = reinterpret_cast<char*>(text_.Room(maxLineBytes));
            char* to = start;
            for (; i < size && column_ < ValuesPerLine; ++i, ++column_) {
                if (column_ == 0) {
                    to = std::fill_n(to, 4, ' ');
                } else {
                    *to++ = ' ';
                }
                *to++ = '0';
                *to++ = 'x';
                *to++ = Digits[data[i] >> 4];
                *to++ = Digits[data[i] & 0x0F];
                *to++ = ',';
            }
            if (column_ == ValuesPerLine) {
                *to++ = '\n';
                column_ = 0;
            }
            text_.Advance(static_cast<std::size_t>(to - start));
        }
        count_ += size;
    }
    // Ends a line left short.
    void Finish() {
        if (column_ > 0) text_.Put('\n');
        column_ = 0;
    }
    uint64_t Count() const { return count_; }

private:
    OutputStream& text_;
    int column_ = 0;
    uint64_t count_ = 0;
};

}  // namespace

// Each refused ASCII character becomes one "_", and so does a whole UTF-8 character, whose
// continuation bytes are skipped. "2é-a" gives "_2__a": a "_" before the leading digit, then one
// each for "é" and "-". Different names can give the same identifier, and an empty name stays
// empty.
std::string CIdentifier(std::string_view labelName) {
    std::string identifier;
    if (!labelName.empty() && labelName.front() >= '0' && labelName.front() <= '9') identifier += '_';
    bool inCharacter = false;  // within the continuation bytes of a UTF-8 character
    for (const char c : labelName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = (byte & 0xC0) == 0x80;
        if (continuation && inCharacter) continue;
        inCharacter = byte >= 0xC0;
        identifier += IsIdentifierChar(c) ? c : '_';
    }
    return identifier;
}

void CheckCHeaderName(std::string_view headerName) {
    for (const char c : headerName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7F;
        // The name is written between double quotes as it stands, so a quote would end it early.
        // Bytes from 0x80 up pass.
        if (!control && c != '"' && c != '\\') continue;
        const std::string what = control ? "a control character" : std::string("'") + c + "'";
        throw Error("the header name \"" + Printable(headerName) + "\" holds " + what +
                    ", which an #include line cannot name; rename the image");
    }
    // ISO C reads "??" and one of these as another character, before anything else.
    for (std::size_t at = headerName.find("??"); at != std::string_view::npos; at = headerName.find("??", at + 1)) {
        if (at + 2 < headerName.size() &&
            std::string_view("=/'()!<>-").find(headerName[at + 2]) != std::string_view::npos) {
            throw Error("the header name \"" + Printable(headerName) + "\" holds the trigraph \"" +
                        std::string(headerName.substr(at, 3)) +
                        "\", which a C compiler in ISO mode reads as another character; rename the image");
        }
    }
}

// The #ifndef lets a build supply its own macro and keeps a repeated start from defining it twice.
// A compiler matching neither branch gets an empty macro.
void WriteCSourceStart(OutputStream& stream, std::string_view headerName) {
    WriteText(stream, "#include \"");
    WriteText(stream, headerName);
    WriteText(stream,
              "\"\n"
              "\n"
              "/* A sprite's header holds 16- and 32-bit numbers, which the 68000 reads\n"
              "   only at even addresses. */\n"
              "#ifndef SKARVO_SPRITE_ALIGNED\n"
              "#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n"
              "#define SKARVO_SPRITE_ALIGNED _Alignas(4)\n"
              "#elif defined(__GNUC__)\n"
              "#define SKARVO_SPRITE_ALIGNED __attribute__((aligned(4)))\n"
              "#else\n"
              "#define SKARVO_SPRITE_ALIGNED\n"
              "#endif\n"
              "#endif\n");
}

void WriteSpriteC(OutputStream& stream, const SpriteLayout& layout, uint8_t flags, std::string_view identifier,
                  std::span<const uint8_t> pattern, std::span<const uint8_t> mask) {
    const std::string name(identifier);
    WriteText(stream, "\nSKARVO_SPRITE_ALIGNED const unsigned char " + name + "_spr[] = {\n");
    CArrayValues values(stream);
    {
        // Has its own buffer, apart from the text stream's. WriteSpriteBinary flushes it, so all
        // values have reached the text before Finish ends the line and Count gives the array's
        // size.
        OutputStream binary(values);
        WriteSpriteBinary(binary, layout, flags, pattern, mask);
    }
    values.Finish();
    WriteText(stream, "};\nconst unsigned long " + name + "_spr_size = " + std::to_string(values.Count()) + ";\n");
    stream.Flush();
}

// The table keeps the order of frames. Each entry is an identifier without its "_spr" ending,
// whose array must already be declared at this point of the source.
void WriteFrameTableC(OutputStream& stream, std::string_view identifier, std::span<const std::string> frames) {
    const std::string name(identifier);
    WriteText(stream, "\nconst unsigned char* const " + name + "_frames[] = {\n");
    for (const std::string& frame : frames) WriteText(stream, "    " + frame + "_spr,\n");
    WriteText(stream, "};\nconst unsigned long " + name + "_frame_count = " + std::to_string(frames.size()) + ";\n");
    stream.Flush();
}

// Declares the names that WriteSpriteC and WriteFrameTableC define, so identifiers and frameTable
// must match those calls, or a declared name has no definition to link to.
void WriteCHeader(OutputStream& stream, std::string_view identifier, std::span<const std::string> sprites,
                  bool frameTable) {
    const std::string guard = "SKARVO_SPRITE_" + std::string(identifier) + "_H";
    WriteText(stream, "#ifndef " + guard + "\n#define " + guard + "\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n");
    for (const std::string& sprite : sprites) {
        WriteText(stream, "extern const unsigned char " + sprite + "_spr[];\n");
        WriteText(stream, "extern const unsigned long " + sprite + "_spr_size;\n");
    }
    if (frameTable) {
        const std::string name(identifier);
        WriteText(stream, "extern const unsigned char* const " + name + "_frames[];\n");
        WriteText(stream, "extern const unsigned long " + name + "_frame_count;\n");
    }
    WriteText(stream, "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n");
    stream.Flush();
}

}  // namespace skarvo
