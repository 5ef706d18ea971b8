#include "base/file_bytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/file_descriptor.h"

namespace skarvo {
namespace {

// Files up to this size are read, not mapped: for the many small images of a
// batch, unmapping (which stops every thread of the process to flush its
// address cache) cost as much as the conversion.
constexpr std::size_t MaxBytesToRead = std::size_t{1} << 20;

// Memory goes back in steps of at least this much, to keep the system calls few.
constexpr std::size_t ReleaseStep = std::size_t{1} << 20;

[[noreturn]] void Fail(const std::string& path, int error) { throw Error(path, std::strerror(error)); }

std::size_t PageSize() {
    const long size = ::sysconf(_SC_PAGE_SIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// Read once, before any handler runs: sysconf is no call for a signal handler.
const std::size_t PageBytes = PageSize();

// A mapping that a cut must not end the process for.
struct WatchedMapping {
    std::atomic<bool> Taken{false};
    // Begin is set last and cleared first: a mapping is listed while it is not 0.
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<std::atomic<bool>*> Cut{nullptr};
};

// Process-wide because SIGBUS is: its handler can find the mappings only here.
// A fixed table of atomics, since the handler may neither lock nor allocate;
// the SIGBUS action found before ours, for the faults that are not ours.
std::array<WatchedMapping, 64> watchedMappings;
struct sigaction earlierBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    // Only a fault has an address: for a signal sent, si_addr overlaps the sender's id.
    const bool sent = info->si_code <= 0;
    const auto address = sent ? 0 : reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (WatchedMapping& mapping : watchedMappings) {
        const std::uintptr_t begin = mapping.Begin.load(std::memory_order_acquire);
        const std::uintptr_t end = mapping.End.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        // The file now ends before this page, and so before every later one:
        // zeros in their place let the reader run on to its end.
        const int savedErrno = errno;
        const std::uintptr_t page = address / PageBytes * PageBytes;
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        errno = savedErrno;
        if (zeros == MAP_FAILED) break;
        mapping.Cut.load(std::memory_order_acquire)->store(true, std::memory_order_release);
        return;
    }
    // Not ours: as though this handler had never been installed.
    if ((earlierBusAction.sa_flags & SA_SIGINFO) != 0) {
        earlierBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (earlierBusAction.sa_handler != SIG_DFL && earlierBusAction.sa_handler != SIG_IGN) {
        earlierBusAction.sa_handler(signal);
        return;
    }
    // A fault comes again once the handler returns, a sent signal does not.
    if (sent && earlierBusAction.sa_handler == SIG_IGN) return;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &defaults, nullptr);
    if (sent) ::raise(SIGBUS);
}

bool HandlerInstalled() {
    static const bool Installed = [] {
        struct sigaction ours {};
        ours.sa_sigaction = OnBusError;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&ours.sa_mask);
        return ::sigaction(SIGBUS, nullptr, &earlierBusAction) == 0 && ::sigaction(SIGBUS, &ours, nullptr) == 0;
    }();
    return Installed;
}

// Lists the mapping for the handler; -1 when every place is taken.
int ListMapping(const uint8_t* bytes, std::size_t length, std::atomic<bool>* cut) {
    if (!HandlerInstalled()) return -1;
    for (std::size_t i = 0; i < watchedMappings.size(); ++i) {
        WatchedMapping& mapping = watchedMappings[i];
        bool taken = false;
        if (!mapping.Taken.compare_exchange_strong(taken, true, std::memory_order_acquire)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
        mapping.Cut.store(cut, std::memory_order_release);
        mapping.End.store(begin + (length + PageBytes - 1) / PageBytes * PageBytes, std::memory_order_release);
        mapping.Begin.store(begin, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void UnlistMapping(int watch) {
    WatchedMapping& mapping = watchedMappings[static_cast<std::size_t>(watch)];
    mapping.Begin.store(0, std::memory_order_release);
    mapping.End.store(0, std::memory_order_release);
    mapping.Cut.store(nullptr, std::memory_order_release);
    mapping.Taken.store(false, std::memory_order_release);
}

void OpenRegularFile(const std::string& path, FileDescriptor& file, struct stat& status) {
    file.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) Fail(path, errno);
    if (::fstat(file.Get(), &status) != 0) Fail(path, errno);
    if (S_ISDIR(status.st_mode)) Fail(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw Error(path, "not a regular file");
}

// Reads up to size bytes; fewer when the file was cut short meanwhile, which
// the decoder then finds short.
std::vector<uint8_t> ReadWhole(const std::string& path, const FileDescriptor& file, std::size_t size) {
    std::vector<uint8_t> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(file.Get(), bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

void FileMappingRelease::operator()(uint8_t* bytes) const noexcept {
    if (Watch >= 0) UnlistMapping(Watch);
    ::munmap(bytes, Length);
}

void CutShortWatch::Check(const std::string& path) const {
    if (CutShort()) throw Error(path, "changed while it was read");
}

void FileBytes::ReleaseBefore(std::size_t offset) noexcept {
    if (!mapping_ || offset < released_ + ReleaseStep) return;
    const std::size_t end = std::min(offset, bytes_.size()) / PageBytes * PageBytes;
    if (end <= released_) return;
    // Read again, the pages would come back from the file.
    ::madvise(mapping_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

FileBytes MapFile(const std::string& path) {
    FileDescriptor file;
    struct stat status {};
    OpenRegularFile(path, file, status);

    FileBytes bytes;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return bytes;  // nothing to map
    if (size > MaxBytesToRead) {
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Get(), 0);
        if (mapped == MAP_FAILED) Fail(path, errno);
        bytes.mapping_ = std::unique_ptr<uint8_t, FileMappingRelease>(static_cast<uint8_t*>(mapped), {size});
        bytes.cut_ = std::make_shared<std::atomic<bool>>(false);
        const int watch = ListMapping(bytes.mapping_.get(), size, bytes.cut_.get());
        if (watch >= 0) {
            bytes.mapping_.get_deleter().Watch = watch;
            bytes.bytes_ = {bytes.mapping_.get(), size};
            return bytes;
        }
        // A mapping not watched could end the process: read it after all.
        bytes.mapping_.reset();
        bytes.cut_.reset();
    }
    bytes.read_ = ReadWhole(path, file, size);
    bytes.bytes_ = bytes.read_;
    return bytes;
}

std::string ReadTextFile(const std::string& path) {
    FileDescriptor file;
    struct stat status {};
    OpenRegularFile(path, file, status);
    std::string text;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail(path, errno);
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace skarvo
