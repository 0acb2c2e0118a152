/*
 * Answers the messages sent to a weapon creature from three sources: the tune record read once in
 * Init, the animation of the weapon's class, and the state that earlier messages left behind.
 * Links and attractions decide the holder, which in turn decides the creature type answered. The
 * state set by HandleWeaponState is separate from the holder, and picks the key when an
 * interaction starts.
 */
#include "game/world/weapons/WeaponBehavior.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <string>

vyk::String WeaponBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

// Without a creature or a class, m_tune keeps its default.
void WeaponBehavior::Init(const void*)
{
    const Creature* creature = static_cast<const Creature*>(GetCreature());
    const CreatureFactory* weaponClass = creature ? creature->GetClass() : nullptr;
    if (weaponClass)
        m_tune = WeaponTune(weaponClass->GetTuneData(), weaponClass->TuneDataSize());
}

bool WeaponBehavior::HandleGetWeaponType(GetWeaponTypeMsg& msg)
{
    msg.weaponType = m_tune.Kind();
    return true;
}

bool WeaponBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    const bool ranged = m_tune.Kind() == WeaponTune::kRanged;
    if (ranged && m_holder.Get()) {
        msg.type = kRangedWeaponType;
        return true;
    }
    // A weapon of neither kind goes unanswered even when nobody holds it. Kind 2 gives 9 when held
    // and 11 when free; kind 1 gives 11 when free and nothing when held.
    if ((!ranged && m_tune.Kind() != WeaponTune::kMelee) || m_holder.Get())
        return false;
    msg.type = kLyingWeaponType;
    return true;
}

bool WeaponBehavior::HandleInteractTest(InteractTestMsg& msg)
{
    msg.priority = 0;
    msg.interactable = 1;
    return true;
}

bool WeaponBehavior::HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg)
{
    const auto* weapon = static_cast<const Creature*>(GetCreature());
    const CreatureFactory* weaponClass = weapon ? weapon->GetClass() : nullptr;
    const vyk::Animation* animation = weaponClass ? weaponClass->GetAnimation() : nullptr;
    const vyk::AnimTables* data = animation ? animation->GetTables() : nullptr;
    if (!data || !msg.sequenceName)
        return false;
    std::string text = "sq_";
    for (const char* c = msg.sequenceName; *c; ++c) {
        // Skips the first colon of a pair so that the second becomes the one "_": "DROP::MALREK"
        // gives "sq_DROP_MALREK". The case is left to CompareNoCase.
        if (c[0] == ':' && c[1] == ':')
            ++c;
        text.push_back(*c == ':' ? '_' : *c);
    }
    const vyk::String label = vyk::String::FromText(text.c_str());
    for (const vyk::AnimSeq& sequence : data->seqs) {
        if (sequence.name && label.CompareNoCase(vyk::String::FromText(sequence.name)) == 0) {
            vyk::RefCountPtr<vyk::AnimSeqHandle> handle(new vyk::AnimSeqHandle);
            // The handle points into the animation's own table, so it is good only as long as that
            // table lives.
            handle->sequence = &sequence;
            msg.sequence = handle;
            return true;
        }
    }
    return false;
}

bool WeaponBehavior::HandleLink(LinkMsg& msg)
{
    // A link of 0 clears the holder, whatever holder the message names.
    m_holder.Set(msg.link ? msg.holder : nullptr);
    return true;
}

bool WeaponBehavior::HandleWeaponState(WeaponStateMsg& msg)
{
    m_state = msg.state;
    return true;
}

bool WeaponBehavior::HandleGetWeaponState(GetWeaponStateMsg& msg)
{
    msg.state = m_state;
    return true;
}

bool WeaponBehavior::HandleHide(vyk::HideMsg& msg)
{
    if (Creature* creature = static_cast<Creature*>(GetCreature()))
        creature->SetHidden(msg.hide);
    return true;
}

bool WeaponBehavior::HandleDamageWeapon(DamageWeaponMsg& msg)
{
    // Breaking leaves the wear alone, and only -2 clears both. The wear may pass the maximum: 25
    // and then 30 on a maximum of 40 make 55, which Condition shows as 0.
    if (msg.damage == -2) {
        m_wear = 0;
        m_broken = false;
    } else if (msg.damage == -1) {
        m_broken = true;
    } else if (msg.damage > 0) {
        m_wear += msg.damage;
    }
    return true;
}

float WeaponBehavior::Condition() const
{
    if (m_broken)
        return 0.0f;
    return std::max(0.0f, MaxCondition() - float(m_wear));
}

bool WeaponBehavior::HandleSetTimeClass(SetTimeClassMsg& msg)
{
    m_timeClass = msg.timeClass;
    return true;
}

bool WeaponBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    auto* weapon = static_cast<Creature*>(GetCreature());
    if (!weapon)
        return false;
    // The key is sent to the weapon's own creature as a request. When no sequence comes back,
    // msg.sequence stays as it was and the message still counts as handled.
    vyk::String key = vyk::String::FromText(m_state == kHeldState ? kDropKeyPrefix : kPickupKeyPrefix);
    key += msg.name;
    vyk::RequestAnimSeqMsg request(key.CText());
    weapon->HandleMsg(request);
    if (request.sequence && request.sequence->sequence)
        msg.sequence = vyk::RefCountPtr<vyk::RefCount>(request.sequence.Get());
    return true;
}

bool WeaponBehavior::HandleItemAttract(ItemAttractMsg& msg)
{
    auto* weapon = static_cast<Creature*>(GetCreature());
    if (!weapon)
        return false;
    if (msg.mode == 1) {
        m_holder.Set(msg.target);
        // A null target clears the holder and leaves the weapon where it is.
        if (Creature* target = msg.target)
            weapon->SetPosRot(target->Position(), weapon->Rotation());
        return true;
    }
    if (msg.mode != 2)
        return false;
    // Placed, it lies free.
    m_holder.Set(nullptr);
    vyk::Matrix placed;
    placed.SetRotation(msg.orientation, &msg.position);
    weapon->SetTransform(placed);
    return true;
}

bool WeaponBehavior::HandleGetMissileSpawnBoneID(GetMissileSpawnBoneIDMsg& msg)
{
    msg.boneId = m_tune.SpawnBone();
    return true;
}
