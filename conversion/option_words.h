#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion_settings.h"
#include "sprite_format/colour_mode.h"

namespace skarvo {

// The words of each option that picks one of a few values, written once for
// every front end. Word is what follows the option on a command line or in a
// build list and what a build state records; Caption is the window's control
// for the value, empty where the window has none. A table's order is the
// order in which help and error messages list the words; a build state does
// not depend on it. Captions are C strings, as Qt translates those.
template <typename Value>
struct OptionWord {
    Value Choice;
    std::string_view Word;
    const char* Caption;
};

inline constexpr OptionWord<ColourMode> ColourModeWords[] = {
    {ColourMode::Mode16, "16", "Mode 16 (8 bit Aurora)"},
    {ColourMode::Mode32, "32", "Mode 32 (16 bit Kelbo)"},
    {ColourMode::Mode64, "64", "Mode 64 (32 bit RGB)"},
};

inline constexpr OptionWord<OutputFormat> OutputFormatWords[] = {
    {OutputFormat::Binary, "binary", "Binary"},
    {OutputFormat::Asm, "asm", "Assembly"},
    {OutputFormat::C, "c", "C source"},
};

inline constexpr OptionWord<DitherKind> DitherKindWords[] = {
    {DitherKind::Diffusion, "diffusion", "Error diffusion"},
    {DitherKind::Ordered, "ordered", "Ordered dither"},
    {DitherKind::None, "none", "Nearest colour"},
};

// A mask kind also has the words with which `info` describes a sprite that
// has it: in a sentence, and as a JSON value.
struct MaskWord : OptionWord<MaskType> {
    std::string_view Described;
    std::string_view Named;
};

inline constexpr MaskWord MaskTypeWords[] = {
    {{MaskType::Bitmask, "bitmask", "Bitmask"}, "bitmask", "bitmask"},
    {{MaskType::Alpha, "alpha", "Alpha"}, "alpha mask", "alpha"},
    {{MaskType::Solid, "solid", "Solid"}, "no mask", "none"},
};

// The entry of a table for a value. Every value has one (the table test
// checks), so the first entry is never taken for a missing one.
template <typename Table, typename Value>
constexpr const auto& EntryFor(const Table& table, Value choice) {
    for (const auto& entry : table) {
        if (entry.Choice == choice) return entry;
    }
    return *std::begin(table);
}

template <typename Table, typename Value>
constexpr std::string_view WordFor(const Table& table, Value choice) {
    return EntryFor(table, choice).Word;
}

// The value a word stands for; nothing for a word not in the table.
template <typename Table>
constexpr auto ChoiceFor(const Table& table, std::string_view word)
    -> std::optional<decltype(std::begin(table)->Choice)> {
    for (const auto& entry : table) {
        if (entry.Word == word) return entry.Choice;
    }
    return std::nullopt;
}

// A table's words in its order, between: "16|32|64" with ("|", "|"),
// "16, 32 or 64" with (", ", " or ").
template <typename Table>
std::string WordList(const Table& table, std::string_view between, std::string_view beforeLast) {
    std::string list;
    const auto last = std::prev(std::end(table));
    for (auto entry = std::begin(table); entry != std::end(table); ++entry) {
        if (entry != std::begin(table)) list += entry == last ? beforeLast : between;
        list += entry->Word;
    }
    return list;
}

}  // namespace skarvo
