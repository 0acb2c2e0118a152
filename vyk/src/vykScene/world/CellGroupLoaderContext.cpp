#include "vykScene/world/CellGroupLoaderContext.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellManager.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

CellGroupLoaderContext* CellGroupLoaderContext::Create(ResourceInput& input, const Symbol& name,
                                                       CellManager* manager)
{
    const int32_t version = input.ReadInt32();
    if (version != CellGroupData::kContentVersion) {
        DebugTrace("Unable to read version %d cellgroup\n", version);
        return nullptr;
    }
    return new (AllocKind::Cell) CellGroupLoaderContext(name, manager);
}

CellGroupLoaderContext::CellGroupLoaderContext(const Symbol& name, CellManager* manager)
    : m_name(name), m_manager(manager)
{
}

CellGroupLoaderContext::~CellGroupLoaderContext()
{
    if (m_group && !m_handedOut && m_group->GetRefCount() == 0)
        delete m_group;
}

int32_t CellGroupLoaderContext::Step()
{
    if (m_group)
        return kDone;
    m_group = new CellGroup(m_name);
    m_group->Register(m_manager);
    if (ModelManager* models = ModelManager::Instance())
        models->ReleaseHeldPixmaps();
    m_manager->ClearMissingResources();
    return kDone;
}

RefCount* CellGroupLoaderContext::GetResult()
{
    if (m_handedOut)
        return nullptr;
    m_handedOut = true;
    return m_group;
}

} // namespace vyk
