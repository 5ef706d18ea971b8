#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "output/sprite_asm_writer.h"

namespace skarvo {
namespace {

// A label name that would make the assembler read other bytes than the
// binary file holds is refused; every other name stands as given.
TEST(CheckLabelName, RefusesWhatChangesTheSourceAndKeepsTheRest) {
    for (const std::string name : {"dot", "ship.big", "\xC3\xA4rger", "my sprite", "a$b", "1ab", ""}) {
        EXPECT_NO_THROW(CheckLabelName(name)) << name;
    }
    const struct {
        std::string Name;
        std::string Shown;
    } refused[] = {
        {"logo;v2", "logo;v2\" holds \";\""},
        {"a|b", "a|b\" holds \"|\""},
        {"two\nlines", "two\\nlines\" holds a control character"},
        {"tab\there", "tab\\there\" holds a control character"},
        {"esc\x1B[0m", "esc\\x1B[0m\" holds a control character"},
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

}  // namespace
}  // namespace skarvo
