#include "vykScene/creature/CommonSpaceManager.h"

#include "vykRender/placement/Drawable.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/containers/List.h"

// A space's list of the drawables that are in no cell of it.
class CommonSpaceManager::SpaceList final : public vyk::OutOfCellDrawableList {
public:
    void Add(vyk::Drawable* drawable) override { m_drawables.PushBack(drawable); }
    void Remove(vyk::Drawable* drawable) override
    {
        for (auto it = m_drawables.begin(); it != m_drawables.end();)
            it = *it == drawable ? m_drawables.Erase(it) : ++it;
    }

private:
    vyk::List<vyk::Drawable*> m_drawables;
};

CommonSpaceManager::CommonSpaceManager() : m_commonSpace(new (vyk::AllocKind::TqCommon) SpaceList)
{
    for (std::unique_ptr<SpaceList>& space : m_spaces)
        space.reset(new (vyk::AllocKind::TqCommon) SpaceList);
}

CommonSpaceManager::~CommonSpaceManager() = default;

vyk::OutOfCellDrawableList* CommonSpaceManager::CommonSpace() const
{
    return m_commonSpace.get();
}

vyk::OutOfCellDrawableList* CommonSpaceManager::FurtherSpace(int32_t index) const
{
    return index >= 0 && index < kFurtherSpaceCount ? m_spaces[index].get() : nullptr;
}

vyk::OutOfCellDrawableList* CommonSpaceManager::Common()
{
    const CommonSpaceManager* manager = Instance();
    return manager ? manager->CommonSpace() : nullptr;
}
