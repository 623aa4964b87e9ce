// CTimelineIndex against the command pass's own rule, effect by effect: the
// shown effect of each layer at every time where that can change (and just
// around it), and which spans of time hold a command.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Demo/TimelineEffect.h"
#include "Demo/TimelineIndex.h"

namespace {

struct SEffectRow {
    uint32_t id, layer;
    float start, length;
    std::vector<float> commands;  // relative times
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Overlaps, equal ids' layers, touching ends, empty and negative lengths, an
// effect starting before 0, unbounded and not-a-number spans, a high layer.
const SEffectRow kRows[] = {
    {0, 0, 0.0f, 10.0f, {0.0f, 2.5f}},
    {1, 0, 5.0f, 2.0f, {}},
    {2, 0, 7.0f, 3.0f, {1.0f}},
    {3, 1, -2.0f, 4.0f, {}},
    {4, 1, 1.0f, 0.0f, {0.0f}},
    {5, 1, 3.0f, -1.0f, {}},
    {7, 2, 0.1f, 0.2f, {0.05f}},
    {8, 2, 0.0f, kInf, {}},
    {9, 3, kNaN, 5.0f, {1.0f}},
    {10, 3, 4.0f, kNaN, {}},
    {12, 40, 9.0f, 1.0f, {}},
    {13, 0, 6.0f, 0.5f, {}},
};

class CIndexed {
public:
    CIndexed()
    {
        for (const SEffectRow& row : kRows) {
            auto effect = std::make_unique<CDemoEffect>();
            effect->SetId(row.id);
            effect->SetLayer(row.layer);
            effect->SetStart(row.start);
            effect->SetLength(row.length);
            for (float time : row.commands)
                effect->AddCommand(time, "c");
            if (m_array.Count() < row.id + 1)
                m_array.Resize(row.id + 1, nullptr);
            m_array[row.id] = effect.get();
            m_effects.push_back(std::move(effect));
        }
    }
    TArray<IEffect*> m_array{64};
    std::vector<std::unique_ptr<CDemoEffect>> m_effects;
};

// The command pass's rule, walked over every effect in id order.
void WalkActive(const TArray<IEffect*>& effects, float now, TArray<IEffect*>& active)
{
    for (IEffect*& entry : active)
        entry = nullptr;
    for (IEffect* effect : effects) {
        if (!effect)
            continue;
        const float start = effect->GetStart();
        if (!(start <= now && start + effect->GetLength() > now))
            continue;
        if (active.Count() < effect->GetLayer() + 1)
            active.Resize(effect->GetLayer() + 1, nullptr);
        active[effect->GetLayer()] = effect;
    }
}

std::vector<float> ProbeTimes()
{
    std::vector<float> times = {-kInf, -5.0f, 0.0f, 100.0f, kInf, kNaN};
    for (const SEffectRow& row : kRows)
        for (float t : {row.start, row.start + row.length}) {
            if (!std::isfinite(t))
                continue;
            times.push_back(t);
            times.push_back(std::nextafter(t, -kInf));
            times.push_back(std::nextafter(t, kInf));
        }
    return times;
}

TEST(TimelineIndex, EachLayerShowsWhatTheWalkOverEveryEffectPicks)
{
    CIndexed timeline;
    CTimelineIndex index;
    ASSERT_TRUE(index.Build(timeline.m_array));
    TArray<IEffect*> walked{64}, indexed{64};
    for (float now : ProbeTimes()) {
        WalkActive(timeline.m_array, now, walked);
        index.FillActive(now, indexed);
        ASSERT_EQ(indexed.Count(), walked.Count()) << "at " << now;
        for (size_t layer = 0; layer < walked.Count(); ++layer)
            EXPECT_EQ(indexed[layer], walked[layer]) << "layer " << layer << " at " << now;
    }
}

TEST(TimelineIndex, ACommandIsDueWhenItsTimeLiesInTheSpan)
{
    CIndexed timeline;
    CTimelineIndex index;
    ASSERT_TRUE(index.Build(timeline.m_array));
    // Absolute command times: 0, 2.5 (effect 0), 8 (2), 1 (4), 0.15 (7); effect 9's is NaN.
    const struct {
        float from, now;
        bool due;
    } cases[] = {
        {-1.0f, 0.0f, true},    // 0 lies in (-1, 0]
        {0.0f, 0.0f, true},     // at 0 while the span starts at 0
        {0.0f, 0.1f, true},
        {0.2f, 0.9f, false},
        {0.9f, 1.0f, true},     // the end is inside
        {1.0f, 2.4f, false},    // the start is not
        {2.5f, 7.9f, false},
        {2.4f, 2.5f, true},
        {8.0f, 100.0f, false},
        {0.15f, 0.15f, false},
        {-kInf, kInf, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.AnyCommandDue(c.from, c.now), c.due) << "(" << c.from << ", " << c.now << "]";
}

} // namespace
