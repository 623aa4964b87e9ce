// The effect registry: maps an effect class name (as script.xml and the
// timeline write it) to a factory. It is one process-wide table owned by the
// demo core; the effect framework registers its built-in classes ("colorClear")
// at start-up (FX/FxStartup.h), script classes are added while their script
// runs and withdrawn by identity of their name pointer. Lookups are exact
// (case-sensitive) and find the oldest of equal names; enumeration walks the
// entries sorted by name in UTF-16 code-unit order. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class IEffect;

// Kinds reported by enumeration.
enum EEffectKind : int32_t {
    EFFECT_KIND_BUILTIN = 1,
    EFFECT_KIND_SCRIPT = 3,
};

using EffectFactory = IEffect* (*)(void* userData);

struct EffectInfo {
    const std::string* name = nullptr;  // not owned: outlives the registration
    int32_t kind = 0;
    EffectFactory factory = nullptr;
    void* userData = nullptr;
};

// Adds an entry; a name already present gets a second one, found after the first.
void RegisterEffect(const std::string* name, int32_t kind, EffectFactory factory, void* userData);
// Removes the entry registered with this very name pointer (not an equal text).
void UnregisterEffect(const std::string* name);
// The oldest entry of exactly this name, or null.
const EffectInfo* FindEffect(std::string_view name);
// The name at a sorted index and its kind; null and kind 0 past the end.
const char* GetEffectClassAt(size_t index, int32_t* kind);
size_t EffectClassCount();
