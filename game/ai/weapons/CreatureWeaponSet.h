#pragma once

#include "game/ai/weapons/WeaponDescription.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class Creature;

// The weapons an armed AI creature carries, as weapon creatures linked to its skeleton: spawned from its
// weapon description, drawn and sheathed one kind at a time, hidden and shown, dropped (the droppable ones)
// at death and deleted with the creature. The weapons and the owner are held weakly: a weapon deleted
// elsewhere is skipped. Once released at death the set does nothing more.
class CreatureWeaponSet {
public:
    // Weapon states sent to the weapons.
    static constexpr int32_t kSheathed = 0;
    static constexpr int32_t kDrawn = 1;
    static constexpr int32_t kDropped = 6;

    struct Entry {
        WeakCreature weapon;
        bool droppable = false;
        // The bone it hangs at while sheathed.
        int32_t attach = -1;
    };

    CreatureWeaponSet(Creature* owner, const WeaponDescription& description);
    // Deletes the weapons when they were made and not released.
    ~CreatureWeaponSet();
    CreatureWeaponSet(const CreatureWeaponSet&) = delete;
    CreatureWeaponSet& operator=(const CreatureWeaponSet&) = delete;

    // Spawns the weapons once: the primary (with a class and a bone of 0 or more, the one that may be
    // droppable), the secondary and the extras, each linked to the owner and sheathed.
    void MakeWeapons();
    bool IsWeaponDrawn() const { return Usable() && m_drawnKind != 0; }
    bool IsWeaponDrawnOfKind(int32_t kind) const { return Usable() && m_drawnKind == kind; }
    bool HasWeaponOfKind(int32_t kind) const { return FindWeaponOfKind(kind) != nullptr; }
    // The first weapon that answers the kind; null when none does.
    Creature* FindWeaponOfKind(int32_t kind) const;
    Creature* GetDrawnWeapon() const { return IsWeaponDrawn() ? FindWeaponOfKind(m_drawnKind) : nullptr; }
    int32_t GetDrawnKind() const { return Usable() ? m_drawnKind : 0; }
    bool DrawWeapon(int32_t kind, int32_t bone) { return ChangeWeapon(kind, bone, true); }
    bool SheathWeapon(int32_t kind, int32_t bone) { return ChangeWeapon(kind, bone, false); }
    // False when released, for a kind of 0 or below and for a kind the set does not hold; sheathing
    // before anything was made is true and makes nothing.
    bool ChangeWeapon(int32_t kind, int32_t bone, bool draw);
    void HideWeapons() { SendHide(true); }
    void ShowWeapons() { SendHide(false); }
    // After the owner was moved by a script: every weapon follows it.
    void SyncWeapons();
    // At death: the droppable weapons are unlinked and laid on the ground, the others deleted. Final.
    void ReleaseWeapons();
    void DeleteWeapons() { RemoveWeapons(false); }
    void DemolishWeapons() { RemoveWeapons(true); }

    // The bone the weapon of the kind hangs at while sheathed; -1 when the set holds no such weapon.
    int32_t SheathBoneOf(int32_t kind) const;
    const WeaponDescription& Description() const { return m_description; }
    bool IsMade() const { return m_made; }
    bool IsReleased() const { return m_released; }
    const vyk::Array<Entry>& Entries() const { return m_entries; }

private:
    bool Usable() const { return m_made && !m_released; }
    void Spawn(const char* className, int32_t bone, bool droppable);
    void SendHide(bool hide);
    void RemoveWeapons(bool demolish);
    // Puts a dropped weapon on the ground below it, or below the owner's middle.
    void LayOnGround(Creature& weapon, Creature& owner);

    WeakCreature m_owner;
    bool m_made = false;
    bool m_released = false;
    int32_t m_drawnKind = 0;
    vyk::Array<Entry> m_entries{vyk::AllocKind::Game};
    WeaponDescription m_description;
};
