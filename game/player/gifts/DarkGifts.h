#pragma once

#include "game/player/gifts/DarkGift.h"

// The seven dark gifts with their default parameters, which the player's class data replaces.

// The recharge time and the cost of a gift until the class data gives its own.
constexpr float kDefaultRechargeTime = 5.0f;
constexpr float kDefaultGiftCost = 5.0f;

// Stealth: its powerup object appears when it is used; it recharges once finished.
class StealthDarkGift final : public ImmediateDarkGift, public RegeneratingDarkGift {
public:
    explicit StealthDarkGift(DarkGiftPossessor* possessor);

    void Use() override { ImmediateDarkGift::Use(); }
    void Finish() override { RegeneratingDarkGift::Finish(); }
    bool CanUse() const override { return RegeneratingDarkGift::CanUse(); }
    // The recharge countdown, then the aura delay.
    void Update(float dt) override;
};

// A two-stage gift that recharges once finished. Its Update is the recharge countdown alone.
class RechargingDualStageDarkGift : public DualStageDarkGift, public RegeneratingDarkGift {
public:
    RechargingDualStageDarkGift() : DarkGift(nullptr, -1) {}

    void Use() override { DualStageDarkGift::Use(); }
    bool IsInUse() const override { return DualStageDarkGift::IsInUse(); }
    // A gift in use restarts its recharge; the selection ends either way.
    void Finish() override;
    bool CanUse() const override;
    void Update(float dt) override { RegeneratingDarkGift::Update(dt); }
};

class CharmDarkGift final : public RechargingDualStageDarkGift {
public:
    explicit CharmDarkGift(DarkGiftPossessor* possessor);
};

class SuperJumpDarkGift final : public RechargingDualStageDarkGift {
public:
    explicit SuperJumpDarkGift(DarkGiftPossessor* possessor);
};

class TelekinesisDarkGift final : public RechargingDualStageDarkGift {
public:
    explicit TelekinesisDarkGift(DarkGiftPossessor* possessor);
};

class FuryDarkGift final : public PointBasedDarkGift {
public:
    explicit FuryDarkGift(DarkGiftPossessor* possessor);
};

class RuptureDarkGift final : public PointBasedDarkGift {
public:
    explicit RuptureDarkGift(DarkGiftPossessor* possessor);
};

class SpeedDarkGift final : public PointBasedDarkGift {
public:
    explicit SpeedDarkGift(DarkGiftPossessor* possessor);
};
