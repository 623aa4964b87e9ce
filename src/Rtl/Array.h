// TArray: a contiguous growable array that keeps element order and grows its
// capacity by a fixed per-array step (64 for the demo's effect, layer and
// resource arrays). Removal moves later elements down.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class TArray {
public:
    explicit TArray(size_t growthStep = 64) : m_step(growthStep ? growthStep : 1) {}

    size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    size_t Capacity() const { return m_items.capacity(); }
    size_t GrowthStep() const { return m_step; }

    T& operator[](size_t index) { return m_items[index]; }
    const T& operator[](size_t index) const { return m_items[index]; }
    T* Data() { return m_items.data(); }
    const T* Data() const { return m_items.data(); }

    // Appends and returns the new element's index.
    size_t Add(T value)
    {
        Reserve(m_items.size() + 1);
        m_items.push_back(std::move(value));
        return m_items.size() - 1;
    }
    // Inserts before index; an index at or past the end appends.
    void Insert(size_t index, T value)
    {
        Reserve(m_items.size() + 1);
        if (index > m_items.size())
            index = m_items.size();
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
    }
    void RemoveAt(size_t index) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index)); }
    // Grows (never shrinks) to count elements, filling with value.
    void Resize(size_t count, const T& value = T())
    {
        Reserve(count);
        m_items.resize(count, value);
    }
    void Clear() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    // Capacity moves in whole steps so that the growth pattern is the specified one.
    void Reserve(size_t needed)
    {
        if (needed <= m_items.capacity())
            return;
        const size_t steps = (needed + m_step - 1) / m_step;
        m_items.reserve(steps * m_step);
    }

    std::vector<T> m_items;
    size_t m_step;
};
