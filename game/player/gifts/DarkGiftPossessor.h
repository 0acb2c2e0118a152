#pragma once

#include "game/player/gifts/DarkGift.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <memory>

// The owner of the seven dark gifts, of the selection (-1 for none) and of the charge points that the
// point-based gifts share. The charge points never leave 0 to the maximum. The player state is the one
// possessor; it tells the gifts where the player is, whether it is in combat mode, and runs the aura.
class DarkGiftPossessor {
public:
    // Makes the seven gifts, in the order charm, fury, rupture, speed, stealth, super jump, telekinesis.
    explicit DarkGiftPossessor(float maxChargePoints);
    virtual ~DarkGiftPossessor();
    DarkGiftPossessor(const DarkGiftPossessor&) = delete;
    DarkGiftPossessor& operator=(const DarkGiftPossessor&) = delete;

    virtual vyk::Vec3 GetPosition() const = 0;
    // Euler angles in radians.
    virtual vyk::Vec3 GetRotation() const = 0;
    virtual void StopAura() = 0;
    virtual void StartAura(const vyk::String& effectName) = 0;
    virtual bool IsInCombatMode() const = 0;

    // The gift of the kind; null for -1 and any other kind outside 0 to 6.
    DarkGift* GetGift(int32_t kind) const;
    DarkGift* GetSelectedGift() const { return GetGift(m_selected); }
    int32_t GetSelected() const { return m_selected; }
    // A different gift than the one selected first deselects and finishes that one; the new one is told it
    // is selected, even when it was already.
    void Select(int32_t kind);
    void AddChargePoints(float points);
    void SpendChargePoints(float points);
    // Tells the selected gift, when it is point based, that the charge points changed.
    void NotifyChargeChanged();
    // The same test, run when the combat mode switches.
    void RefreshSelectedPowerup();
    // The available gifts in kind order, in a new array; false when it cannot be made.
    bool ListAvailableGifts(std::unique_ptr<vyk::Array<DarkGift*>>& gifts) const;
    void EndAllPowerups();

    float GetChargePoints() const { return m_chargePoints; }
    float GetMaxChargePoints() const { return m_maxChargePoints; }

private:
    int32_t m_selected = -1;
    std::unique_ptr<DarkGift> m_gifts[kDarkGiftCount];
    float m_chargePoints = 0.0f;
    float m_maxChargePoints;
};
