// Box-filter reduction of supersampled frames.
#include "FrameReduce.h"

#include <algorithm>

void ToolReduceFrame(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height, uint32_t factor,
                     std::vector<uint8_t>& out)
{
    // Factor 0 is handled like 1 (a plain copy), which also keeps the division by area below away
    // from zero.
    if (factor <= 1) {
        out = bgra;
        return;
    }
    // Integer division drops rows and columns that do not fill a whole block; for example, width
    // 1922 at factor 4 gives 480 pixels and ignores the last 2 columns.
    const uint32_t outWidth = width / factor, outHeight = height / factor;
    const uint32_t area = factor * factor;
    out.resize(static_cast<size_t>(outWidth) * outHeight * 4);
    // This holds the B, G, R, A totals for one output row. It is cleared for each output row and
    // filled one input row at a time; at factor 4 a total is at most 16 × 255 = 4080.
    std::vector<uint32_t> sums(static_cast<size_t>(outWidth) * 4);
    for (uint32_t oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (uint32_t dy = 0; dy < factor; ++dy) {
            const uint8_t* row = bgra.data() + (static_cast<size_t>(oy) * factor + dy) * width * 4;
            for (uint32_t ox = 0; ox < outWidth; ++ox) {
                const uint8_t* block = row + static_cast<size_t>(ox) * factor * 4;
                uint32_t* sum = &sums[static_cast<size_t>(ox) * 4];
                for (uint32_t dx = 0; dx < factor; ++dx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += block[dx * 4 + c];
            }
        }
        uint8_t* target = out.data() + static_cast<size_t>(oy) * outWidth * 4;
        for (size_t i = 0; i < sums.size(); ++i)
            target[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
    }
}
