#pragma once

#include <QObject>

#include <cstddef>
#include <string>
#include <vector>

#include "base/failure_text.h"
#include "batch/batch_runner.h"
#include "conversion/conversion_settings.h"

namespace skarvo {

// The files of one Convert, converted as one batch beside the window, as
// the command line converts them, on as many threads as there are cores.
class BatchConversion : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Converted, Failed, Cancelled };

    // convert stands in for the conversion of each file in tests.
    BatchConversion(std::vector<std::string> files, ConversionSettings settings,
                    FileConversion convert = ConvertBatchFile);
    BatchConversion(const BatchConversion&) = delete;
    BatchConversion& operator=(const BatchConversion&) = delete;
    // Cancels, and waits for the files in progress.
    ~BatchConversion() override = default;

    // Connect to FileEnded first. When the system refuses every thread, the
    // files are converted here, on the calling thread.
    void Start() { runner_.Start(report_); }
    // The files in progress are finished whole; the others end as Cancelled.
    void Cancel() { runner_.Stop(); }

signals:
    // Once for every file (its index in the given files), in their order,
    // from the batch's thread: connect with Qt::QueuedConnection.
    void FileEnded(int file, skarvo::BatchConversion::Outcome outcome, const skarvo::Failure& failure);

private:
    // Turns each file's end into the signal.
    class Signals : public BatchReport {
    public:
        explicit Signals(BatchConversion& batch) : batch_(batch) {}
        void FileEnded(std::size_t file, const FileResult& result) override;

    private:
        BatchConversion& batch_;
    };

    const std::vector<std::string> files_;
    const ConversionSettings settings_;
    Signals report_{*this};
    // Last, so that its threads end before anything they use goes.
    BatchRunner runner_;
};

}  // namespace skarvo
