#pragma once

#include <array>
#include <streambuf>

namespace skarvo::cli {

// Standard output for std::cout, written straight to descriptor 1 so that a
// failed write (a full disk, a closed descriptor) keeps its reason for the
// end of the command, which reports it.
// Create it first in main: a closed descriptor 0, 1 or 2 is held on
// /dev/null, opened the wrong way round, so that writing to a closed
// standard output still fails and never lands in a file the command opens.
class StandardOutput {
public:
    StandardOutput();
    // Gives std::cout its own buffer back.
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Flushes std::cout. When anything written did not reach standard output,
    // prints "write error: REASON" on stderr and returns ExitFailure in
    // place of a successful status.
    int Finish(int status);

private:
    class Buffer final : public std::streambuf {
    public:
        Buffer();
        // The errno of the first write that failed, 0 while none has.
        int Error() const { return error_; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        // Writes what is held; after a failure, drops it.
        bool Drain();

        std::array<char, 8192> held_{};
        int error_ = 0;
    };

    Buffer buffer_;
    std::streambuf* previous_;
};

}  // namespace skarvo::cli
