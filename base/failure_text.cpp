/*
 * Rethrows a stored exception to sort it by type, then words it for the user; failure must not be
 * null.
 */
#include "base/failure_text.h"

#include <new>
#include <system_error>

#include "base/error.h"
#include "base/text_format.h"

namespace skarvo {

Failure DescribeFailure(const std::string& path, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        if (error.Path().empty() || error.Path() == path) return {path, error.Reason()};
        // For path "a.png", an Error about "a.s" with reason "disk full" gives "a.s: disk full".
        return {path, error.Path() + ": " + error.Reason()};
    } catch (const std::bad_alloc&) {
        return {path, "not enough memory"};
    } catch (const std::system_error& error) {
        return {path, error.code().message()};
    } catch (const std::exception& error) {
        // After the handlers above, since their types derive from std::exception too.
        return {path, error.what()};
    } catch (...) {
        return {path, "unknown failure"};
    }
}

std::string FailureText(const std::string& path, std::exception_ptr failure) {
    const Failure described = DescribeFailure(path, failure);
    return Printable(described.Path + ": " + described.Reason);
}

}  // namespace skarvo
