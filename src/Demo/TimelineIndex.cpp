// CTimelineIndex: per-layer change points of the shown effect, and the sorted
// absolute times of all commands.
#include "Demo/TimelineIndex.h"

#include <algorithm>
#include <map>
#include <set>

#include "Demo/TimelineEffect.h"

namespace {

// One shown interval of an effect on its layer; id is the effect's index in the array, and
// FillActive hands out the effect at that index.
struct SSpan {
    float start, end;  // shown for start <= t < end (computed as the command pass computes it)
    uint32_t id;
};

} // namespace

// Everything is cleared and m_usable dropped first, so a build that fails part-way leaves the
// index unusable instead of half-filled. Spans are grouped by layer in an ordered map, so m_layers
// comes out in ascending layer order.
bool CTimelineIndex::Build(const TArray<IEffect*>& effects)
{
    m_layers.clear();
    m_commandTimes.clear();
    m_usable = false;
    std::map<uint32_t, std::vector<SSpan>> spans;
    for (size_t id = 0; id < effects.Count(); ++id) {
        IEffect* effect = effects[id];
        if (!effect)
            continue;
        if (!dynamic_cast<CDemoEffect*>(effect))
            return false;
        const float start = effect->GetStart();
        const float end = start + effect->GetLength();
        if (start < end)  // otherwise (and for NaN) never shown
            spans[effect->GetLayer()].push_back({start, end, static_cast<uint32_t>(id)});
        float time = 0.0f;
        // Commands are numbered from 0 and read until GetCommand returns false. Each time is
        // offset by the effect's start, so times are absolute.
        for (uint32_t i = 0; effect->GetCommand(i, &time, nullptr); ++i) {
            const float at = start + time;
            // This drops NaN times, which would break the ordering that the sort and the binary
            // searches rely on.
            if (at == at)
                m_commandTimes.push_back(at);
        }
    }
    std::sort(m_commandTimes.begin(), m_commandTimes.end());
    for (auto& [layer, list] : spans) {
        // Sweep the change points in order, keeping the set of effects shown.
        std::vector<float> points;
        for (const SSpan& span : list) {
            points.push_back(span.start);
            points.push_back(span.end);
        }
        std::sort(points.begin(), points.end());
        // Equal change points merge into one entry. For example, spans [0,2) and [2,5) give the
        // points 0, 2 and 5.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        std::sort(list.begin(), list.end(), [](const SSpan& a, const SSpan& b) { return a.start < b.start; });
        std::vector<SSpan> byEnd = list;
        std::sort(byEnd.begin(), byEnd.end(), [](const SSpan& a, const SSpan& b) { return a.end < b.end; });
        SLayer entry;
        entry.layer = layer;
        std::set<uint32_t> shown;
        size_t nextStart = 0, nextEnd = 0;
        for (const float point : points) {
            // Ends are applied before starts at the same point because a span excludes its end. An
            // effect ending at 2 leaves the set before one starting at 2 joins it.
            for (; nextEnd < byEnd.size() && byEnd[nextEnd].end <= point; ++nextEnd)
                shown.erase(byEnd[nextEnd].id);
            for (; nextStart < list.size() && list[nextStart].start <= point; ++nextStart)
                if (list[nextStart].end > point)
                    shown.insert(list[nextStart].id);
            entry.times.push_back(point);
            // The set is ordered, so rbegin is the highest id. If effects 3 and 7 are both shown,
            // 7 wins.
            entry.shown.push_back(shown.empty() ? nullptr : effects[*shown.rbegin()]);
        }
        m_layers.push_back(std::move(entry));
    }
    m_usable = true;
    return true;
}

bool CTimelineIndex::AnyCommandDue(float from, float now) const
{
    // This is the first command time strictly after from. If it is at most now, a command lies in
    // (from, now].
    const auto after = std::upper_bound(m_commandTimes.begin(), m_commandTimes.end(), from);
    if (after != m_commandTimes.end() && *after <= now)
        return true;
    // The range is open at from, so a command at exactly 0 would never count without this. With
    // from = 0 and now = 0.016, a command at 0 counts.
    return from == 0.0f && std::binary_search(m_commandTimes.begin(), m_commandTimes.end(), 0.0f);
}

void CTimelineIndex::FillActive(float now, TArray<IEffect*>& active) const
{
    for (IEffect*& entry : active)
        entry = nullptr;
    // A NaN time leaves every entry cleared.
    if (!(now == now))
        return;
    for (const SLayer& layer : m_layers) {
        // at counts the change points at or before now. A value of 0 means now is before every
        // span on this layer starts.
        const size_t at = static_cast<size_t>(std::upper_bound(layer.times.begin(), layer.times.end(), now) -
                                              layer.times.begin());
        IEffect* shown = at ? layer.shown[at - 1] : nullptr;
        if (!shown)
            continue;
        // The array only grows for layers that show something, and any new slots start as nullptr.
        if (active.Count() < static_cast<size_t>(layer.layer) + 1)
            active.Resize(static_cast<size_t>(layer.layer) + 1, nullptr);
        active[layer.layer] = shown;
    }
}
