// Unfiltering compiled for SSSE3; chosen at run time where the processor has it.
#include "image/png_unfilter_simd.h"

namespace skarvo {

UnfilterFunction UnfilterSsse3(int bytesPerPixel) { return VectorUnfilter(bytesPerPixel); }

ExpandRgbFunction ExpandRgbSsse3() { return ExpandRgbVector; }

}  // namespace skarvo
