/*
 * Runs ForEachFile with callbacks that throw or do nothing, and compares its exit status and the
 * exact text sent to std::cerr, which a scoped object diverts into a string.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"

namespace skarvo::cli {
namespace {

// Collects what is written to std::cerr while it lives.
class CapturedErrors {
public:
    CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    // std::cerr outlives this object, so it must get its own buffer back before text_ is
    // destroyed.
    ~CapturedErrors() { std::cerr.rdbuf(old_); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    std::string Text() const { return text_.str(); }

private:
    // Declared before old_, whose initialiser already hands this stream's buffer to std::cerr.
    std::ostringstream text_;
    std::streambuf* old_;
};

TEST(ForEachFile, EachFailureIsOneLineInTheUsersWords) {
    struct Case {
        const char* Name;
        std::function<void()> Fail;
        std::string Line;
    };
    // An error naming the file in hand gives its name once; one naming ship.spr keeps that name
    // after the "ship.png: " prefix.
    const std::vector<Case> cases = {
        {"out of memory", [] { throw std::bad_alloc(); }, "ship.png: not enough memory\n"},
        {"about the file", [] { throw Error("ship.png", "CRC error in chunk tEXt"); },
         "ship.png: CRC error in chunk tEXt\n"},
        {"about another file", [] { throw Error("ship.spr", "disk full"); }, "ship.png: ship.spr: disk full\n"},
    };
    for (const Case& c : cases) {
        CapturedErrors errors;
        // ok.png succeeds first, so the single expected line also shows that a success prints
        // nothing.
        const int status = ForEachFile({"ok.png", "ship.png"}, [&](const std::string& file) {
            if (file == "ship.png") c.Fail();
        });
        EXPECT_EQ(status, ExitFailure) << c.Name;
        EXPECT_EQ(errors.Text(), c.Line) << c.Name;
    }
}

TEST(ForEachFile, NoFailureNoLine) {
    CapturedErrors errors;
    EXPECT_EQ(ForEachFile({"a", "b"}, [](const std::string&) {}), ExitSuccess);
    EXPECT_EQ(errors.Text(), "");
}

}  // namespace
}  // namespace skarvo::cli
