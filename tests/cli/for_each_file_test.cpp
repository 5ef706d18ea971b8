#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/commands.h"
#include "cli/for_each_file.h"
#include "cli/thread_pool.h"

namespace skarvo::cli {
namespace {

// Collects what is written to std::cerr while it lives.
class CapturedErrors {
public:
    CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf(old_); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

TEST(ForEachFile, EachFailureIsOneLineInTheUsersWords) {
    struct Case {
        const char* Name;
        std::function<void()> Fail;
        std::string Line;
    };
    const std::vector<Case> cases = {
        {"out of memory", [] { throw std::bad_alloc(); }, "ship.png: not enough memory\n"},
        {"about the file", [] { throw Error("ship.png", "CRC error in chunk tEXt"); },
         "ship.png: CRC error in chunk tEXt\n"},
        {"about another file", [] { throw Error("ship.spr", "disk full"); }, "ship.png: ship.spr: disk full\n"},
    };
    for (const Case& c : cases) {
        CapturedErrors errors;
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

// Failures and warnings (which do not fail a file) alike.
TEST(ForEachFile, RunsEachFileOnceInGroupOrderAndReportsInFileOrder) {
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) files.push_back("f" + std::to_string(i));
    // The odd files, then the even ones: on one thread every odd file ends
    // before the even ones, out of file order.
    std::vector<std::vector<std::size_t>> groups(2);
    for (std::size_t i = 1; i < files.size(); i += 2) groups[0].push_back(i);
    for (std::size_t i = 0; i < files.size(); i += 2) groups[1].push_back(i);
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i % 3 == 0) expected += files[i] + ": fails\n";
        if (i % 3 == 1) expected += files[i] + ": one\n" + files[i] + ": two\\n\n";
    }

    for (const unsigned threads : {1u, 2u}) {
        const auto runs = std::make_unique<std::atomic<int>[]>(files.size());
        std::vector<std::vector<std::size_t>> seen(groups.size());
        CapturedErrors errors;
        ThreadPool pool(threads);
        const int status = ForEachFile(files, groups, pool, [&](std::size_t i) {
            const std::string& file = files[i];
            ++runs[i];
            seen[i % 2 == 1 ? 0 : 1].push_back(i);  // a group's files run one at a time
            if (i % 3 == 0) throw Error(file, "fails");
            return i % 3 == 1 ? std::vector<std::string>{"one", "two\n"} : std::vector<std::string>{};
        });
        EXPECT_EQ(status, ExitFailure) << threads << " threads";
        EXPECT_EQ(errors.Text(), expected) << threads << " threads";
        EXPECT_EQ(seen, groups) << threads << " threads";
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(runs[i], 1) << files[i];
    }
}

// The file of the only group offers work; the pool's other thread, which
// finds no group left, takes it while the file is still running.
TEST(ForEachFile, AThreadWithNoGroupLeftJoinsAFileStillRunning) {
    SpareThreads spare;
    ThreadPool pool(2);
    if (pool.Threads() < 2) GTEST_SKIP() << "no second thread to be had";
    std::atomic<bool> helped = false;
    const int status = ForEachFile(
        {"large.png"}, {{0}}, pool,
        [&](std::size_t) {
            std::promise<void> taken;
            SpareThreads::Offer offer([&] {
                helped = true;
                taken.set_value();
            });
            spare.Post(offer);
            taken.get_future().wait();
            EXPECT_FALSE(spare.Withdraw(offer));
            spare.AwaitEnd(offer);
            return std::vector<std::string>{};
        },
        &spare);
    EXPECT_EQ(status, ExitSuccess);
    EXPECT_TRUE(helped);
}

}  // namespace
}  // namespace skarvo::cli
