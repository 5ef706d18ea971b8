/*
 * Puts a buffer of its own under std::cout and sends it to descriptor 1 with write, remembering
 * the first error. Output gathers in held_ until that is full or flushed; overflow and sync both
 * go through Drain, and Finish flushes the rest and turns a remembered error into a message and an
 * exit status.
 */
#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/commands.h"

namespace skarvo::cli {
namespace {

void HoldClosedDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // EBADF alone means that the descriptor is closed.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor: this one, as those below are open.
        if (::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC) != fd) return;
    }
}

}  // namespace

StandardOutput::Buffer::Buffer() { setp(held_.data(), held_.data() + held_.size()); }

StandardOutput::Buffer::int_type StandardOutput::Buffer::overflow(int_type c) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int StandardOutput::Buffer::sync() { return Drain() ? 0 : -1; }

bool StandardOutput::Buffer::Drain() {
    const char* next = pbase();
    const char* const end = pptr();
    // Once error_ is set the loop no longer runs, so later output is dropped and the first reason
    // is kept.
    while (next < end && error_ == 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(end - next));
        if (written > 0) {
            next += written;
        } else if (written == 0) {
            // A zero result comes without an errno, and trying again could loop forever.
            error_ = EIO;
        } else if (errno != EINTR) {
            error_ = errno;
        }
    }
    setp(held_.data(), held_.data() + held_.size());
    return error_ == 0;
}

StandardOutput::StandardOutput() {
    HoldClosedDescriptors();
    previous_ = std::cout.rdbuf(&buffer_);
}

StandardOutput::~StandardOutput() { std::cout.rdbuf(previous_); }

int StandardOutput::Finish(int status) {
    std::cout.flush();
    if (buffer_.Error() == 0) return status;
    std::cerr << "skarvo-sprite: write error: " << std::strerror(buffer_.Error()) << "\n";
    // A status that already tells of a failure is kept.
    return status == ExitSuccess ? ExitFailure : status;
}

}  // namespace skarvo::cli
