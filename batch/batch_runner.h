#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/limits.h"
#include "batch/batch_plan.h"
#include "job/conversion_job.h"
#include "output/temporary_files.h"

namespace skarvo {

// How one file of a batch ended.
struct FileResult {
    enum class Outcome { Converted, Failed, Cancelled };
    Outcome Ended = Outcome::Converted;
    ConvertedFiles Files{};        // converted: what it wrote, and the frames it left out
    std::exception_ptr Failure{};  // failed: why
};

// Told of every file's end, in the order of the files and on one thread, so
// that what it keeps needs no lock.
class BatchReport {
public:
    virtual ~BatchReport() = default;
    virtual void FileEnded(std::size_t file, const FileResult& result) = 0;
};

// Converts one file of a batch: ConvertFile, or a stand-in that a test holds.
using FileConversion =
    std::function<ConvertedFiles(const std::string& image, const SpriteNames& names, const ConversionSettings& settings,
                                 const BatchShare& share, const Limits& limits)>;
// Starts one thread running body; throws std::system_error when the system refuses.
using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;

ConvertedFiles ConvertBatchFile(const std::string& image, const SpriteNames& names, const ConversionSettings& settings,
                                const BatchShare& share, const Limits& limits);
std::jthread StartThread(std::function<void()> body);

struct BatchOptions {
    // Threads that convert: up to this many files at once, or fewer files
    // with two threads each.
    unsigned Jobs = 1;
    // The conversions' limits; their memory is shared by the files in progress.
    skarvo::Limits Limits{};
    // The gate every file passes, if any.
    TemporaryFiles* Temporaries = nullptr;
    FileConversion Convert = ConvertBatchFile;
    ThreadStarter Start = StartThread;
};

// Converts a batch of files. Files that write the same output are converted
// one after another in their order, so that the later one wins; a file whose
// C names clash with an earlier one's fails. The other groups run at the same
// time on up to Jobs threads, the largest first, sharing one memory budget;
// a thread that finds no file left becomes the second thread of a file still
// converting. When the system refuses threads, it carries on with fewer,
// down to the calling one alone.
class BatchRunner {
public:
    BatchRunner(std::vector<std::string> files, SettingsOf settingsOf, BatchOptions options);
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;
    // Stops a batch that Start began, and waits for the files in progress.
    ~BatchRunner();

    // Converts the files, this thread among those converting, and returns
    // once every one has been reported, from this thread.
    void Run(BatchReport& report);
    // The same on a thread of the runner's own, from which the files are
    // reported; on this one when the system refuses every thread.
    void Start(BatchReport& report);
    // The files in progress finish; the others end as cancelled.
    void Stop() { stop_.request_stop(); }

private:
    const std::vector<std::string> files_;
    const SettingsOf settingsOf_;
    const BatchOptions options_;
    std::stop_source stop_;
    // Last, so that it ends before anything it uses goes.
    std::jthread started_;
};

// The threads the machine runs at once: the jobs of a batch unless told.
unsigned Cores();

}  // namespace skarvo
