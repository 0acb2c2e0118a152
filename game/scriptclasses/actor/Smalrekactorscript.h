#pragma once

#include "game/scriptclasses/actor/Sdumbactorscript.h"
#include "game/scriptclasses/actor/_Smalrekactorscript.h"
#include "vykScene/creature/WeakCreature.h"

#include <vector>

// The engine side of "malrekactorscript": a dumb actor that dresses in copies of the player's weapon and
// accessories, each a creature of its own linked to the actor's animation. Its copies go with it.
class Smalrekactorscript : public _Smalrekactorscript {
public:
    explicit Smalrekactorscript(vyk::ScriptType* type) : _Smalrekactorscript(type) {}
    // Unlinks each copy's animation and schedules the copy for deletion.
    ~Smalrekactorscript() override;

    // Copies the player's weapon, then its accessories; without a player nothing changes.
    void CopyAccessoriesFromPlayer();

    Creature* WeaponCopy() const { return weaponCopy.Get(); }
    const std::vector<WeakCreature>& AccessoryCopies() const { return accessoryCopies; }

    // A creature of the source's class, placed at the target's bone the source is linked at and linked to
    // the target's animation there; null, with a message, when the source is not linked or the copy cannot
    // be made.
    static Creature* CopyCreature(Creature* source, Creature* target);

private:
    void CopyWeapon(Creature& player, Creature& actor);
    void CopyAccessories(Creature& player, Creature& actor);

    WeakCreature weaponCopy;
    std::vector<WeakCreature> accessoryCopies;
};
