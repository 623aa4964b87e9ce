// CTimelineIndex: the timeline arranged for the command pass's two questions,
// so that a frame costs what it shows and fires instead of the timeline's
// length: which effect each layer shows at a time (per layer, the times at
// which that changes and the effect shown from each on), and whether any
// command falls within a span of time (every command's absolute time, sorted).
// The demo builds it from its effect array and builds it again whenever the
// timeline's revision moves (an effect added, removed, moved or given commands).
#pragma once

#include <cstdint>
#include <vector>

#include "Rtl/Array.h"

class IEffect;

class CTimelineIndex {
public:
    // Indexes the effect array (index = id). False, and unusable, when an
    // effect's timing cannot be indexed (it is not a CDemoEffect).
    bool Build(const TArray<IEffect*>& effects);
    bool Usable() const { return m_usable; }
    // True when some effect (active or not) has a command whose absolute time
    // a lies in (from, now], or is 0 while from is 0: the command pass may fire.
    bool AnyCommandDue(float from, float now) const;
    // What the command pass leaves in the active array when no command fires:
    // every entry cleared, then for each layer the highest-id effect with
    // start <= now < start + length, the array grown as that pass grows it.
    void FillActive(float now, TArray<IEffect*>& active) const;

private:
    struct SLayer {
        uint32_t layer = 0;
        std::vector<float> times;      // ascending; from times[i] on, shown[i] (or none)
        std::vector<IEffect*> shown;
    };
    bool m_usable = false;
    std::vector<SLayer> m_layers;      // layers that have effects, ascending
    std::vector<float> m_commandTimes; // ascending
};
