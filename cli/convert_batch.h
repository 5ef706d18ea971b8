#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/limits.h"
#include "batch/batch_plan.h"
#include "output/temporary_files.h"

namespace skarvo::cli {

// Told of each image that converted (its index in the images), with the
// files written, in the order of the images and on one thread; returns a
// line for standard output, or none.
using ConvertedImage = std::function<std::string(std::size_t image, const std::vector<std::string>& written)>;

// Converts the images as one batch (BatchRunner) on up to `jobs` threads and
// prints, in the order of the images, each one's line, its warnings (a frame
// left out whose file from an earlier run is still there) and its failure.
// Returns ExitSuccess, or ExitFailure when any image failed. The new names
// are on the disk when it returns. Every temporary file passes temporaries'
// gate: create the SignalCleanup that watches it before calling, so that the
// batch's threads inherit the blocked signals.
int ConvertBatch(const std::vector<std::string>& images, const SettingsOf& settingsOf, unsigned jobs,
                 const Limits& limits, TemporaryFiles& temporaries, const ConvertedImage& converted = {});

}  // namespace skarvo::cli
