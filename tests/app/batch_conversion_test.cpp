// The window's part of a batch: a signal for each file's end, cancel, and
// the failures; the scheduling is the runner's, tested with it.
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/batch_conversion.h"
#include "base/error.h"

using skarvo::BatchConversion;
using skarvo::ConversionSettings;
using Outcome = skarvo::BatchConversion::Outcome;

namespace {

// Stand-in conversions that each wait, once started, until the test lets
// them go; a file named *bad.png fails.
class HeldConversions {
public:
    skarvo::FileConversion Function() {
        return [this](const std::string& file, const skarvo::SpriteNames&, const ConversionSettings&,
                      const skarvo::BatchShare&, const skarvo::Limits&) {
            std::unique_lock lock(mutex_);
            Started.push_back(file);
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            if (file.ends_with("bad.png")) throw skarvo::Error(file, "made to fail");
            return skarvo::ConvertedFiles{};
        };
    }

    // Waits for count conversions to have started.
    void AwaitStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return Started.size() >= count; });
    }

    void Release() {
        const std::scoped_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Guarded by the mutex while conversions run.
    std::vector<std::string> Started;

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

std::vector<std::string> Files(std::size_t count) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) paths.push_back("/nowhere/f" + std::to_string(i) + ".png");
    return paths;
}

}  // namespace

class BatchConversionTest : public QObject {
    Q_OBJECT

private slots:
    void EveryFileEndsOnceInItsOrder();
    void CancelFinishesTheFilesInProgressAndSkipsTheRest();
    void AFailureIsReportedAndTheOthersGoOn();
};

// The window counts its progress by these: one for each file, by its index.
void BatchConversionTest::EveryFileEndsOnceInItsOrder() {
    const std::vector<std::string> paths = Files(7);
    HeldConversions held;
    held.Release();
    BatchConversion batch(paths, ConversionSettings{}, held.Function());
    EndedFiles ended(batch);
    batch.Start();
    QVERIFY(ended.Await(paths.size()));
    QCOMPARE(ended.Files.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QCOMPARE(ended.Files[i].File, static_cast<int>(i));
        QCOMPARE(ended.Files[i].Result, Outcome::Converted);
    }
}

// Cancel waits for the files in progress, which end as they would have;
// every other file ends as cancelled, with its path, each exactly once.
void BatchConversionTest::CancelFinishesTheFilesInProgressAndSkipsTheRest() {
    const std::vector<std::string> paths = Files(std::max(1u, std::thread::hardware_concurrency()) + 3);
    HeldConversions held;
    BatchConversion batch(paths, ConversionSettings{}, held.Function());
    EndedFiles ended(batch);
    batch.Start();
    held.AwaitStarted(1);
    batch.Cancel();
    held.Release();
    QVERIFY(ended.Await(paths.size()));

    QCOMPARE(ended.Files.size(), paths.size());
    const std::map<int, Outcome> outcomes = ended.Outcomes();
    QCOMPARE(outcomes.size(), paths.size());
    for (const EndedFiles::Ended& file : ended.Files) {
        const std::string& path = paths[static_cast<std::size_t>(file.File)];
        const bool wasStarted = std::ranges::find(held.Started, path) != held.Started.end();
        QCOMPARE(file.Result, wasStarted ? Outcome::Converted : Outcome::Cancelled);
        if (!wasStarted) QCOMPARE(file.Failure.Path, path);
    }
    QVERIFY(held.Started.size() < paths.size());
}

void BatchConversionTest::AFailureIsReportedAndTheOthersGoOn() {
    const std::vector<std::string> paths = {"/nowhere/bad.png", "/nowhere/good.png"};
    HeldConversions held;
    held.Release();
    BatchConversion batch(paths, ConversionSettings{}, held.Function());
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

QTEST_GUILESS_MAIN(BatchConversionTest)
#include "batch_conversion_test.moc"
