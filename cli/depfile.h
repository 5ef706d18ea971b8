#pragma once

#include <string>
#include <vector>

#include "output/temporary_files.h"

namespace skarvo::cli {

// Writes a depfile, as a compiler's -MD writes one, for a build system to
// read after the run: one make rule with the depfile itself and then the
// files the run made as its targets, and the files they were made from as
// its prerequisites (each named once, in the order given). Without targets
// the file names nothing.
// It appears complete or not at all, through temporaries' gate. Throws
// Error for a name that make and ninja cannot both read (MakeEscaped), or
// when the file cannot be written; an earlier depfile is then left as it was.
void WriteDepfile(const std::string& path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& prerequisites, TemporaryFiles& temporaries);

}  // namespace skarvo::cli
