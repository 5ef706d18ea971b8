/*
 * Ties a BatchRunner to Qt: the constructor gives it the files, one settings object for all of
 * them and the converter, and each file's end comes back through Signals as a Qt signal.
 */
#include "app/batch_conversion.h"

#include <utility>

namespace skarvo {

// The runner's lambda returns a reference to settings_ by way of this, so the settings must stay
// in place while it runs.
BatchConversion::BatchConversion(std::vector<std::string> files, ConversionSettings settings, FileConversion convert)
    : files_(std::move(files)),
      settings_(std::move(settings)),
      runner_(files_, [this](std::size_t) -> const ConversionSettings& { return settings_; },
              {.Jobs = Cores(), .Convert = std::move(convert)}) {}

// Reads files_ from the batch's thread without a lock, which works because the vector is const.
void BatchConversion::Signals::FileEnded(std::size_t file, const FileResult& result) {
    const std::string& path = batch_.files_[file];
    const int index = static_cast<int>(file);
    switch (result.Ended) {
        case FileResult::Outcome::Converted: emit batch_.FileEnded(index, Outcome::Converted, Failure{}); break;
        case FileResult::Outcome::Failed:
            emit batch_.FileEnded(index, Outcome::Failed, DescribeFailure(path, result.Failure));
            break;
        case FileResult::Outcome::Cancelled: emit batch_.FileEnded(index, Outcome::Cancelled, Failure{path, {}}); break;
    }
}

}  // namespace skarvo
