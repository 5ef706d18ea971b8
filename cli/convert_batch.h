#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "output/temporary_files.h"

namespace skarvo::cli {

// The settings an image of a batch is converted with.
using SettingsOf = std::function<const ConversionSettings&(const std::string& image)>;
// Told of each image that converted, with the files written, on the thread
// that converted it; returns a line for standard output, or none.
using ConvertedImage = std::function<std::string(const std::string& image, const std::vector<std::string>& written)>;

// Converts the images on up to `jobs` threads, the largest files first,
// sharing the memory available now; images that give the same output file
// are converted one after another in their order, so the later one wins.
// Failures are printed in the order of the images. Returns ExitSuccess, or
// ExitFailure when any image failed. A frame left out whose file from an
// earlier run is still there is named as a warning. The new names are on
// the disk when it returns. Every temporary file passes temporaries' gate:
// create the SignalCleanup that watches it before calling, so that the
// batch's threads inherit the blocked signals.
int ConvertBatch(const std::vector<std::string>& images, const SettingsOf& settingsOf, unsigned jobs,
                 TemporaryFiles& temporaries, const ConvertedImage& converted = {});

}  // namespace skarvo::cli
