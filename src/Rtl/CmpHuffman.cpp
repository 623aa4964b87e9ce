// Huffman code lengths (two-queue construction, then a length limit) and the
// downward canonical codes of the Cmp format.
#include "Rtl/CmpHuffman.h"

#include <algorithm>
#include <vector>

#include "Rtl/CmpFormat.h"

namespace CmpHuffman {

namespace {

// Depth of every leaf of a Huffman tree over leaf weights sorted ascending,
// built with two queues (leaves, then merged nodes, both in ascending order).
std::vector<int> LeafDepths(const std::vector<uint64_t>& weights)
{
    const size_t leaves = weights.size();
    std::vector<uint64_t> weight(weights);
    weight.resize(2 * leaves - 1);
    std::vector<size_t> parent(2 * leaves - 1, 0);
    size_t nextLeaf = 0, nextNode = leaves;
    auto takeSmallest = [&](size_t created) {
        if (nextLeaf < leaves && (nextNode == created || weight[nextLeaf] <= weight[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    for (size_t created = leaves; created < 2 * leaves - 1; ++created) {
        const size_t a = takeSmallest(created);
        const size_t b = takeSmallest(created);
        weight[created] = weight[a] + weight[b];
        parent[a] = parent[b] = created;
    }
    std::vector<int> depth(2 * leaves - 1, 0);
    for (size_t node = 2 * leaves - 2; node-- > 0;)
        depth[node] = depth[parent[node]] + 1;
    depth.resize(leaves);
    return depth;
}

// Moves codes deeper than maxLength up to it, then lengthens shorter codes
// until the lengths fit the code space again (Kraft sum exactly 1).
void LimitLengths(std::vector<uint32_t>& perLength, int maxLength)
{
    for (size_t length = maxLength + 1; length < perLength.size(); ++length) {
        perLength[maxLength] += perLength[length];
        perLength[length] = 0;
    }
    uint64_t total = 0;
    for (int length = 1; length <= maxLength; ++length)
        total += uint64_t(perLength[length]) << (maxLength - length);
    while (total > (uint64_t(1) << maxLength)) {
        // Take a leaf from the deepest level and hang it, with a leaf from the
        // deepest level that has room above it, one level lower.
        --perLength[maxLength];
        for (int length = maxLength - 1; length > 0; --length)
            if (perLength[length]) {
                --perLength[length];
                perLength[length + 1] += 2;
                break;
            }
        --total;
    }
}

} // namespace

void BuildLengths(const uint32_t* freq, size_t n, int maxLength, uint8_t* lengths)
{
    std::fill(lengths, lengths + n, uint8_t(0));
    std::vector<size_t> present;
    for (size_t s = 0; s < n; ++s)
        if (freq[s])
            present.push_back(s);
    if (present.size() < 2)
        return;
    // Ascending frequency; equal ones by symbol, so the result is repeatable.
    std::stable_sort(present.begin(), present.end(), [&](size_t a, size_t b) { return freq[a] < freq[b]; });
    std::vector<uint64_t> weights;
    for (size_t s : present)
        weights.push_back(freq[s]);
    const std::vector<int> depth = LeafDepths(weights);

    std::vector<uint32_t> perLength(std::max<size_t>(maxLength, *std::max_element(depth.begin(), depth.end())) + 1);
    for (int d : depth)
        ++perLength[d];
    LimitLengths(perLength, maxLength);
    // The rarest symbols take the longest codes.
    size_t next = 0;
    for (int length = maxLength; length > 0; --length)
        for (uint32_t i = 0; i < perLength[length]; ++i)
            lengths[present[next++]] = uint8_t(length);
}

bool AssignCodes(const uint8_t* lengths, size_t n, uint32_t* codes)
{
    uint32_t count[CmpFormat::kMaxCodeLength + 1] = {};
    for (size_t s = 0; s < n; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    uint32_t next[CmpFormat::kMaxCodeLength + 1];
    if (!CmpFormat::FirstCodes(count, next))
        return false;
    for (size_t s = 0; s < n; ++s)
        codes[s] = lengths[s] ? next[lengths[s]]-- : 0;
    return true;
}

} // namespace CmpHuffman
