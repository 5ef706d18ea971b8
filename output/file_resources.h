#pragma once

#include <unistd.h>

#include <string>
#include <utility>

namespace skarvo {

// An open file descriptor, closed in the destructor unless closed before.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and returns close's result: bytes the system could not
    // store may show only here.
    int Close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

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
