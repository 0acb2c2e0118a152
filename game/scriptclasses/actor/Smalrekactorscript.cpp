/*
 * Dresses an actor in the player's gear by asking the player, through messages, for weapons and
 * accessories and creating a linked creature for each. CopyAccessoriesFromPlayer replaces the
 * weapon first and the accessories second; both go through CopyCreature, which finds the bone,
 * creates the copy, tells it its holder and links the animations. Copies are held weakly, so a
 * handle may turn up empty and is read again before use.
 */
#include "game/scriptclasses/actor/Smalrekactorscript.h"

#include "game/messages/ZR2Msg.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

// The link word a copy is told it is linked with.
constexpr uint8_t kCopyLink = 1;

// Accepts null, so callers can pass what a weak handle returns without testing it.
void ScheduleDeletion(Creature* creature)
{
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && creature)
        tick->ScheduleCreatureForDeletion(creature);
}

// The class name after its last '/' (the whole name when it has none).
vyk::String ShortClassName(const vyk::String& className)
{
    const char* text = className.CText();
    const char* slash = std::strrchr(text, '/');
    // "items/swords/Blade" gives "Blade"; a name that ends in '/' gives an empty text.
    return vyk::String::FromText(slash ? slash + 1 : text);
}

} // namespace

Smalrekactorscript::~Smalrekactorscript()
{
    const auto release = [](Creature* copy) {
        if (!copy)
            return;
        // Deletion is only scheduled below, so the link to the actor's animation is cut now rather
        // than left until the copy is removed.
        if (vyk::AnimationInst* animation = copy->GetAnimationInst())
            animation->Unlink();
        ScheduleDeletion(copy);
    };
    release(weaponCopy.Get());
    for (const WeakCreature& copy : accessoryCopies)
        release(copy.Get());
}

void Smalrekactorscript::CopyAccessoriesFromPlayer()
{
    Creature* player = vyk::FindPlayerCreature();
    Creature* actor = GetOwnerCreature();
    // Without a player there is nothing to copy, and the copies made before stay.
    if (!player || !actor)
        return;
    CopyWeapon(*player, *actor);
    CopyAccessories(*player, *actor);
}

void Smalrekactorscript::CopyWeapon(Creature& player, Creature& actor)
{
    // The old copy goes before the player is asked, so an actor whose player carries no weapon
    // ends up with none.
    ScheduleDeletion(weaponCopy.Get());
    weaponCopy.Set(nullptr);
    GetWeaponsMsg weapons;
    player.HandleMsg(weapons);
    if (weapons.weapons.Count() > 1)
        DebugPrint("malrekactor '%s' CopyAccessoriesFromPlayer: Malrek has %d weapons.  He should hanve 0 or 1.\n",
                   actor.Name().CText(), weapons.weapons.Count());
    if (weapons.weapons.IsEmpty())
        return;
    // With several weapons only the first is copied; the message above is just a notice.
    const WeaponListEntry& first = weapons.weapons[0];
    weaponCopy.Set(CopyCreature(first.weapon, &actor));
    // CopyCreature may have returned null, so the handle is read back before the copy is given the
    // original's state.
    if (Creature* copy = weaponCopy.Get()) {
        WeaponStateMsg state;
        state.state = first.state;
        state.flag = false;
        copy->HandleMsg(state);
    }
}

void Smalrekactorscript::CopyAccessories(Creature& player, Creature& actor)
{
    GetAccessoriesMsg accessories;
    player.HandleMsg(accessories);
    // Has to come before the assign, which overwrites the handles and would leave the old copies
    // out of reach.
    for (const WeakCreature& copy : accessoryCopies)
        ScheduleDeletion(copy.Get());
    accessoryCopies.assign(size_t(accessories.accessories.Count()), WeakCreature());
    // Slots match the player's list by index, and a failed copy leaves its slot empty: of three
    // accessories with the second unlinked, slots 0 and 2 are filled.
    for (int32_t i = 0; i < accessories.accessories.Count(); ++i)
        accessoryCopies[size_t(i)].Set(CopyCreature(accessories.accessories[i], &actor));
}

Creature* Smalrekactorscript::CopyCreature(Creature* source, Creature* target)
{
    if (!source || !target)
        return nullptr;
    vyk::AnimationInst* sourceAnimation = source->GetAnimationInst();
    if (!sourceAnimation || !sourceAnimation->IsLinked()) {
        DebugPrint("CopyCreature: source creature '%s' is not linked.\n", source->Name().CText());
        return nullptr;
    }
    int32_t linkBone = -1;
    int32_t ownBone = -1;
    sourceAnimation->GetLinkBones(&linkBone, &ownBone);
    // Only the holder's bone is checked, as the position below depends on it; the copy's own bone
    // is passed to Link as it was reported.
    if (linkBone == -1) {
        DebugPrint("CopyCreature: source creature '%s' is linked but does not have valid link info.\n",
                   source->Name().CText());
        return nullptr;
    }
    CreatureFactory* factory = source->GetClass();
    if (!factory)
        return nullptr;
    vyk::Vec3 position = target->GetBonePosition(int16_t(linkBone), false);
    // A hibernating target is drawn where it was put away, not where it stands.
    if (target->IsHibernating())
        position += target->SavedPosition() - target->Position();
    // Class "items/Blade" on a target named "Guard" gives "Blade of Guard".
    const vyk::String name =
        ShortClassName(factory->GetClassName()) + vyk::String::FromText(" of ") + target->Name();
    Creature* copy = factory->CreateCreature(position, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, name, nullptr,
                                             vyk::String(), target->CurrentRegion(), nullptr, nullptr);
    if (!copy) {
        DebugPrint("CopyCreature: Can't create creature of type '%s'\n", factory->GetClassName().CText());
        return nullptr;
    }
    LinkMsg link;
    link.link = kCopyLink;
    link.holder = target;
    copy->HandleMsg(link);
    vyk::AnimationInst* copyAnimation = copy->GetAnimationInst();
    vyk::AnimationInst* targetAnimation = target->GetAnimationInst();
    // Reuses the source's bone numbers, so the target's skeleton must number its bones like that
    // of the source's holder. If either animation is missing the copy is still returned, which
    // lets the caller keep track of it and delete it later.
    if (copyAnimation && targetAnimation)
        copyAnimation->Link(targetAnimation, linkBone, ownBone, nullptr, nullptr);
    return copy;
}
