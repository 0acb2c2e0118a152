#pragma once

#include "game/messages/WeaponCondition.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

class Creature;

// The words of a weapon class's tune record that the weapon itself reads (its header weaponTune.h): the
// weapon class, which hits report, the kind, which its owner draws it by (1 melee, 2 ranged), and the
// condition a new weapon of the class has (a float); for a ranged weapon how its holder aims it (aim mode
// 1 tracks the target with three angles of offset, in degrees) and the bone its missiles leave from. Words
// 17 to 30 hold the block pairs the melee code reads. A short image reads 0.
class WeaponTune {
public:
    static constexpr int32_t kMelee = 1;
    static constexpr int32_t kRanged = 2;

    WeaponTune() = default;
    WeaponTune(const void* image, int32_t size) : m_image(image, size) {}

    int32_t WeaponClass() const { return m_image.Word(0); }
    int32_t Kind() const { return m_image.Word(4); }
    float MaxCondition() const { return m_image.Float(8); }
    int32_t AimMode() const { return m_image.Word(12); }
    // Angle i (0 to 2) of the aim's offset, degrees; 0 outside.
    float AimAngle(int32_t i) const { return i >= 0 && i < 3 ? m_image.Float(16 + int64_t(i) * 4) : 0.0f; }
    int32_t SpawnBone() const { return m_image.Word(28); }
    // Pair i (0 to 6) of the block words; 0 outside.
    int32_t BlockWord(int32_t i) const { return i >= 0 && i < 14 ? m_image.Word(int64_t(17 + i) * 4) : 0; }

private:
    vyk::StructImageView m_image;
};

// The behaviour of a weapon creature ("weapon"): it answers its kind from its class's tune record, keeps
// the creature it is linked to and the state its holder gives it (0 sheathed, 1 drawn, 6 dropped), and
// hides and shows itself when told. Its condition starts at its class's maximum and wears down with the
// blows it blocks.
class WeaponBehavior : public ZR2CreatureBehavior, public WeaponCondition {
public:
    static constexpr const char* kBehaviorName = "weapon";
    // The creature type a ranged weapon answers, and the one of a melee weapon lying free to be taken.
    static constexpr int32_t kRangedWeaponType = 9;
    static constexpr int32_t kLyingWeaponType = 11;

    vyk::String Name() override;
    void Init(const void* initData) override;

    bool HandleGetWeaponType(GetWeaponTypeMsg& msg) override;
    // A held ranged weapon answers 9; a weapon that nobody holds 11, so that it can be taken up.
    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    // A weapon lying free may always be taken.
    bool HandleInteractTest(InteractTestMsg& msg) override;
    // The sequence of the weapon's own animation that a key names: the label "sq_" and the key in lower
    // case, each "::" a "_" ("WEAPON_OUT::MALREK" is "sq_weapon_out_malrek"). Its holder plays it.
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override;
    bool HandleLink(LinkMsg& msg) override;
    bool HandleWeaponState(WeaponStateMsg& msg) override;
    bool HandleGetWeaponState(GetWeaponStateMsg& msg) override;
    bool HandleHide(vyk::HideMsg& msg) override;
    // Blocked blows wear the weapon; -1 breaks it and -2 makes it whole again.
    bool HandleDamageWeapon(DamageWeaponMsg& msg) override;
    // The time class the weapon runs in, kept for its owner to read.
    bool HandleSetTimeClass(SetTimeClassMsg& msg) override;
    // The bone the weapon's missiles leave from, from its class.
    bool HandleGetMissileSpawnBoneID(GetMissileSpawnBoneIDMsg& msg) override;
    // Taken up or let go by an interactor: the weapon's own sequence for it (the pick-up one while lying,
    // the drop one while held), keyed by the interactor's name, answered for the interactor to play.
    bool HandleStartInteract(StartInteractMsg& msg) override;
    // Mode 1 follows the target creature's bone (the target becomes the holder), mode 2 lies free at the given
    // position and orientation; other modes are not handled.
    bool HandleItemAttract(ItemAttractMsg& msg) override;

    int32_t State() const { return m_state; }
    Creature* Holder() const { return m_holder.Get(); }
    const WeaponTune& Tune() const { return m_tune; }
    int32_t Wear() const { return m_wear; }
    bool IsBroken() const { return m_broken; }
    // The maximum less the wear, never below 0; 0 while broken.
    float Condition() const override;
    float MaxCondition() const override { return m_tune.MaxCondition(); }
    int32_t TimeClass() const { return m_timeClass; }
    // The keys of the interaction sequences, before the interactor's name.
    static constexpr const char* kPickupKeyPrefix = "PICKUP::";
    static constexpr const char* kDropKeyPrefix = "DROP::";
    static constexpr int32_t kHeldState = 1;

private:
    WeaponTune m_tune;
    WeakCreature m_holder;
    int32_t m_state = 0;
    int32_t m_wear = 0;
    bool m_broken = false;
    int32_t m_timeClass = 0;
};
