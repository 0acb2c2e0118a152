#pragma once

#include "game/player/classdata/MalrekRangedTune.h"
#include "game/player/motion/PlayerMotion.h"

#include "vykSys/containers/Array.h"

#include <cstdint>

// The weapons' damage table in the class data, after the ranged fight's record (little-endian, packed): the
// table slot of the weapon rows and their count, and the factor a damage takes while the weapon is
// empowered. A weapon row holds the name slot of the weapon, the table slot of its attacks and their count;
// an attack row the name slot of the attack and its damage.
struct MalrekWeaponTune {
    int32_t weapons; // table slot of MalrekWeaponRow
    int32_t weaponCount;
    float empoweredFactor;
};
static_assert(sizeof(MalrekWeaponTune) == 12);

struct MalrekWeaponRow {
    int32_t weapon; // name slot
    int32_t attacks; // table slot of MalrekAttackRow
    int32_t attackCount;
};
static_assert(sizeof(MalrekWeaponRow) == 12);

struct MalrekAttackRow {
    int32_t attack; // name slot
    float damage;
};
static_assert(sizeof(MalrekAttackRow) == 8);

constexpr int64_t kMalrekWeaponTuneOffset = kMalrekRangedTuneOffset + int64_t(sizeof(MalrekRangedTune));

namespace malrek {

// The damage table read out of a class data image, in the form the attacks look their damage up in. Its
// names point into the image, which must outlive it; rows and attacks that lie outside the image are left
// out.
class MalrekWeaponDamages {
public:
    // Reads the table of the image anew; a short image gives an empty table and a factor of 1.
    void Read(const void* image, int32_t size);

    const MalrekWeaponDamage* Weapons() const { return m_weapons.IsEmpty() ? nullptr : m_weapons.begin(); }
    int32_t WeaponCount() const { return m_weapons.Count(); }
    float EmpoweredFactor() const { return m_empoweredFactor; }

private:
    vyk::Array<MalrekWeaponDamage> m_weapons{vyk::AllocKind::Player};
    // Every weapon's attacks, one after another; a weapon's row points at its first.
    vyk::Array<MalrekAttackDamage> m_attacks{vyk::AllocKind::Player};
    float m_empoweredFactor = 1.0f;
};

} // namespace malrek
