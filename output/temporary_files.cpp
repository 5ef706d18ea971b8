#include "output/temporary_files.h"

#include <unistd.h>

#include <utility>

#include "output/output_file.h"

namespace skarvo {

TemporaryFiles::Pass::Pass(TemporaryFiles* files) : files_(files) {
    if (files_ != nullptr) files_->Enter(nullptr);
}

TemporaryFiles::Pass::Pass(TemporaryFiles* files, const std::string& folder) : files_(files) {
    if (files_ != nullptr) files_->Enter(&folder);
}

TemporaryFiles::Pass::~Pass() {
    if (files_ != nullptr) files_->Leave();
}

void TemporaryFiles::Enter(const std::string* folder) {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return !closed_; });
    if (folder != nullptr) folders_.insert(*folder);
    ++inside_;
}

void TemporaryFiles::Leave() {
    const std::scoped_lock lock(mutex_);
    if (--inside_ == 0) left_.notify_all();
}

void TemporaryFiles::RemoveAll() {
    std::set<std::string> folders;
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        left_.wait(lock, [this] { return inside_ == 0; });
        folders = std::move(folders_);
    }
    for (const std::string& folder : folders) RemoveTemporaryFilesOf(::getpid(), folder);
}

}  // namespace skarvo
