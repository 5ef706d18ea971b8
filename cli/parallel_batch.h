#pragma once

#include <cstddef>
#include <functional>

namespace skarvo::cli {

// Runs task(0) .. task(count - 1) on up to `workers` threads. Each task must
// catch its own errors.
void RunParallel(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task);

}  // namespace skarvo::cli
