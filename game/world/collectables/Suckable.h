#pragma once

#include "game/messages/ZR2Msg.h"

#include <cstdint>

class Creature;

// Contents a feeding player drains: four tuned lumps (health, lore, weapon, other), each drawn linearly
// over the drain time, so that every lump runs out at the same moment. The drawn fraction only grows; at
// 1 the contents are used up. Whoever holds the contents hears of the two ends of a draw: it completes when
// the drawer's bite reaches the contents, and it stops when the drawer lets go, used up or not.
class Suckable {
public:
    enum Quantity : int32_t { kHealth, kLore, kWeapon, kOther, kQuantityCount };

    Suckable() = default;
    virtual ~Suckable() = default;

    // The whole amounts and the seconds they take to drain; 0 or less drains everything at the first draw.
    void SetContents(const float lumps[kQuantityCount], float drainTime);
    // Draws dt seconds' worth into the message's answers: the gains of this draw, the totals so far, the
    // lumps, the fraction after and before, and whether the contents are used up. Nothing is drawn after
    // that; a negative dt draws nothing.
    void Draw(BloodSuckUpdateMsg& msg);
    // The drawer's bite reached the contents; the drawer's stop, at whatever fraction was drawn.
    void CompleteDraw(Creature* drawer) { OnDrawCompleted(drawer); }
    void StopDraw() { OnDrawStopped(m_ratio); }

    float Ratio() const { return m_ratio; }
    bool IsUsedUp() const { return m_ratio >= 1.0f; }
    float Lump(Quantity quantity) const { return m_lumps[quantity]; }

protected:
    virtual void OnDrawCompleted(Creature* /*drawer*/) {}
    virtual void OnDrawStopped(float /*ratio*/) {}

private:
    float m_lumps[kQuantityCount] = {};
    float m_drainTime = 0.0f;
    float m_ratio = 0.0f;
};

// The feeding messages answered from the contents, for a victim's behaviour of the base class: it can be
// fed on, and interacted with, until its contents are used up; it names its kind and bone; the drawer's
// bite, frames and stop go to the contents.
template <class Base>
class SuckableBehavior : public Base, public Suckable {
public:
    bool HandleInteractTest(InteractTestMsg& msg) override
    {
        msg.priority = 0;
        msg.interactable = IsUsedUp() ? 0 : 1;
        return true;
    }
    bool HandleBloodSuckQuery(BloodSuckQueryMsg& msg) override
    {
        msg.answer = IsUsedUp() ? 0 : 1;
        return true;
    }
    bool HandleBloodSuckInit(BloodSuckInitMsg& msg) override
    {
        msg.kind = VictimKind();
        msg.bone = VictimBone();
        return true;
    }
    bool HandleBloodSuckStart(BloodSuckStartMsg& msg) override
    {
        CompleteDraw(msg.sucker);
        return true;
    }
    bool HandleBloodSuckUpdate(BloodSuckUpdateMsg& msg) override
    {
        Draw(msg);
        return true;
    }
    bool HandleBloodSuckFinish(BloodSuckFinishMsg&) override
    {
        StopDraw();
        return true;
    }

protected:
    // 0 for a creature, else the collectable's type; the bone the drawer drinks from.
    virtual int32_t VictimKind() = 0;
    virtual int32_t VictimBone() = 0;
};

