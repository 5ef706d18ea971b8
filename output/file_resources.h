#pragma once

#include <unistd.h>

#include <string>

#include <utility>
#include "base/file_descriptor.h"

namespace skarvo {

// A file name that is removed in the destructor unless given up before.
class RemovedFileName {
public:
    RemovedFileName() = default;
    ~RemovedFileName() { Remove(); }
    RemovedFileName(const RemovedFileName&) = delete;
    RemovedFileName& operator=(const RemovedFileName&) = delete;

    const std::string& Get() const { return path_; }
    void Set(std::string path) { path_ = std::move(path); }
    // The name now belongs to a file that must stay.
    void Release() { path_.clear(); }
    void Remove() {
        if (!path_.empty()) ::unlink(std::exchange(path_, {}).c_str());
    }

private:
    std::string path_;
};

}  // namespace skarvo
