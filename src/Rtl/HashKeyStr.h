// String-keyed intrusive hash tables, used for resource types, effect
// classes, material names, shared textures and the file registry.
//
// An entry derives from THashKeyStr (owns a copy of its key) or
// THashKeyStrPtr (points at a key that outlives it). THashTable links entries
// into chains; a chain is searched oldest first, so the first entry inserted
// under a key is the one found. The comparer decides case sensitivity:
// THashKeyStrCmp (exact) or THashKeyStrCmpI (ASCII letters folded).
// The table does not own its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Rtl/Str.h"

struct THashKeyStrCmp {
    static uint32_t Hash(std::string_view key)
    {
        uint32_t h = 2166136261u;  // FNV-1a
        for (char c : key)
            h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        return h;
    }
    static bool Equal(std::string_view a, std::string_view b) { return a == b; }
};

struct THashKeyStrCmpI {
    static uint32_t Hash(std::string_view key)
    {
        uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ static_cast<uint8_t>(Str::FoldAscii(c))) * 16777619u;
        return h;
    }
    static bool Equal(std::string_view a, std::string_view b) { return Str::EqualsNoCase(a, b); }
};

// Common link of both entry kinds.
class THashKeyStrLink {
public:
    virtual ~THashKeyStrLink() = default;
    virtual std::string_view HashKey() const = 0;

private:
    template <class, class> friend class THashTable;
    THashKeyStrLink* m_hashNext = nullptr;
    bool m_hashLinked = false;
};

// Entry that owns a copy of its key.
class THashKeyStr : public THashKeyStrLink {
public:
    explicit THashKeyStr(std::string_view key = {}) : m_key(key) {}
    std::string_view HashKey() const override { return m_key; }
    const std::string& GetKey() const { return m_key; }
    // Only while the entry is not in a table.
    void SetKey(std::string_view key) { m_key = key; }

private:
    std::string m_key;
};

// Entry that points at a key owned elsewhere.
class THashKeyStrPtr : public THashKeyStrLink {
public:
    explicit THashKeyStrPtr(const std::string* key = nullptr) : m_key(key) {}
    std::string_view HashKey() const override { return m_key ? std::string_view(*m_key) : std::string_view(); }
    void SetKeyPtr(const std::string* key) { m_key = key; }

private:
    const std::string* m_key;
};

// TEntry derives from THashKeyStr or THashKeyStrPtr; TCmp is one of the comparers.
template <class TEntry, class TCmp>
class THashTable {
public:
    explicit THashTable(size_t bucketCount = 64) : m_buckets(bucketCount ? bucketCount : 1, nullptr) {}
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;
    ~THashTable() { Clear(); }

    // Links the entry at the end of its chain. An entry is in at most one table.
    void Insert(TEntry* entry)
    {
        THashKeyStrLink* link = entry;
        if (link->m_hashLinked)
            return;
        THashKeyStrLink** slot = &m_buckets[Bucket(link->HashKey())];
        while (*slot)
            slot = &(*slot)->m_hashNext;
        *slot = link;
        link->m_hashNext = nullptr;
        link->m_hashLinked = true;
        ++m_count;
    }

    // First (oldest) entry whose key matches, or null.
    TEntry* Find(std::string_view key) const
    {
        for (THashKeyStrLink* link = m_buckets[Bucket(key)]; link; link = link->m_hashNext)
            if (TCmp::Equal(link->HashKey(), key))
                return static_cast<TEntry*>(link);
        return nullptr;
    }

    // Unlinks the entry; false when it was not in this table.
    bool Remove(TEntry* entry)
    {
        THashKeyStrLink* link = entry;
        for (THashKeyStrLink** slot = &m_buckets[Bucket(link->HashKey())]; *slot; slot = &(*slot)->m_hashNext) {
            if (*slot == link) {
                *slot = link->m_hashNext;
                link->m_hashNext = nullptr;
                link->m_hashLinked = false;
                --m_count;
                return true;
            }
        }
        return false;
    }

    // Unlinks every entry (entries are not destroyed).
    void Clear()
    {
        for (THashKeyStrLink*& head : m_buckets) {
            while (head) {
                THashKeyStrLink* next = head->m_hashNext;
                head->m_hashNext = nullptr;
                head->m_hashLinked = false;
                head = next;
            }
        }
        m_count = 0;
    }

    size_t Count() const { return m_count; }

    // Calls fn(TEntry*) for every entry, bucket by bucket, oldest first within a chain.
    template <class Fn>
    void ForEach(Fn&& fn) const
    {
        for (THashKeyStrLink* head : m_buckets)
            for (THashKeyStrLink* link = head; link;) {
                THashKeyStrLink* next = link->m_hashNext;
                fn(static_cast<TEntry*>(link));
                link = next;
            }
    }

private:
    size_t Bucket(std::string_view key) const { return TCmp::Hash(key) % m_buckets.size(); }

    std::vector<THashKeyStrLink*> m_buckets;
    size_t m_count = 0;
};
