/*
 * Keeps a list of lights that can grow in two ways, with a search for the light first or straight
 * at the end, and reports the steps of both to the cell manager's count.
 */
#include "vykScene/world/LightSet.h"

#include "vykScene/world/CellManager.h"

namespace vyk {

LightSet::Lights::iterator LightSet::Add(Light* light)
{
    for (auto it = m_lights.begin(); it != m_lights.end(); ++it) {
        CellManager::CountLinkSteps(1);
        if (it->Get() == light)
            return it;
    }
    // The append counts as a step too: a new light in a set of three costs four.
    CellManager::CountLinkSteps(1);
    return m_lights.Insert(m_lights.end(), RefCountPtr<Light>(light));
}

void LightSet::AddNew(Light* light)
{
    CellManager::CountLinkSteps(1);
    m_lights.PushBack(RefCountPtr<Light>(light));
}

void LightSet::DrawDebug(int32_t viewStamp) const
{
    for (const RefCountPtr<Light>& light : m_lights)
        light->DrawDebug(viewStamp);
}

} // namespace vyk
