#include "cli/convert_batch.h"

#include <iostream>

#include "base/error.h"
#include "base/failure_text.h"
#include "base/text_format.h"
#include "batch/batch_runner.h"
#include "cli/commands.h"

namespace skarvo::cli {
namespace {

// Each image's line on standard output, its warnings and its failure on
// standard error.
class PrintedReport : public BatchReport {
public:
    PrintedReport(const std::vector<std::string>& images, const ConvertedImage& converted)
        : images_(images), converted_(converted) {}

    void FileEnded(std::size_t file, const FileResult& result) override {
        const std::string& image = images_[file];
        if (result.Ended == FileResult::Outcome::Failed) {
            std::cerr << FailureText(image, result.Failure) << "\n";
            failed_ = true;
            return;
        }
        if (converted_) {
            const std::string line = converted_(file, result.Files.Written);
            // Out as each file ends, for whoever watches a long build.
            if (!line.empty()) std::cout << Printable(line) << "\n" << std::flush;
        }
        for (const std::string& leftOver : result.Files.LeftOver) {
            std::cerr << Printable(image + ": " + leftOver +
                                   " is from an earlier run: its frame is fully transparent now and was left out")
                      << "\n";
        }
    }

    bool AnyFailed() const { return failed_; }

private:
    const std::vector<std::string>& images_;
    const ConvertedImage& converted_;
    bool failed_ = false;
};

}  // namespace

int ConvertBatch(const std::vector<std::string>& images, const SettingsOf& settingsOf, unsigned jobs,
                 const Limits& limits, TemporaryFiles& temporaries, const ConvertedImage& converted) {
    PrintedReport report(images, converted);
    BatchRunner(images, settingsOf, {.Jobs = jobs, .Limits = limits, .Temporaries = &temporaries}).Run(report);
    // After the last rename: the sprites are on the disk when the command returns.
    try {
        temporaries.SyncFolders();
    } catch (const Error& error) {
        std::cerr << FailureText(error.Path(), std::current_exception()) << "\n";
        return ExitFailure;
    }
    return report.AnyFailed() ? ExitFailure : ExitSuccess;
}

}  // namespace skarvo::cli
