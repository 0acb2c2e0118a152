/*
 * Creates and owns the game's spaces, and hands them out by index with null for anything out of
 * range.
 */
#include "vykScene/creature/CommonSpaceManager.h"

#include <algorithm>

// The overlay count is clamped against the further count already stored: (3, 5) gives 3 and 3,
// (-2, 4) gives 0 and 0.
CommonSpaceManager::CommonSpaceManager(int32_t furtherSpaceCount, int32_t overlaySpaceCount)
    : m_commonSpace(new (vyk::AllocKind::TqCommon) vyk::Space), m_furtherSpaceCount(std::max(furtherSpaceCount, 0)),
      m_overlaySpaceCount(std::clamp(overlaySpaceCount, 0, m_furtherSpaceCount))
{
    m_spaces.reset(new (vyk::AllocKind::TqCommon) std::unique_ptr<vyk::Space>[size_t(m_furtherSpaceCount)]);
    for (int32_t index = 0; index < m_furtherSpaceCount; ++index)
        m_spaces[size_t(index)].reset(new (vyk::AllocKind::TqCommon) vyk::Space);
}

vyk::Space* CommonSpaceManager::FurtherSpace(int32_t index) const
{
    return index >= 0 && index < m_furtherSpaceCount ? m_spaces[size_t(index)].get() : nullptr;
}

vyk::Space* CommonSpaceManager::OverlaySpace(int32_t index) const
{
    // A negative index passes this test and is refused by FurtherSpace.
    return index < m_overlaySpaceCount ? FurtherSpace(index) : nullptr;
}

vyk::Space* CommonSpaceManager::Common()
{
    const CommonSpaceManager* manager = Instance();
    return manager ? manager->CommonSpace() : nullptr;
}
