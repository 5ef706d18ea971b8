#pragma once

#include <signal.h>

#include <stop_token>
#include <thread>

#include "output/temporary_files.h"

namespace skarvo::cli {

// While it lives, SIGINT, SIGTERM and SIGHUP first remove this process's
// temporary output files (those made through files), and then end the
// process as the signal would have, so a shell still sees 128 + the signal.
// A set of files being renamed into place is renamed in full first; no
// temporary file is made after the removal.
// Create it on the main thread before any other thread starts: the others
// inherit the blocked signals, and only its own thread receives them. A
// signal that was ignored when it was created (nohup) stays ignored. When
// the system refuses the thread, the signals act as they did before, and an
// interrupted command may leave its temporary files.
class SignalCleanup {
public:
    explicit SignalCleanup(TemporaryFiles& files);
    ~SignalCleanup();
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    // Blocks the signals in the calling thread until the destructor.
    class BlockedSignals {
    public:
        BlockedSignals();
        ~BlockedSignals();
        BlockedSignals(const BlockedSignals&) = delete;
        BlockedSignals& operator=(const BlockedSignals&) = delete;
        // Gives the calling thread its earlier signal mask back now.
        void Restore() const;
        const sigset_t& Set() const { return set_; }
        bool Empty() const;

    private:
        sigset_t set_{};
        sigset_t previous_{};
    };

    void Wait(const std::stop_token& stop);
    [[noreturn]] void EndBy(int signal);

    BlockedSignals blocked_;
    TemporaryFiles& files_;
    std::jthread thread_;  // last: it starts once the rest is ready
};

}  // namespace skarvo::cli
