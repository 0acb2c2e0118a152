/*
 * Tracks whether a player's gift is ready or in use, and manages the powerup object and aura that
 * show it. Use clears the ready flag and Finish sets it again, so a use lasts from one to the
 * other. The derived gifts change what allows a new use: a recharge timer, the possessor's charge
 * points or a selection stage before the use. Spawning the object arms a delay, the base Update
 * starts the aura when it runs out, and EndPowerup takes both away.
 */
#include "game/player/gifts/DarkGift.h"

#include "game/messages/GameDebugFlags.h"
#include "game/player/gifts/DarkGiftPossessor.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/debug/DebugFlags.h"

DarkGift::DarkGift(DarkGiftPossessor* possessor, int32_t kind) : m_possessor(possessor), m_kind(kind) {}

DarkGift::~DarkGift() = default;

void DarkGift::Use()
{
    m_ready = false;
}

void DarkGift::Finish()
{
    EndPowerup();
    m_ready = true;
}

bool DarkGift::IsInUse() const
{
    return !m_ready;
}

bool DarkGift::IsReady() const
{
    return m_ready;
}

void DarkGift::SetAvailable(bool available)
{
    m_available = available;
}

bool DarkGift::IsAvailable() const
{
    return m_available;
}

bool DarkGift::CanUse() const
{
    return m_ready;
}

int32_t DarkGift::GetKind() const
{
    return m_kind;
}

void DarkGift::Update(float dt)
{
    // The delay runs only while the object exists and the aura is still to start: a delay of 0.5
    // with steps of 0.2 starts it on the third update.
    if (!HasPowerupObject() || m_auraStarted)
        return;
    m_auraTimer -= dt;
    if (m_auraTimer <= 0.0f) {
        m_possessor->StartAura(m_auraEffect);
        m_auraStarted = true;
    }
}

void DarkGift::OnSelected() {}

void DarkGift::OnDeselected() {}

void DarkGift::SetPowerup(const vyk::String& powerupClass, const vyk::String& auraEffect, float delay)
{
    m_powerupClass = powerupClass;
    m_auraEffect = auraEffect;
    m_auraTimer = m_auraDelay = delay;
}

void DarkGift::EndPowerup()
{
    if (Creature* object = m_powerupObject.Get())
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(object);
    // StopAura does not say whose aura to stop, so it is called only if this gift started one.
    if (m_auraStarted)
        m_possessor->StopAura();
    // Deletion is only scheduled above; clearing the handle makes HasPowerupObject false at once.
    m_powerupObject.Set(nullptr);
    m_auraStarted = false;
}

void DarkGift::SpawnDarkGiftPowerupParticles()
{
    // A gift whose tune names no powerup class shows none: there is no template to make it from.
    if (m_powerupClass.IsEmpty())
        return;
    const vyk::Vec3 unit{1.0f, 1.0f, 1.0f};
    m_powerupObject.Set(SpawnCreatureScaled(m_powerupClass, m_possessor->GetPosition(), m_possessor->GetRotation(),
                                            unit, nullptr, vyk::String::FromText(kPowerupName)));
    // EndPowerup leaves the timer where it stopped, so a new object must start the delay afresh.
    m_auraTimer = m_auraDelay;
}

bool DarkGift::HasPowerupObject() const
{
    return m_powerupObject.Get() != nullptr;
}

void DarkGift::OnUseFailed()
{
    ++m_failedUses;
}

bool DarkGift::IgnoresEnergy()
{
    return DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::DarkGiftsAlwaysAvailable);
}

void RegeneratingDarkGift::Finish()
{
    // Must be tested before m_ready is set; finishing a gift that is not in use leaves its
    // recharge as it was.
    if (IsInUse())
        m_rechargeTimer = m_rechargeTime;
    EndPowerup();
    m_ready = true;
}

bool RegeneratingDarkGift::CanUse() const
{
    return m_ready && Recharged();
}

void RegeneratingDarkGift::Update(float dt)
{
    // Recharging waits until the use has finished.
    if (m_ready)
        m_rechargeTimer -= dt;
}

void PointBasedDarkGift::SetColorA(const float colour[4])
{
    for (int32_t i = 0; i < 4; ++i)
        m_colorA[i] = colour[i];
}

void PointBasedDarkGift::SetColorB(const float colour[4])
{
    for (int32_t i = 0; i < 4; ++i)
        m_colorB[i] = colour[i];
}

void PointBasedDarkGift::OnChargeChanged()
{
    const bool shown = CanUse() && m_possessor->IsInCombatMode();
    // Acts only when the wanted state differs from the present one, so repeated calls do not spawn
    // a second object.
    if (!HasPowerupObject() && shown)
        SpawnDarkGiftPowerupParticles();
    else if (HasPowerupObject() && !shown)
        EndPowerup();
}

void PointBasedDarkGift::Use()
{
    if (!IgnoresEnergy())
        m_possessor->SpendChargePoints(m_cost);
    m_ready = false;
}

bool PointBasedDarkGift::CanUse() const
{
    // Having exactly the cost is enough.
    return IgnoresEnergy() || m_possessor->GetChargePoints() >= m_cost;
}

void PointBasedDarkGift::OnSelected()
{
    if (CanUse() && !HasPowerupObject())
        SpawnDarkGiftPowerupParticles();
}

void PointBasedDarkGift::OnDeselected()
{
    if (HasPowerupObject())
        EndPowerup();
}

void ImmediateDarkGift::Use()
{
    m_ready = false;
    SpawnDarkGiftPowerupParticles();
}

void DualStageDarkGift::BeginSelect()
{
    if (!HasPowerupObject())
        SpawnDarkGiftPowerupParticles();
    m_selecting = true;
}

void DualStageDarkGift::Use()
{
    m_ready = false;
    m_selecting = false;
}

void DualStageDarkGift::Finish()
{
    EndPowerup();
    m_ready = true;
    m_selecting = false;
}

bool DualStageDarkGift::IsInUse() const
{
    // While selecting, m_ready is still true, so the gift is neither in use nor usable; Use then
    // makes it in use, and Finish makes it usable again.
    return !m_ready && !m_selecting;
}

bool DualStageDarkGift::CanUse() const
{
    return m_ready && !m_selecting;
}
