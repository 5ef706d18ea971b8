// The batch's threads, with a stand-in for the conversion that the test
// holds and lets go.
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/batch_conversion.h"
#include "base/error.h"
#include "tests/app/window_test_support.h"

using skarvo::BatchConversion;
using skarvo::ConversionSettings;
using skarvo::ConversionThreads;
using skarvo::MemoryBudget;
using Outcome = skarvo::BatchConversion::Outcome;

namespace {

// Conversions that each wait, once started, until the test lets them go.
class HeldConversions {
public:
    void operator()(const std::string& file, ConversionThreads threads, MemoryBudget& memory) {
        std::unique_lock lock(mutex_);
        Started.push_back(file);
        Threads.push_back(threads);
        Memory.insert(&memory);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        if (file.ends_with("bad.png")) throw skarvo::Error(file, "made to fail");
    }

    // Waits for count conversions to have started, and for a moment longer
    // to show that no more start.
    std::vector<std::string> AwaitStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return Started.size() >= count; });
        changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return Started.size() > count; });
        return Started;
    }

    void Release() {
        const std::scoped_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Guarded by the mutex while conversions run.
    std::vector<std::string> Started;
    std::vector<ConversionThreads> Threads;
    std::set<const MemoryBudget*> Memory;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// The files' ends as the window gets them: queued to this thread.
class EndedFiles {
public:
    struct Ended {
        int File;
        Outcome Result;
        skarvo::Failure Failure;
    };

    explicit EndedFiles(BatchConversion& batch) {
        QObject::connect(
            &batch, &BatchConversion::FileEnded, &context_,
            [this](int file, Outcome outcome, const skarvo::Failure& failure) {
                Files.push_back({file, outcome, failure});
                if (Files.size() >= wanted_) loop_.quit();
            },
            Qt::QueuedConnection);
    }

    // Runs the event loop until count files have ended.
    bool Await(std::size_t count) {
        wanted_ = count;
        if (Files.size() < count) {
            QTimer::singleShot(20000, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        return Files.size() >= count;
    }

    std::map<int, Outcome> Outcomes() const {
        std::map<int, Outcome> outcomes;
        for (const Ended& ended : Files) outcomes.emplace(ended.File, ended.Result);
        return outcomes;
    }

    std::vector<Ended> Files;

private:
    QObject context_;
    QEventLoop loop_;
    std::size_t wanted_ = 0;
};

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

class BatchConversionTest : public QObject {
    Q_OBJECT

private slots:
    void LargestFilesStartFirstOnePerCore();
    void CancelFinishesTheFilesInProgressAndSkipsTheRest();
    void FilesWritingOneSpriteFileRunInTheirOrder();
    void AFailureIsReportedAndTheOthersGoOn();
    void AFileAloneGetsTwoThreads();
};

// As many files start at once as there are cores, the largest by file size
// first, all sharing one memory budget.
void BatchConversionTest::LargestFilesStartFirstOnePerCore() {
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const unsigned files = Cores() + 2;
    std::vector<std::string> paths;
    for (unsigned i = 0; i < files; ++i) {
        // Later files are larger.
        const QString path = folder.filePath(QString("f%1.png").arg(i));
        QVERIFY(skarvo::test::WriteBytes(path, QByteArray(static_cast<int>(100 * (i + 1)), 'x')));
        paths.push_back(path.toStdString());
    }
    HeldConversions held;
    BatchConversion batch(paths, ConversionSettings{},
                          [&held](const std::string& file, const ConversionSettings&, ConversionThreads threads,
                                  MemoryBudget& memory) { held(file, threads, memory); });
    EndedFiles ended(batch);
    batch.Start();
    const std::vector<std::string> started = held.AwaitStarted(Cores());
    held.Release();
    QVERIFY(ended.Await(files));

    QCOMPARE(started.size(), std::size_t{Cores()});
    const std::set<std::string> largest(paths.end() - Cores(), paths.end());
    QCOMPARE(std::set<std::string>(started.begin(), started.end()), largest);
    QCOMPARE(held.Started.size(), std::size_t{files});
    QCOMPARE(held.Memory.size(), std::size_t{1});
    for (const auto& [file, outcome] : ended.Outcomes()) {
        QCOMPARE(outcome, Outcome::Converted);
    }
    QCOMPARE(ended.Outcomes().size(), std::size_t{files});
}

// Cancel waits for the files in progress, which end as they would have;
// every other file ends as cancelled, each exactly once.
void BatchConversionTest::CancelFinishesTheFilesInProgressAndSkipsTheRest() {
    const unsigned files = Cores() + 3;
    std::vector<std::string> paths;
    for (unsigned i = 0; i < files; ++i) {
        paths.push_back("/nowhere/f" + std::to_string(i) + ".png");
    }
    HeldConversions held;
    BatchConversion batch(paths, ConversionSettings{},
                          [&held](const std::string& file, const ConversionSettings&, ConversionThreads threads,
                                  MemoryBudget& memory) { held(file, threads, memory); });
    EndedFiles ended(batch);
    batch.Start();
    const std::vector<std::string> started = held.AwaitStarted(Cores());
    batch.Cancel();
    held.Release();
    QVERIFY(ended.Await(files));

    QCOMPARE(ended.Files.size(), std::size_t{files});
    const std::map<int, Outcome> outcomes = ended.Outcomes();
    QCOMPARE(outcomes.size(), std::size_t{files});
    for (const auto& [file, outcome] : outcomes) {
        const bool wasStarted = std::ranges::find(started, paths[static_cast<std::size_t>(file)]) != started.end();
        QCOMPARE(outcome, wasStarted ? Outcome::Converted : Outcome::Cancelled);
    }
    QCOMPARE(held.Started, started);
}

// a.png and a.bmp both write a.spr: the later in the batch's order must
// write last, however many threads there are.
void BatchConversionTest::FilesWritingOneSpriteFileRunInTheirOrder() {
    std::mutex mutex;
    std::vector<std::string> events;
    const std::vector<std::string> paths = {"/nowhere/a.png", "/nowhere/b.png", "/nowhere/a.bmp", "/nowhere/a.jpg"};
    BatchConversion batch(paths, ConversionSettings{},
                          [&](const std::string& file, const ConversionSettings&, ConversionThreads, MemoryBudget&) {
                              {
                                  const std::scoped_lock lock(mutex);
                                  events.push_back("begin " + file);
                              }
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              const std::scoped_lock lock(mutex);
                              events.push_back("end " + file);
                          });
    EndedFiles ended(batch);
    batch.Start();
    QVERIFY(ended.Await(4));
    const auto at = [&events](const std::string& event) { return std::ranges::find(events, event) - events.begin(); };
    QVERIFY(at("end /nowhere/a.png") < at("begin /nowhere/a.bmp"));
    QVERIFY(at("end /nowhere/a.bmp") < at("begin /nowhere/a.jpg"));
}

void BatchConversionTest::AFailureIsReportedAndTheOthersGoOn() {
    const std::vector<std::string> paths = {"/nowhere/bad.png", "/nowhere/good.png"};
    HeldConversions held;
    held.Release();
    BatchConversion batch(paths, ConversionSettings{},
                          [&held](const std::string& file, const ConversionSettings&, ConversionThreads threads,
                                  MemoryBudget& memory) { held(file, threads, memory); });
    EndedFiles ended(batch);
    batch.Start();
    QVERIFY(ended.Await(2));
    for (const EndedFiles::Ended& file : ended.Files) {
        if (file.File == 0) {
            QCOMPARE(file.Result, Outcome::Failed);
            QCOMPARE(QString::fromStdString(file.Failure.Path), QStringLiteral("/nowhere/bad.png"));
            QCOMPARE(QString::fromStdString(file.Failure.Reason), QStringLiteral("made to fail"));
        } else {
            QCOMPARE(file.Result, Outcome::Converted);
        }
    }
}

// As the command line: a file gets two threads when there are cores for it.
void BatchConversionTest::AFileAloneGetsTwoThreads() {
    HeldConversions held;
    held.Release();
    BatchConversion batch({"/nowhere/alone.png"}, ConversionSettings{},
                          [&held](const std::string& file, const ConversionSettings&, ConversionThreads threads,
                                  MemoryBudget& memory) { held(file, threads, memory); });
    EndedFiles ended(batch);
    batch.Start();
    QVERIFY(ended.Await(1));
    QCOMPARE(held.Threads.front(), Cores() >= 2 ? ConversionThreads::Two : ConversionThreads::One);
}

QTEST_GUILESS_MAIN(BatchConversionTest)
#include "batch_conversion_test.moc"
