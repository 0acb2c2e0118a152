/*
 * Keeps one creature and a set of class references in file statics, so both outlast a region
 * switch; the creature is held only weakly, the classes by counted references.
 */
#include "game/world/player/PlayerEmitter.h"

#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace {

WeakCreature s_player;
vyk::Array<vyk::RefCountPtr<CreatureFactory>> s_classes(vyk::AllocKind::Game);

} // namespace

Creature* PlayerEmitter::Player()
{
    return s_player.Get();
}

void PlayerEmitter::TakePlayer(Creature* player)
{
    s_player.Set(player);
}

void PlayerEmitter::HoldClasses(std::span<const char* const> classNames)
{
    for (const char* name : classNames) {
        const vyk::String className = vyk::String::FromText(name);
        // Adds to what is already held, so a name given twice takes two references and counts
        // twice until ReleaseClasses.
        if (HasCreatureFactory(className))
            s_classes.Add(vyk::RefCountPtr<CreatureFactory>(FindCreatureFactory(className)));
    }
}

void PlayerEmitter::ReleaseClasses()
{
    s_classes.Clear();
}

int32_t PlayerEmitter::HeldClassCount()
{
    return s_classes.Count();
}
