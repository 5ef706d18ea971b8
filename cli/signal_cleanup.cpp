#include "cli/signal_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <exception>

namespace skarvo::cli {
namespace {

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

SignalCleanup::BlockedSignals::BlockedSignals() {
    ::sigemptyset(&set_);
    for (const int signal : HandledSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) ::sigaddset(&set_, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &set_, &previous_);
}

SignalCleanup::BlockedSignals::~BlockedSignals() { Restore(); }

void SignalCleanup::BlockedSignals::Restore() const { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

bool SignalCleanup::BlockedSignals::Empty() const {
    for (const int signal : HandledSignals) {
        if (::sigismember(&set_, signal) == 1) return false;
    }
    return true;
}

SignalCleanup::SignalCleanup(TemporaryFiles& files) : files_(files) {
    if (blocked_.Empty()) return;
    try {
        thread_ = std::jthread([this](const std::stop_token& stop) { Wait(stop); });
    } catch (const std::exception&) {
        // Refused a thread (a process limit): blocked signals would go unheard.
        blocked_.Restore();
    }
}

SignalCleanup::~SignalCleanup() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    // One of the awaited signals, sent to that thread alone, wakes it; Wait
    // tells it from a real one by the sender.
    for (const int signal : HandledSignals) {
        if (::sigismember(&blocked_.Set(), signal) == 1) {
            ::pthread_kill(thread_.native_handle(), signal);
            break;
        }
    }
    thread_.join();
}

void SignalCleanup::Wait(const std::stop_token& stop) {
    for (;;) {
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&blocked_.Set(), &info);
        if (signal < 0) continue;  // interrupted
        // glibc reports pthread_kill as SI_USER, so only the sender tells the
        // destructor's wake-up from a real signal.
        if (stop.stop_requested() && info.si_pid == ::getpid()) return;
        EndBy(signal);
    }
}

void SignalCleanup::EndBy(int signal) {
    files_.RemoveAll();
    // The signal's own action ends the process, with the status a shell expects.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action of these signals ends the process
}

}  // namespace skarvo::cli
