#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/failure_text.h"
#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"

namespace skarvo {

// The files of one Convert, converted on worker threads beside the window as
// the command line converts them: as many files at once as there are cores,
// the largest first, sharing the memory available when the batch began.
// Files that write the same sprite file are converted one after another in
// the given order, so that the later one wins.
class BatchConversion : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Converted, Failed, Cancelled };

    // Converts one file; throws on failure.
    using FileConverter = std::function<void(const std::string& file, const ConversionSettings& settings,
                                             ConversionThreads threads, MemoryBudget& memory)>;
    static void ConvertOneFile(const std::string& file, const ConversionSettings& settings, ConversionThreads threads,
                               MemoryBudget& memory);

    BatchConversion(std::vector<std::string> files, ConversionSettings settings,
                    FileConverter convert = ConvertOneFile);
    BatchConversion(const BatchConversion&) = delete;
    BatchConversion& operator=(const BatchConversion&) = delete;
    // Cancels, and waits for the files in progress.
    ~BatchConversion() override;

    // Connect to FileEnded first. When the system refuses every thread, the
    // files are converted here, on the calling thread.
    void Start();
    // The files in progress are finished whole; the others end as Cancelled.
    void Cancel() { stop_.request_stop(); }

signals:
    // Once for every file (its index in the given files), from the thread
    // that ended it: connect with Qt::QueuedConnection.
    void FileEnded(int file, skarvo::BatchConversion::Outcome outcome, const skarvo::Failure& failure);

private:
    void Work();

    const std::vector<std::string> files_;
    const ConversionSettings settings_;
    const FileConverter convert_;
    std::vector<std::vector<std::size_t>> groups_;  // largest first
    std::atomic<std::size_t> nextGroup_{0};
    ConversionThreads threads_ = ConversionThreads::One;
    MemoryBudget memory_;
    std::stop_source stop_;
    // Last, so that the threads are joined before anything they use goes.
    std::vector<std::jthread> workers_;
};

}  // namespace skarvo
