#include "conversion/drop_shadow.h"

#include <vector>

namespace skarvo {

void AddShadow(std::span<uint8_t> mask, const SpriteLayout& layout) {
    const int32_t width = layout.Width;
    const int32_t height = layout.Height;
    if (width < 4 || height < 3) return;
    const auto at = [&](int32_t x, int32_t y) -> std::size_t {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    };

    // Row y of the shadow reads only mask rows y - 3 to y - 1, so working from
    // the bottom row up needs no shadow grid: every row read is still the
    // original mask when it is read. Column sums have a zero on either side.
    std::vector<uint16_t> columnSums(static_cast<std::size_t>(width) + 2, 0);
    for (int32_t y = height - 1; y >= 2; --y) {
        const int32_t v = y - 2;
        for (int32_t u = 0; u < width; ++u) {
            unsigned sum = mask[at(u, v)];
            if (v > 0) sum += mask[at(u, v - 1)];
            if (v + 1 < height) sum += mask[at(u, v + 1)];
            columnSums[static_cast<std::size_t>(u) + 1] = static_cast<uint16_t>(sum);
        }
        uint8_t* row = mask.data() + at(0, y);
        for (int32_t x = 3; x < width; ++x) {
            const std::size_t u = static_cast<std::size_t>(x - 3) + 1;
            const unsigned sum = columnSums[u - 1] + columnSums[u] + columnSums[u + 1];
            // sum / 31.5 rounded; never halfway, so no tie rule is needed.
            if (row[x] == 0) row[x] = static_cast<uint8_t>((2 * sum + 31) / 63);
        }
    }
}

}  // namespace skarvo
