/*
 * Draws a playing effect when a cell list reaches its drawable, and keeps that drawable registered
 * in the world cells its bounding sphere touches. PlaceInCells does the registering;
 * EffectCellUpdater calls it from its destructor, so the placing happens when the queued object is
 * deleted.
 */
#include "game/particles/EffectDrawable.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Space.h"
#include "vykSys/time/Timer.h"

EffectDrawable::EffectDrawable()
{
    // Culled by its bounding sphere, like every drawable placed in cells.
    flags = 0;
}

void EffectDrawable::Draw(int32_t key)
{
    const uint64_t start = ReadCycleCounter64();
    if (effect && effect->Draw())
        excludeKey = key;
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->Counters().renderEffects += static_cast<uint32_t>(ElapsedMicroseconds64(start));
}

void PlaceInCells(vyk::Drawable& drawable, const vyk::Vec3& centre, float radius, vyk::Space* space)
{
    vyk::Array<vyk::Cell*> cells(vyk::AllocKind::EffectInst);
    vyk::CellManager* manager = vyk::CellManager::Instance();
    if (space && manager)
        manager->FindCellsIntersectingSphere(centre, radius, space, cells);
    vyk::Array<vyk::PlacementCell*> placed(vyk::AllocKind::EffectInst);
    placed.AddEach(cells.Count(), [&cells](int32_t i) -> vyk::PlacementCell* { return cells[i]; });
    // The drawable leaves the out-of-cell list first and returns to it only when no cell was
    // found. With a null space the search is skipped, and it ends in no cell and on no list.
    drawable.LeaveOutOfCellList();
    drawable.SetCells(placed.IsEmpty() ? nullptr : placed.begin(), placed.Count());
    if (placed.IsEmpty() && space)
        drawable.EnterOutOfCellList(space);
}

EffectCellUpdater::EffectCellUpdater(vyk::ParticleEffect* moved, EffectDrawable* placed, const vyk::Vec3* boundCentre,
                                     const float* boundRadius, vyk::Space* inSpace)
    : effect(moved), instance(moved->impl), drawable(placed), centre(boundCentre), radius(boundRadius), space(inSpace)
{
}

EffectCellUpdater::~EffectCellUpdater()
{
    // Compared before the pointers are followed, since they lead into the implementation that was
    // current when the update was queued.
    if (space && effect->impl == instance)
        PlaceInCells(*drawable, *centre, *radius, space);
}
