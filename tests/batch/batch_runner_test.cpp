// The batch's scheduling, with stand-in conversions that the tests hold and
// let go: no test waits for time to pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/failure_text.h"
#include "batch/batch_runner.h"
#include "tests/support/temp_dir.h"

namespace skarvo {
namespace {

using Outcome = FileResult::Outcome;

// A guard against a hang, never reached when the batch works.
constexpr auto Stuck = std::chrono::minutes(1);

// Stand-in conversions: each records what it was given and, while held,
// waits until the test lets it go. A file named *bad.png fails.
class Conversions {
public:
    FileConversion Function() {
        return [this](const std::string& image, const SpriteNames&, const ConversionSettings&, const BatchShare& share,
                      const Limits& limits) {
            std::unique_lock lock(mutex_);
            Started.push_back(image);
            Threads.push_back(share.Threads);
            Budgets.insert(share.Memory);
            MemoryAvailable.insert(limits.MemoryAvailable.value_or(0));
            Events.push_back("begin " + image);
            changed_.notify_all();
            changed_.wait_for(lock, Stuck, [&] { return !held_; });
            lock.unlock();
            if (during_) during_(image, share);
            lock.lock();
            Events.push_back("end " + image);
            changed_.notify_all();
            if (image.ends_with("bad.png")) throw Error(image, "made to fail");
            return ConvertedFiles{{image + ".spr"}, {}};
        };
    }

    void Hold() { held_ = true; }
    void Release() {
        const std::scoped_lock lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Runs in each conversion once it is let go.
    void During(std::function<void(const std::string&, const BatchShare&)> work) { during_ = std::move(work); }

    // Waits until the event has happened.
    void AwaitEvent(const std::string& event) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, Stuck, [&] { return std::ranges::find(Events, event) != Events.end(); });
    }
    std::vector<std::string> AwaitStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, Stuck, [&] { return Started.size() >= count; });
        return Started;
    }

    // Guarded by the mutex while conversions run.
    std::vector<std::string> Started;
    std::vector<ConversionThreads> Threads;
    std::set<const MemoryBudget*> Budgets;
    std::set<uint64_t> MemoryAvailable;
    std::vector<std::string> Events;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::function<void(const std::string&, const BatchShare&)> during_;
};

// The files' ends as the report gets them, with the thread each came from.
class Collected : public BatchReport {
public:
    struct Ended {
        std::size_t File;
        Outcome Result;
        std::string Reason;  // of a failure
        std::thread::id Thread;
        std::vector<std::string> Written;
    };

    void FileEnded(std::size_t file, const FileResult& result) override {
        const std::scoped_lock lock(mutex_);
        Files.push_back({file, result.Ended,
                         result.Failure ? DescribeFailure("", result.Failure).Reason : std::string(),
                         std::this_thread::get_id(), result.Files.Written});
        changed_.notify_all();
    }

    void AwaitAll(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, Stuck, [&] { return Files.size() >= count; });
    }

    std::vector<std::size_t> Order() const {
        std::vector<std::size_t> order;
        for (const Ended& ended : Files) order.push_back(ended.File);
        return order;
    }
    std::set<std::thread::id> ThreadsReporting() const {
        std::set<std::thread::id> threads;
        for (const Ended& ended : Files) threads.insert(ended.Thread);
        return threads;
    }

    std::vector<Ended> Files;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

std::vector<std::size_t> Indexes(std::size_t count) {
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) indexes[i] = i;
    return indexes;
}

// One set of settings for every file.
SettingsOf Same(const ConversionSettings& settings) {
    return [&settings](std::size_t) -> const ConversionSettings& { return settings; };
}

const ConversionSettings Binary{};

// A file that ends early is still reported after the ones before it, and
// every report comes from the thread that called Run.
TEST(BatchRunner, ReportsEveryFileInTheirOrderOnTheCallingThread) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back("/nowhere/f" + std::to_string(i) + (i % 4 == 3 ? "bad.png" : ".png"));
    for (const unsigned jobs : {1u, 2u, 4u}) {
        Conversions conversions;
        // The first file ends only once the second has: out of their order.
        if (jobs > 1) {
            conversions.During([&](const std::string& image, const BatchShare&) {
                if (image == files[0]) conversions.AwaitEvent("end " + files[1]);
            });
        }
        Collected report;
        BatchRunner(files, Same(Binary), {.Jobs = jobs, .Convert = conversions.Function()}).Run(report);

        EXPECT_EQ(report.Order(), Indexes(files.size())) << jobs << " jobs";
        EXPECT_EQ(report.ThreadsReporting(), std::set{std::this_thread::get_id()}) << jobs << " jobs";
        EXPECT_EQ(std::multiset<std::string>(conversions.Started.begin(), conversions.Started.end()),
                  std::multiset<std::string>(files.begin(), files.end()))
            << jobs << " jobs";
        for (const Collected::Ended& ended : report.Files) {
            const bool bad = files[ended.File].ends_with("bad.png");
            EXPECT_EQ(ended.Result, bad ? Outcome::Failed : Outcome::Converted) << files[ended.File];
            EXPECT_EQ(ended.Reason, bad ? files[ended.File] + ": made to fail" : "") << files[ended.File];
            if (!bad) {
                EXPECT_EQ(ended.Written, std::vector{files[ended.File] + ".spr"});
            }
        }
    }
}

// a.png, ./a.bmp and x/../a.jpg all write a.spr: they run one after another
// in their order, so that the last one wins, even while other files run
// beside them.
TEST(BatchRunner, FilesWritingOneOutputRunOneAfterAnotherInTheirOrder) {
    const std::vector<std::string> files = {"/nowhere/a.png", "/nowhere/b.png", "/nowhere/./a.bmp",
                                            "/nowhere/x/../a.jpg", "/nowhere/c.png"};
    Conversions conversions;
    // a.png ends only once the last file has started beside it: a.bmp, were
    // it not held back, would have started by then.
    conversions.During([&](const std::string& image, const BatchShare&) {
        if (image == files[0]) conversions.AwaitEvent("begin " + files[4]);
    });
    Collected report;
    BatchRunner(files, Same(Binary), {.Jobs = 4, .Convert = conversions.Function()}).Run(report);

    std::vector<std::string> ofA;
    for (const std::string& event : conversions.Events) {
        if (event.find("a.") != std::string::npos) ofA.push_back(event);
    }
    EXPECT_EQ(ofA, (std::vector<std::string>{"begin /nowhere/a.png", "end /nowhere/a.png", "begin /nowhere/./a.bmp",
                                             "end /nowhere/./a.bmp", "begin /nowhere/x/../a.jpg",
                                             "end /nowhere/x/../a.jpg"}));
    EXPECT_EQ(report.Order(), Indexes(files.size()));
}

// The groups with the most bytes start first (a.png and a.bmp make one
// group of 600); with one job, the groups run in the order of their first
// file.
TEST(BatchRunner, TheLargestGroupsStartFirst) {
    const test::TempDir folder;
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"a.png", 300}, {"b.png", 400}, {"a.bmp", 300}, {"c.png", 500}, {"d.png", 100}};
    std::vector<std::string> files;
    for (const auto& [name, size] : sizes) {
        files.push_back(folder.File(name));
        test::WriteFileBytes(files.back(), std::vector<uint8_t>(size, 'x'));
    }
    {
        Conversions conversions;
        conversions.Hold();
        Collected report;
        BatchRunner runner(files, Same(Binary), {.Jobs = 2, .Convert = conversions.Function()});
        runner.Start(report);
        // Both threads hold a file: no third starts before the release.
        const std::vector<std::string> first = conversions.AwaitStarted(2);
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set{files[0], files[3]}));
        conversions.Release();
        report.AwaitAll(files.size());
        EXPECT_EQ(report.Order(), Indexes(files.size()));
    }
    Conversions conversions;
    Collected report;
    BatchRunner(files, Same(Binary), {.Jobs = 1, .Convert = conversions.Function()}).Run(report);
    EXPECT_EQ(conversions.Started, (std::vector{files[0], files[2], files[1], files[3], files[4]}));
    EXPECT_EQ(report.Order(), Indexes(files.size()));
}

// C arrays are named after the label: two files of one batch that would
// share them cannot be used in one program, so the later fails without being
// converted. Files of one group replace each other, and binary files have no
// C names: no clash.
TEST(BatchRunner, FilesWhoseCNamesClashFailTheLaterOne) {
    ConversionSettings c;
    c.CSource = true;
    const std::vector<std::string> files = {"one/ship.png", "two/ship.png", "one/ship.bmp", "three/ship.png",
                                            "four/boat.png"};
    const std::vector<const ConversionSettings*> settings = {&c, &c, &c, &Binary, &c};
    Conversions conversions;
    Collected report;
    BatchRunner(files, [&](std::size_t file) -> const ConversionSettings& { return *settings[file]; },
                {.Jobs = 2, .Convert = conversions.Function()})
        .Run(report);

    ASSERT_EQ(report.Files.size(), files.size());
    for (const Collected::Ended& ended : report.Files) {
        EXPECT_EQ(ended.Result, ended.File == 1 ? Outcome::Failed : Outcome::Converted) << files[ended.File];
    }
    EXPECT_EQ(report.Files[1].Reason,
              "its C names (made from \"ship\": the arrays and the include guard) would be those of one/ship.png, "
              "converted in the same call, so the two could not be used in one program; convert it on its own with "
              "--name to give it another name");
    EXPECT_EQ(std::ranges::count(conversions.Started, files[1]), 0);
}

// The files in progress finish as they would have; every other file ends
// as cancelled, unconverted; the reports come from the runner's own thread.
TEST(BatchRunner, StopFinishesTheFilesInProgressAndCancelsTheRest) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back("/nowhere/f" + std::to_string(i) + ".png");
    Conversions conversions;
    conversions.Hold();
    Collected report;
    BatchRunner runner(files, Same(Binary), {.Jobs = 2, .Convert = conversions.Function()});
    runner.Start(report);
    const std::vector<std::string> started = conversions.AwaitStarted(2);
    runner.Stop();
    conversions.Release();
    report.AwaitAll(files.size());

    EXPECT_EQ(report.Order(), Indexes(files.size()));
    for (const Collected::Ended& ended : report.Files) {
        const bool wasStarted = std::ranges::find(started, files[ended.File]) != started.end();
        EXPECT_EQ(ended.Result, wasStarted ? Outcome::Converted : Outcome::Cancelled) << files[ended.File];
    }
    EXPECT_EQ(conversions.Started.size(), 2U);
    EXPECT_EQ(report.ThreadsReporting().size(), 1U);
    EXPECT_FALSE(report.ThreadsReporting().contains(std::this_thread::get_id()));
}

// A process limit refuses threads: the batch carries on with those it got,
// down to the calling thread alone, each file on one thread then.
TEST(BatchRunner, CarriesOnWithTheThreadsTheSystemGives) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) files.push_back("/nowhere/f" + std::to_string(i) + ".png");
    // The sizes are read on 3 threads besides the caller, then 3 convert beside it.
    for (const int allowed : {0, 1, 3, 4, 5}) {
        int starts = 0;
        const ThreadStarter limited = [&](std::function<void()> body) {
            if (starts == allowed)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++starts;
            return StartThread(std::move(body));
        };
        Conversions conversions;
        Collected report;
        BatchRunner runner(files, Same(Binary), {.Jobs = 4, .Convert = conversions.Function(), .Start = limited});
        runner.Run(report);

        EXPECT_EQ(report.Order(), Indexes(files.size())) << allowed << " threads allowed";
        EXPECT_EQ(report.ThreadsReporting(), std::set{std::this_thread::get_id()}) << allowed << " threads allowed";
        EXPECT_EQ(conversions.Started.size(), files.size()) << allowed << " threads allowed";
        EXPECT_EQ(std::set(conversions.Threads.begin(), conversions.Threads.end()), std::set{ConversionThreads::One})
            << allowed << " threads allowed";
    }
    // Refused its own thread, Start runs the batch on the calling one.
    Conversions conversions;
    Collected report;
    BatchRunner runner(
        files, Same(Binary),
        {.Jobs = 2, .Convert = conversions.Function(), .Start = [](std::function<void()>) -> std::jthread {
             throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
         }});
    runner.Start(report);
    EXPECT_EQ(report.Order(), Indexes(files.size()));
    EXPECT_EQ(report.ThreadsReporting(), std::set{std::this_thread::get_id()});
}

// Every file of a batch reserves from one budget, of the size the caller's
// limits give, and converts with those limits.
TEST(BatchRunner, TheFilesShareOneMemoryBudgetFromTheCallersLimits) {
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) files.push_back("/nowhere/f" + std::to_string(i) + ".png");
    Limits limits;
    limits.MemoryAvailable = 12345;
    for (const unsigned jobs : {1u, 3u}) {
        Conversions conversions;
        conversions.During(
            [](const std::string&, const BatchShare& share) { EXPECT_EQ(share.Memory->Total(), 12345U); });
        Collected report;
        BatchRunner(files, Same(Binary), {.Jobs = jobs, .Limits = limits, .Convert = conversions.Function()})
            .Run(report);
        EXPECT_EQ(conversions.Budgets.size(), 1U) << jobs << " jobs";
        EXPECT_FALSE(conversions.Budgets.contains(nullptr)) << jobs << " jobs";
        EXPECT_EQ(conversions.MemoryAvailable, std::set<uint64_t>{12345}) << jobs << " jobs";
    }
}

// Threads left over when every file has one of its own go to the files.
TEST(BatchRunner, AFileGetsTwoThreadsWhenThereAreTwiceAsManyJobsAsFiles) {
    struct Case {
        unsigned Jobs;
        int Files;
        ConversionThreads Threads;
    };
    for (const Case& c :
         {Case{1, 1, ConversionThreads::One}, Case{2, 1, ConversionThreads::Two}, Case{2, 2, ConversionThreads::One},
          Case{3, 2, ConversionThreads::One}, Case{4, 2, ConversionThreads::Two}}) {
        std::vector<std::string> files;
        for (int i = 0; i < c.Files; ++i) files.push_back("/nowhere/f" + std::to_string(i) + ".png");
        Conversions conversions;
        Collected report;
        BatchRunner(files, Same(Binary), {.Jobs = c.Jobs, .Convert = conversions.Function()}).Run(report);
        EXPECT_EQ(std::set(conversions.Threads.begin(), conversions.Threads.end()), std::set{c.Threads})
            << c.Jobs << " jobs, " << c.Files << " files";
    }
}

// The large file offers work; the thread that found no file left after the
// small one takes it while the large file is still converting.
TEST(BatchRunner, AThreadWithNoFileLeftJoinsAFileStillConverting) {
    const std::vector<std::string> files = {"/nowhere/large.png", "/nowhere/small.png"};
    Conversions conversions;
    bool helped = false;
    conversions.During([&](const std::string& image, const BatchShare& share) {
        if (image != files[0]) return;
        ASSERT_NE(share.Spare, nullptr);
        std::promise<void> taken;
        SpareThreads::Offer offer([&] {
            helped = true;
            taken.set_value();
        });
        share.Spare->Post(offer);
        if (taken.get_future().wait_for(Stuck) != std::future_status::ready) {
            ADD_FAILURE() << "no thread took the offer";
            share.Spare->Withdraw(offer);
            return;
        }
        EXPECT_FALSE(share.Spare->Withdraw(offer));
        share.Spare->AwaitEnd(offer);
    });
    Collected report;
    BatchRunner(files, Same(Binary), {.Jobs = 2, .Convert = conversions.Function()}).Run(report);
    EXPECT_TRUE(helped);
    EXPECT_EQ(report.Order(), Indexes(files.size()));
}

}  // namespace
}  // namespace skarvo
