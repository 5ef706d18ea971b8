#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "output/sprite_asm_writer.h"

namespace skarvo {
namespace {

// A name the assembler reads as one symbol stands as given; a typed name
// that it would not is refused, naming the character.
TEST(CheckLabelName, RefusesWhatTheAssemblerWouldNotReadAsOneSymbol) {
    for (const std::string name : {"dot", "ship.big", "\xC3\xA4rger", "a$b", "1ab", "what?", "\xFF", ""}) {
        EXPECT_NO_THROW(CheckLabelName(name)) << name;
    }
    const struct {
        std::string Name;
        std::string Shown;
    } refused[] = {
        {"logo;v2", "logo;v2\" holds \";\""},
        {"a|b", "a|b\" holds \"|\""},
        {"my sprite", "my sprite\" holds a blank"},
        {"hero-ship", "hero-ship\" holds \"-\""},
        {"x=5", "x=5\" holds \"=\""},
        {"two\nlines", "two\\nlines\" holds a control character"},
        {"tab\there", "tab\\there\" holds a control character"},
        {"esc\x1B[0m", "esc\\x1B[0m\" holds a control character"},
        {"del\x7F", "del\\x7F\" holds a control character"},
    };
    for (const auto& c : refused) {
        try {
            CheckLabelName(c.Name);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const Error& error) {
            EXPECT_NE(error.Reason().find(c.Shown), std::string::npos) << error.Reason();
            EXPECT_NE(error.Reason().find("--name"), std::string::npos) << error.Reason();
        }
    }
}

// A name from a file name is mended: what the assembler cannot take becomes
// "_", one for each byte; every name that assembled before stays as it was.
TEST(AsmLabelName, MakesEveryOtherCharacterAnUnderscore) {
    const struct {
        const char* Text;
        const char* Label;
    } cases[] = {
        {"hero-ship", "hero_ship"},
        {"my ship", "my_ship"},
        {"a+b", "a_b"},
        {"x equ 5", "x_equ_5"},
        {"tab\t\x7F", "tab__"},
        {"ship.big", "ship.big"},
        {"\xC3\xA4rger 2", "\xC3\xA4rger_2"},
        {"1$a?_", "1$a?_"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsmLabelName(c.Text), c.Label) << c.Text;
        EXPECT_NO_THROW(CheckLabelName(AsmLabelName(c.Text))) << c.Text;
    }
}

}  // namespace
}  // namespace skarvo
