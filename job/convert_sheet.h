#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_settings.h"
#include "conversion/memory_budget.h"
#include "job/conversion_job.h"
#include "output/temporary_files.h"

namespace skarvo {

// Converts an image cut into frames (the settings' frame size): each frame
// becomes a sprite exactly as if it were an image of its own, with the same
// settings, and all of them go out together: one binary file per frame
// (BASE_0.spr, BASE_1.spr, ...), or one assembler or C source holding every
// frame. With SkipEmptyFrames, a frame that is fully transparent is left
// out and the others keep their numbers. Nothing is written unless every
// frame converts; a sheet whose every frame is left out fails. Frames are
// converted one at a time, on the calling thread; the files pass
// temporaries' gate, when given. Returns the files written and the binary
// files of frames left out that exist from an earlier run: they stay as they
// are. Throws Error or std::bad_alloc.
ConvertedFiles ConvertSheet(const std::string& inputPath, const ConversionSettings& settings, MemoryBudget& memory,
                            TemporaryFiles* temporaries = nullptr);

}  // namespace skarvo
