// Gr::CDevice: capability flags, clip planes and the display-mode settings
// with their given-bits and pending changes.
#include "Dx9/GrDevice.h"

namespace Gr {

namespace {
bool ValidSetting(int mode, int setting)
{
    // Both indices are checked, so every accessor ignores an out-of-range mode or setting instead
    // of indexing m_settings.
    return mode >= 0 && mode < kModeCount && setting >= 0 && setting < kSettingCount;
}
} // namespace

uint32_t CDevice::GetModeSetting(int mode, int setting) const
{
    return ValidSetting(mode, setting) ? m_settings[mode][setting] : 0;
}

bool CDevice::IsSettingGiven(int mode, int setting) const
{
    // Each mode keeps one given-bit per setting in m_given; eight settings fit in the 32 bits.
    return ValidSetting(mode, setting) && ((m_given[mode] >> setting) & 1);
}

bool CDevice::StoreSetting(int mode, int setting, uint32_t value)
{
    // An equal value returns false without setting the given-bit, so storing 0 into a still-zero
    // slot leaves that setting ungiven.
    if (!ValidSetting(mode, setting) || m_settings[mode][setting] == value)
        return false;
    m_settings[mode][setting] = value;
    m_given[mode] |= 1u << setting;
    return true;
}

void CDevice::SetModeSetting(int mode, int setting, uint32_t value)
{
    if (!ValidSetting(mode, setting))
        return;
    m_settings[mode][setting] = value;
    m_given[mode] |= 1u << setting;
    // Unlike StoreSetting, this always stores and marks the setting given. Pending flags are
    // raised only for the current mode, and only for position, refresh, vsync and size.
    if (mode != m_mode)
        return;
    switch (setting) {
    case GR_SET_X:
    case GR_SET_Y: m_pending |= GR_PENDING_MOVE; break;
    case GR_SET_REFRESH:
    case GR_SET_VSYNC: m_pending |= GR_PENDING_REFRESH; break;
    case GR_SET_WIDTH:
    case GR_SET_HEIGHT: m_pending |= GR_PENDING_SIZE; break;
    default: break;
    }
}

void CDevice::SetMode(int mode)
{
    if (mode == m_mode || mode < 0 || mode >= kModeCount)
        return;
    m_pending |= GR_PENDING_MODE;
    m_mode = mode;
}

void CDevice::SetClipPlanes(uint32_t count, const SPlane* planes)
{
    // Null planes clear every clip plane, whatever count was passed.
    if (!planes)
        count = 0;
    m_clipPlanes.Resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_clipPlanes[i] = planes[i];
    m_clipPlaneCount = count;
}

} // namespace Gr
