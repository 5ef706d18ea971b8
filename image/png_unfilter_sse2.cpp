// Unfiltering compiled for SSE2; chosen at run time where the processor has it.
#include "image/png_unfilter_simd.h"

namespace skarvo {

UnfilterFunction UnfilterSse2(int bytesPerPixel) { return VectorUnfilter(bytesPerPixel); }

}  // namespace skarvo
