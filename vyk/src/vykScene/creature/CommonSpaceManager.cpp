#include "vykScene/creature/CommonSpaceManager.h"

CommonSpaceManager::CommonSpaceManager() : m_commonSpace(new (vyk::AllocKind::TqCommon) vyk::Space)
{
    for (std::unique_ptr<vyk::Space>& space : m_spaces)
        space.reset(new (vyk::AllocKind::TqCommon) vyk::Space);
}

vyk::Space* CommonSpaceManager::FurtherSpace(int32_t index) const
{
    return index >= 0 && index < kFurtherSpaceCount ? m_spaces[index].get() : nullptr;
}

vyk::Space* CommonSpaceManager::Common()
{
    const CommonSpaceManager* manager = Instance();
    return manager ? manager->CommonSpace() : nullptr;
}
