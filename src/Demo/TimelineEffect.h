// IEffect: one timeline entry (an effect instance with its start, length,
// layer, parameters, resource slots and timed commands), and CDemoEffect, the
// base every effect class derives from; a plain CDemoEffect draws nothing.
//
// Declaring an effect's interface (what the script interface does while an
// instance is created): AddParam per parameter, AddResourceSlot per slot.
// Extra parameters (named in script.xml but not declared) follow the declared
// ones, kept sorted by name in UTF-16 order. Ownership: the demo owns its
// effects and calls Release; an effect owns its parameters, never the
// resources bound to it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Demo/FrameInfo.h"
#include "Demo/Param.h"
#include "Rtl/Array.h"

class IResource;

class IEffect {
public:
    virtual void AddCommand(float time, std::string_view text) = 0;
    virtual float ReservedFloat() const = 0;
    // The command's time (relative to the start) and text; false past the end.
    virtual bool GetCommand(uint32_t index, float* time, const char** text) const = 0;
    virtual uint32_t GetCommandCount() const = 0;
    virtual uint32_t GetId() const = 0;
    virtual uint32_t GetLayer() const = 0;
    virtual float GetLength() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual CParam* GetParam(uint32_t index) const = 0;
    virtual uint32_t GetParamCount() const = 0;
    virtual IResource* GetResource(uint32_t slot) const = 0;
    virtual uint32_t GetResourceSlotCount() const = 0;
    // The slot's name and declared type name; false past the end.
    virtual bool GetResourceSlot(uint32_t slot, const char** name, const char** type) const = 0;
    virtual float GetStart() const = 0;
    virtual const std::string& GetClassName() const = 0;
    virtual CParam* AddExtraParam(std::string_view name) = 0;
    virtual void RemoveExtraParam(std::string_view name) = 0;
    virtual void ReservedPair(int32_t* a, int32_t* b) const = 0;
    virtual int32_t GetFirstExtraParam() const = 0;
    virtual void Release() = 0;
    virtual void RemoveCommand(float time) = 0;
    virtual void SetId(uint32_t id) = 0;
    virtual void SetLayer(uint32_t layer) = 0;
    virtual void SetLength(float length) = 0;
    virtual void SetName(std::string_view name) = 0;
    virtual void SetResource(uint32_t slot, IResource* resource) = 0;
    virtual void SetStart(float start) = 0;
    virtual ~IEffect() = default;
    virtual void ExecuteCommand(std::string_view text) = 0;
    virtual void Render(const FrameInfo& frame) = 0;
};

class CDemoEffect : public IEffect {
public:
    CDemoEffect() = default;
    ~CDemoEffect() override;
    CDemoEffect(const CDemoEffect&) = delete;
    CDemoEffect& operator=(const CDemoEffect&) = delete;

    void AddCommand(float time, std::string_view text) override;
    float ReservedFloat() const override { return 0.0f; }
    bool GetCommand(uint32_t index, float* time, const char** text) const override;
    uint32_t GetCommandCount() const override { return static_cast<uint32_t>(m_commands.Count()); }
    uint32_t GetId() const override { return m_id; }
    uint32_t GetLayer() const override { return m_layer; }
    float GetLength() const override { return m_length; }
    const std::string& GetName() const override { return m_name; }
    CParam* GetParam(uint32_t index) const override;
    uint32_t GetParamCount() const override { return static_cast<uint32_t>(m_params.Count()); }
    IResource* GetResource(uint32_t slot) const override;
    uint32_t GetResourceSlotCount() const override { return static_cast<uint32_t>(m_bound.Count()); }
    bool GetResourceSlot(uint32_t slot, const char** name, const char** type) const override;
    float GetStart() const override { return m_start; }
    const std::string& GetClassName() const override { return m_className; }
    CParam* AddExtraParam(std::string_view name) override;
    void RemoveExtraParam(std::string_view name) override;
    void ReservedPair(int32_t* a, int32_t* b) const override;
    int32_t GetFirstExtraParam() const override { return m_firstExtraParam; }
    void Release() override { delete this; }
    void RemoveCommand(float time) override;
    void SetId(uint32_t id) override
    {
        m_id = id;
        TimelineChanged();
    }
    void SetLayer(uint32_t layer) override
    {
        m_layer = layer;
        TimelineChanged();
    }
    void SetLength(float length) override
    {
        m_length = length;
        TimelineChanged();
    }
    void SetName(std::string_view name) override { m_name = name; }
    void SetResource(uint32_t slot, IResource* resource) override;
    void SetStart(float start) override
    {
        m_start = start;
        TimelineChanged();
    }
    void ExecuteCommand(std::string_view) override {}
    void Render(const FrameInfo&) override {}

    // ---- declaring the interface
    // Appends a new parameter of a kind (see CreateParam) and returns it.
    CParam* AddParam(int32_t kind, std::string_view name);
    // Appends many commands with one sort, as AddCommand per command would end.
    void AddCommands(const std::vector<std::pair<float, std::string>>& commands);
    // Declares a slot (no check for an existing one of that name); the slot starts empty.
    void AddResourceSlot(std::string_view name, std::string_view type);
    void SetClassName(std::string_view name) { m_className = name; }
    // The first parameter named exactly `name`, or null.
    CParam* FindParam(std::string_view name) const;
    // The demo's timeline revision, raised whenever this effect's start,
    // length, layer, id or commands change (null: not in a demo).
    void AttachTimeline(uint64_t* revision) { m_timelineRevision = revision; }

private:
    struct SCommand {
        float time;
        std::string text;
    };
    // Sorts the parameters from the first extra one on by name (UTF-16 order).
    void SortExtraParams();
    void TimelineChanged()
    {
        if (m_timelineRevision)
            ++*m_timelineRevision;
    }

    TArray<SCommand> m_commands{16};
    uint32_t m_id = 0;
    uint32_t m_layer = 0;
    float m_length = 0.0f;
    std::string m_name;
    TArray<std::unique_ptr<CParam>> m_params{64};
    TArray<std::unique_ptr<CParam>> m_removedParams{64};
    int32_t m_firstExtraParam = -1;
    TArray<std::string> m_slotDeclarations{16};  // name, type name per slot
    TArray<IResource*> m_bound{64};
    float m_start = 0.0f;
    std::string m_className;
    uint64_t* m_timelineRevision = nullptr;
};
