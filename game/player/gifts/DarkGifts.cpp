/*
 * Gives each gift its kind and default numbers and joins the behaviours of gifts that combine two
 * models. DarkGift is a virtual base, so the constructors here initialise it themselves; the null
 * possessor and kind -1 named by the model classes are ignored.
 */
#include "game/player/gifts/DarkGifts.h"

StealthDarkGift::StealthDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftStealth)
{
    SetRechargeTime(kDefaultRechargeTime);
}

void StealthDarkGift::Update(float dt)
{
    // Both calls are needed: the recharging model's Update leaves the aura delay alone.
    RegeneratingDarkGift::Update(dt);
    DarkGift::Update(dt);
}

void RechargingDualStageDarkGift::Finish()
{
    // The use test comes before ready and selecting are reset, so it judges the state the gift was
    // in.
    if (IsInUse())
        m_rechargeTimer = m_rechargeTime;
    EndPowerup();
    m_ready = true;
    m_selecting = false;
}

bool RechargingDualStageDarkGift::CanUse() const
{
    return DualStageDarkGift::CanUse() && Recharged();
}

CharmDarkGift::CharmDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftCharm)
{
    SetRechargeTime(kDefaultRechargeTime);
}

SuperJumpDarkGift::SuperJumpDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftSuperJump)
{
    SetRechargeTime(kDefaultRechargeTime);
}

TelekinesisDarkGift::TelekinesisDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftTelekinesis)
{
    SetRechargeTime(kDefaultRechargeTime);
}

FuryDarkGift::FuryDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftFury)
{
    SetCost(kDefaultGiftCost);
}

RuptureDarkGift::RuptureDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftRupture)
{
    SetCost(kDefaultGiftCost);
}

SpeedDarkGift::SpeedDarkGift(DarkGiftPossessor* possessor) : DarkGift(possessor, kDarkGiftSpeed)
{
    SetCost(kDefaultGiftCost);
}
