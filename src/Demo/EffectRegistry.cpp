// The effect registry.
#include "Demo/EffectRegistry.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Rtl/HashKeyStr.h"
#include "Rtl/Str.h"

namespace {

struct SEffectEntry : THashKeyStrPtr {
    EffectInfo info;
};

class CEffectRegistry {
public:
    // Each call re-sorts the whole list, so registering n classes costs n sorts. The sort is
    // stable, so entries with equal names keep their registration order when enumerated.
    void Register(const std::string* name, int32_t kind, EffectFactory factory, void* userData)
    {
        auto entry = std::make_unique<SEffectEntry>();
        entry->info = {name, kind, factory, userData};
        entry->SetKeyPtr(name);
        m_byName.Insert(entry.get());
        m_sorted.push_back(std::move(entry));
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const auto& a, const auto& b) {
            return Str::CompareUtf16(*a->info.name, *b->info.name) < 0;
        });
    }

    // Matches by pointer identity and removes only the first entry with that pointer. An unknown
    // pointer is ignored.
    void Unregister(const std::string* name)
    {
        auto found = std::find_if(m_sorted.begin(), m_sorted.end(),
                                  [name](const auto& entry) { return entry->info.name == name; });
        if (found == m_sorted.end())
            return;
        // The entry leaves the hash table before the erase, because erasing destroys the entry the
        // table still links to.
        m_byName.Remove(found->get());
        m_sorted.erase(found);
    }

    const EffectInfo* Find(std::string_view name) const
    {
        const SEffectEntry* entry = m_byName.Find(name);
        return entry ? &entry->info : nullptr;
    }

    // An index past the end gives null rather than failing.
    const EffectInfo* At(size_t index) const { return index < m_sorted.size() ? &m_sorted[index]->info : nullptr; }
    size_t Count() const { return m_sorted.size(); }

private:
    // Declared first so that it dies last: the table unlinks the entries it owns.
    std::vector<std::unique_ptr<SEffectEntry>> m_sorted;
    THashTable<SEffectEntry, THashKeyStrCmp> m_byName{8};
};

// The table is built on first use, so registration works from any start-up code that runs before
// it.
CEffectRegistry& Registry()
{
    static CEffectRegistry registry;
    return registry;
}

} // namespace

void RegisterEffect(const std::string* name, int32_t kind, EffectFactory factory, void* userData)
{
    Registry().Register(name, kind, factory, userData);
}

void UnregisterEffect(const std::string* name)
{
    Registry().Unregister(name);
}

const EffectInfo* FindEffect(std::string_view name)
{
    return Registry().Find(name);
}

const char* GetEffectClassAt(size_t index, int32_t* kind)
{
    const EffectInfo* info = Registry().At(index);
    // The kind pointer may be null. If it is given, it gets 0 past the end.
    if (kind)
        *kind = info ? info->kind : 0;
    return info ? info->name->c_str() : nullptr;
}

size_t EffectClassCount()
{
    return Registry().Count();
}
