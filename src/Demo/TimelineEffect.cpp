// CDemoEffect: commands, parameters, resource slots of a timeline entry.
#include "Demo/TimelineEffect.h"

#include <algorithm>
#include <cmath>

#include "Demo/Demo.h"
#include "Demo/Resource.h"
#include "Rtl/Str.h"

namespace {
// RemoveCommand takes the first command closer than this to the given time.
constexpr float kCommandTimeTolerance = 0.001f;
} // namespace

CDemoEffect::~CDemoEffect() = default;

// ---------------------------------------------------------------- commands

void CDemoEffect::AddCommand(float time, std::string_view text)
{
    // Goes through AddCommands, so a single command gets the same sort, revision bump and replay.
    AddCommands({{time, std::string(text)}});
}

void CDemoEffect::AddCommands(const std::vector<std::pair<float, std::string>>& commands)
{
    for (const auto& [time, text] : commands)
        m_commands.Add({time, text});
    // A stable sort keeps commands with equal times in the order they were added. Example: "a" at
    // 2.0, then "b" at 2.0, leaves "a" before "b".
    std::stable_sort(m_commands.begin(), m_commands.end(),
                     [](const SCommand& a, const SCommand& b) { return a.time < b.time; });
    TimelineChanged();
    // A new command may lie behind the clock: replay from the start next frame.
    CDemo::ReplayCommandsOfCurrent();
}

// Either output pointer may be null. The returned text points into the stored string and is valid
// until the command list changes.
bool CDemoEffect::GetCommand(uint32_t index, float* time, const char** text) const
{
    if (index >= m_commands.Count())
        return false;
    if (time)
        *time = m_commands[index].time;
    if (text)
        *text = m_commands[index].text.c_str();
    return true;
}

void CDemoEffect::RemoveCommand(float time)
{
    for (size_t i = 0; i < m_commands.Count(); ++i) {
        // Only the first match is removed, and the list is sorted, so that is the earliest one.
        // Example: RemoveCommand(1.0f) removes a command at 1.0005 but not one at 1.002.
        if (std::fabs(m_commands[i].time - time) < kCommandTimeTolerance) {
            m_commands.RemoveAt(i);
            TimelineChanged();
            return;
        }
    }
}

// ---------------------------------------------------------------- parameters

CParam* CDemoEffect::GetParam(uint32_t index) const
{
    return index < m_params.Count() ? m_params[index].get() : nullptr;
}

CParam* CDemoEffect::AddParam(int32_t kind, std::string_view name)
{
    // Add returns the new element's index; the parameter itself stays owned by m_params.
    const size_t index = m_params.Add(CreateParam(kind, name));
    return m_params[index].get();
}

CParam* CDemoEffect::FindParam(std::string_view name) const
{
    for (const auto& param : m_params)
        if (param->GetName() == name)
            return param.get();
    return nullptr;
}

// A name removed earlier gets its old parameter object back from m_removedParams, with whatever
// state it held. Otherwise a new float parameter is appended. Either way the extra parameters are
// sorted again, so the new one's index is not simply the last.
CParam* CDemoEffect::AddExtraParam(std::string_view name)
{
    CParam* added = nullptr;
    for (size_t i = 0; i < m_removedParams.Count(); ++i) {
        if (m_removedParams[i]->GetName() == name) {
            added = m_removedParams[i].get();
            m_params.Add(std::move(m_removedParams[i]));
            m_removedParams.RemoveAt(i);
            break;
        }
    }
    if (!added) {
        auto param = std::make_unique<CParamFloat>(name);
        added = param.get();
        const size_t index = m_params.Add(std::move(param));
        // Set only once, to the first parameter ever created here. Example: 5 declared parameters
        // make it 5.
        if (m_firstExtraParam == -1)
            m_firstExtraParam = static_cast<int32_t>(index);
    }
    SortExtraParams();
    return added;
}

void CDemoEffect::RemoveExtraParam(std::string_view name)
{
    for (size_t i = 0; i < m_params.Count(); ++i) {
        if (m_params[i]->GetName() == name) {
            // The parameter is kept, not destroyed, so AddExtraParam with the same name can
            // restore it.
            m_removedParams.Add(std::move(m_params[i]));
            m_params.RemoveAt(i);
            SortExtraParams();
            return;
        }
    }
}

void CDemoEffect::SortExtraParams()
{
    // Nothing to sort unless at least two parameters start at m_firstExtraParam. Example: first
    // extra 5 with 6 parameters returns early.
    if (m_firstExtraParam < 0 || m_params.Count() < static_cast<size_t>(m_firstExtraParam) + 2)
        return;
    std::stable_sort(m_params.begin() + m_firstExtraParam, m_params.end(),
                     [](const std::unique_ptr<CParam>& a, const std::unique_ptr<CParam>& b) {
                         return Str::CompareUtf16(a->GetName(), b->GetName()) < 0;
                     });
}

void CDemoEffect::ReservedPair(int32_t* a, int32_t* b) const
{
    if (a)
        *a = 0;
    if (b)
        *b = 0;
}

// ---------------------------------------------------------------- resources

IResource* CDemoEffect::GetResource(uint32_t slot) const
{
    // Null past the end and for a slot with nothing bound.
    return slot < m_bound.Count() ? m_bound[slot] : nullptr;
}

bool CDemoEffect::GetResourceSlot(uint32_t slot, const char** name, const char** type) const
{
    if (slot >= m_bound.Count())
        return false;
    // Declarations are stored as two strings per slot: the name at 2 x slot, the type name at 2 x
    // slot + 1.
    if (name)
        *name = m_slotDeclarations[2 * slot].c_str();
    if (type)
        *type = m_slotDeclarations[2 * slot + 1].c_str();
    return true;
}

void CDemoEffect::AddResourceSlot(std::string_view name, std::string_view type)
{
    m_slotDeclarations.Add(std::string(name));
    m_slotDeclarations.Add(std::string(type));
    // m_bound grows by one per slot, in step with the declarations, so both index a slot the same
    // way.
    m_bound.Add(nullptr);
}

void CDemoEffect::SetResource(uint32_t slot, IResource* resource)
{
    // A null resource or a slot past the end leaves the current binding unchanged.
    if (!resource || slot >= m_bound.Count())
        return;
    // Binds only when the resource's type equals the slot's declared type, ignoring case
    // ("Texture" fits "texture"). A mismatch leaves the previous binding in place.
    if (Str::EqualsNoCase(resource->GetType(), m_slotDeclarations[2 * slot + 1]))
        m_bound[slot] = resource;
}
