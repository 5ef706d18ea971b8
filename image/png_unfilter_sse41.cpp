// Unfiltering compiled for SSE4.1; chosen at run time where the processor has it.
#include "image/png_unfilter_simd.h"

namespace skarvo {

UnfilterFunction UnfilterSse41(int bytesPerPixel) { return VectorUnfilter(bytesPerPixel); }

}  // namespace skarvo
