#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Sswapablescript.h"

class CreatureFactory;
class CreatureTypeMsg;
class GetHitMsg;

// The engine side of "swapablescript": an object that can be swapped for a creature of its alternate
// entity type, spawned where the object stands as the object is demolished. It answers the creature-type
// question as a grabbable object when its script says so, and its script decides whether a hit is taken.
class Sswapablescript : public _Sswapablescript {
public:
    // The creature type a grabbable object answers.
    static constexpr int32_t kGrabbableType = 14;

    explicit Sswapablescript(vyk::ScriptType* type) : _Sswapablescript(type) {}

    // The type question and a hit go to the two operations below; the inherited handling runs as well, and
    // the message is handled when either part handled it.
    bool HandleMsg(vyk::Msg& msg) override;
    virtual bool AnswerCreatureType(CreatureTypeMsg& msg);
    virtual bool OnHitQuery(GetHitMsg& msg);

    CreatureFactory* AlternateFactory() const { return m_alternate; }

    // Natives.
    void LoadAlternateEntity();
    void SwapToAlternate();
    bool onhitquery() { return false; }

private:
    vyk::String AlternateName() const;
    void ReportMissingAlternate(const vyk::String& name) const;

    CreatureFactory* m_alternate = nullptr;
};
