/*
 * Draws debug text and markers for one enemy; the name and health depend on their debug flags,
 * while the other two functions draw whenever called, so their callers decide.
 */
#include "game/scriptclasses/creature/EnemyDebugView.h"

#include "game/messages/GameDebugFlags.h"
#include "game/planning/walker/Polywalker.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Vec4.h"

#include <cstdio>

namespace {

constexpr float kWalkerMarkerSize = 12.0f;
constexpr float kEighthTurn = 0.7853982f;
constexpr float kPositionMarkerSize = 4.0f;

} // namespace

const vyk::Vec4 EnemyDebugView::kColour{1.0f, 1.0f, 0.5f, 1.0f};

void EnemyDebugView::DrawNameAndHealth(Creature& creature, float health)
{
    char text[256] = {};
    int32_t length = 0;
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Names))
        length = std::snprintf(text, sizeof text, "%s ", creature.Name().CText());
    // snprintf returns the length it wanted, so a name of 300 characters gives 301, and the health
    // is left out rather than written past the 256 bytes.
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages) && length >= 0 && length < int32_t(sizeof text))
        std::snprintf(text + length, sizeof text - size_t(length), "HP:%.1f", double(health));
    // With both flags off the text stays empty and nothing is drawn.
    if (text[0])
        DrawCreatureDebugTextAtBone(&creature, kColour, -1, "%s", text);
}

void EnemyDebugView::DrawWalkerPoint(const Creature& creature, const Polywalker& walker)
{
    const vyk::Vec3& point = walker.Position();
    vyk::DebugDraw::Line(creature.Position(), point, kColour);
    vyk::DebugDraw::Marker(point, kWalkerMarkerSize, kColour, creature.Rotation().z + kEighthTurn, false);
}

void EnemyDebugView::DrawPosition(Creature& creature)
{
    const vyk::Vec3& at = creature.Position();
    vyk::DebugDraw::Marker(at, kPositionMarkerSize, kColour, creature.Rotation().z, false);
    // The casts cut towards zero, so -3.7 shows as -3.
    DrawCreatureDebugTextAtBone(&creature, kColour, -1, "(%d, %d, %d)", int32_t(at.x), int32_t(at.y), int32_t(at.z));
}
