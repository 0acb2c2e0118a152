#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

class Creature;

// The words of a weapon class's tune record that the weapon itself reads (its header weaponTune.h): the
// weapon class, which hits report, and the kind, which its owner draws it by (1 melee, 2 ranged). Words 17
// to 30 hold the block pairs the melee code reads. A short image reads 0.
class WeaponTune {
public:
    static constexpr int32_t kMelee = 1;
    static constexpr int32_t kRanged = 2;

    WeaponTune() = default;
    WeaponTune(const void* image, int32_t size) : m_image(image, size) {}

    int32_t WeaponClass() const { return m_image.Word(0); }
    int32_t Kind() const { return m_image.Word(4); }
    // Pair i (0 to 6) of the block words; 0 outside.
    int32_t BlockWord(int32_t i) const { return i >= 0 && i < 14 ? m_image.Word(int64_t(17 + i) * 4) : 0; }

private:
    vyk::StructImageView m_image;
};

// The behaviour of a weapon creature ("weapon"): it answers its kind from its class's tune record, keeps
// the creature it is linked to and the state its holder gives it (0 sheathed, 1 drawn, 6 dropped), and
// hides and shows itself when told.
class WeaponBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "weapon";
    // The creature type a ranged weapon answers.
    static constexpr int32_t kRangedWeaponType = 9;

    vyk::String Name() override;
    void Init(const void* initData) override;

    bool HandleGetWeaponType(GetWeaponTypeMsg& msg) override;
    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleLink(LinkMsg& msg) override;
    bool HandleWeaponState(WeaponStateMsg& msg) override;
    bool HandleGetWeaponState(GetWeaponStateMsg& msg) override;
    bool HandleHide(vyk::HideMsg& msg) override;

    int32_t State() const { return m_state; }
    Creature* Holder() const { return m_holder.Get(); }
    const WeaponTune& Tune() const { return m_tune; }

private:
    WeaponTune m_tune;
    WeakCreature m_holder;
    int32_t m_state = 0;
};
