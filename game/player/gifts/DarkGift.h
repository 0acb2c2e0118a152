#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>

class DarkGiftPossessor;

// The kinds of the seven dark gifts: each gift's slot in its possessor.
enum DarkGiftKind : int32_t {
    kDarkGiftStealth = 0,
    kDarkGiftRupture = 1,
    kDarkGiftSuperJump = 2,
    kDarkGiftSpeed = 3,
    kDarkGiftCharm = 4,
    kDarkGiftFury = 5,
    kDarkGiftTelekinesis = 6,
    kDarkGiftCount = 7,
};

// One dark gift: whether the player has it and whether it is ready, and the powerup object (a creature
// spawned at the player while the gift is charged) with the aura that starts on the player once the object
// has existed for auraDelay seconds and stops with it. The energy models derive from it virtually, so a gift
// that combines two models has one DarkGift part. A gift is ready and unavailable at first.
class DarkGift {
public:
    // The instance name of every powerup object.
    static constexpr const char* kPowerupName = "Dark Gift Powerup Particles";

    DarkGift(DarkGiftPossessor* possessor, int32_t kind);
    // Leaves the powerup object to whoever ends the powerups (the possessor's owner).
    virtual ~DarkGift();
    DarkGift(const DarkGift&) = delete;
    DarkGift& operator=(const DarkGift&) = delete;

    virtual void Use();
    virtual void Finish();
    virtual bool IsInUse() const;
    virtual bool IsReady() const;
    virtual void SetAvailable(bool available);
    virtual bool IsAvailable() const;
    virtual bool CanUse() const;
    virtual int32_t GetKind() const;
    // Counts the aura delay down while a powerup object exists; at 0 or below the aura starts.
    virtual void Update(float dt);
    virtual void OnSelected();
    virtual void OnDeselected();
    virtual void SetPowerup(const vyk::String& powerupClass, const vyk::String& auraEffect, float delay);
    // The powerup object is scheduled for deletion and the aura stopped when it had started.
    virtual void EndPowerup();
    // A powerup object of the powerup class at the possessor, unattached; the aura delay starts over.
    virtual void SpawnDarkGiftPowerupParticles();
    virtual bool HasPowerupObject() const;
    // Told when the player asked for the gift and it could not be used then; the gift counts it.
    virtual void OnUseFailed();

    int32_t FailedUses() const { return m_failedUses; }
    Creature* PowerupObject() const { return m_powerupObject.Get(); }
    bool AuraStarted() const { return m_auraStarted; }
    const vyk::String& PowerupClass() const { return m_powerupClass; }
    const vyk::String& AuraEffect() const { return m_auraEffect; }
    float AuraDelay() const { return m_auraDelay; }
    DarkGiftPossessor* Possessor() const { return m_possessor; }

protected:
    // Whether debug flag 18 of the player's group tells the gifts to ignore energy.
    static bool IgnoresEnergy();

    DarkGiftPossessor* m_possessor;
    bool m_auraStarted = false;
    bool m_ready = true;
    bool m_available = false;
    int32_t m_kind;
    // Held by handle: a powerup object that a reset deleted meanwhile reads as none.
    WeakCreature m_powerupObject;
    vyk::String m_powerupClass;
    vyk::String m_auraEffect;
    // Seconds.
    float m_auraTimer = 0.0f;
    float m_auraDelay = 0.0f;
    int32_t m_failedUses = 0;
};

// A gift that recharges: once finished after use it is usable again when its recharge timer has run out.
// The timer keeps falling below 0 while the gift is ready, so a long rest does not delay the next use.
class RegeneratingDarkGift : public virtual DarkGift {
public:
    RegeneratingDarkGift() : DarkGift(nullptr, -1) {}

    float GetRechargeTime() const { return m_rechargeTime; }
    void SetRechargeTime(float seconds) { m_rechargeTime = seconds; }
    float RechargeTimer() const { return m_rechargeTimer; }

    // A gift in use restarts its recharge.
    void Finish() override;
    bool CanUse() const override;
    // The recharge countdown alone, while ready.
    void Update(float dt) override;

protected:
    bool Recharged() const { return m_rechargeTimer <= 0.0f || IgnoresEnergy(); }

    float m_rechargeTimer = 0.0f;
    float m_rechargeTime = 0.0f;
};

// A gift paid for from the possessor's shared charge points; its powerup object shows while it is selected,
// usable and the player is in combat mode. Its two colours are the HUD rage bar's.
class PointBasedDarkGift : public virtual DarkGift {
public:
    PointBasedDarkGift() : DarkGift(nullptr, -1) {}

    virtual float GetCost() const { return m_cost; }
    virtual void SetCost(float cost) { m_cost = cost; }
    virtual const float* GetColorA() const { return m_colorA; }
    virtual void SetColorA(const float colour[4]);
    virtual const float* GetColorB() const { return m_colorB; }
    virtual void SetColorB(const float colour[4]);
    // Shows or ends the powerup object as the charge and the combat mode allow.
    virtual void OnChargeChanged();

    void Use() override;
    bool CanUse() const override;
    void OnSelected() override;
    void OnDeselected() override;

protected:
    float m_cost = 0.0f;
    float m_colorA[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_colorB[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// A gift whose powerup object appears the moment it is used.
class ImmediateDarkGift : public virtual DarkGift {
public:
    ImmediateDarkGift() : DarkGift(nullptr, -1) {}

    void Use() override;
};

// A gift used in two stages: first it selects a target (its powerup object shows, and it cannot be used
// meanwhile), then it acts.
class DualStageDarkGift : public virtual DarkGift {
public:
    DualStageDarkGift() : DarkGift(nullptr, -1) {}

    void BeginSelect();
    bool IsSelecting() const { return m_selecting; }

    void Use() override;
    void Finish() override;
    bool IsInUse() const override;
    bool CanUse() const override;

protected:
    bool m_selecting = false;
};
