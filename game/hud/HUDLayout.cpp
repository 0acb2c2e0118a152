/*
 * Holds the arithmetic and placement that HUD bars share. BarLevelOf turns a value and its
 * capacities into a fill and a size; LayOutBar takes that size and uses AnchoredTransform to scale
 * or shift each part about one anchor. MakeMarkerComponent builds the models from a cell group's
 * markers.
 */
#include "game/hud/HUDLayout.h"

#include "game/ui/component/RigidModelComponent.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

BarLevel BarLevelOf(float value, float capacity, float finalCapacity)
{
    BarLevel level;
    // 50 of 100 with a final capacity of 200 gives fill 0.5 and size 0.5. Nothing is clamped: a
    // value above its capacity gives a fill above 1.
    if (capacity > 0.0f) {
        level.fill = value / capacity;
        if (finalCapacity > 0.0f)
            level.size = capacity / finalCapacity;
    }
    return level;
}

vyk::Vec3 PlacedTranslation(const vyk::Matrix& placed)
{
    vyk::Vec3 translation;
    placed.GetTranslation(&translation);
    return translation;
}

vyk::Matrix AnchoredTransform(const vyk::Matrix& placed, const vyk::Vec3& anchor, float s, bool scaled, bool moved)
{
    vyk::Matrix transform = placed;
    if (scaled)
        transform.PreScale(1.0f, s, 1.0f);
    if (moved) {
        const vyk::Vec3 own = PlacedTranslation(placed);
        // Blends between the anchor and the own place: with s 0.5, an own y of 2 and an anchor y
        // of 4 give 3. At s = 1 the part stays where it was placed.
        transform.SetTranslation(vyk::Vec3{s * own.x + (1.0f - s) * anchor.x, s * own.y + (1.0f - s) * anchor.y,
                                           s * own.z + (1.0f - s) * anchor.z});
    }
    return transform;
}

void LayOutBar(Component& bar, Component* glass, Component* third, float s)
{
    const vyk::Matrix barPlaced = bar.GetWorldMatrix();
    // Read before the first SetTransform, so the parts share one anchor.
    const vyk::Vec3 anchor = PlacedTranslation(glass ? glass->GetWorldMatrix() : barPlaced);
    bar.SetTransform(AnchoredTransform(barPlaced, anchor, s, true, true));
    if (glass)
        glass->SetTransform(AnchoredTransform(glass->GetWorldMatrix(), anchor, s, true, false));
    if (third)
        third->SetTransform(AnchoredTransform(third->GetWorldMatrix(), anchor, s, false, true));
}

RigidModelComponent* MakeMarkerComponent(const vyk::CellGroup* group, const char* markerName)
{
    const vyk::CellMarker* marker = group ? group->FindMarker(vyk::Symbol::FromText(markerName)) : nullptr;
    if (!marker)
        return nullptr;
    // The caller owns the returned component, which is already initialised.
    auto* component = ::new (vyk::AllocKind::Ui) RigidModelComponent(*marker);
    component->Init(Component::InitArgs());
    return component;
}
