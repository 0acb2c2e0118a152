/*
 * Gives the gift tests a scripted creature and a quick way to ready a gift. The creature's
 * handlers store what a message carried, write back a fixed answer or the one held in a public
 * field, and return true so that the message counts as handled. A test sets those fields before it
 * acts and reads the lists afterwards. The constructor registers the creature's behaviour and
 * factory, since spawning by name depends on both.
 */
#pragma once

// The player of the action fixture with a creature the dark gifts act on: it answers the gifts' questions
// as the test sets it and writes down what it was asked and told.

#include "game/player/tests/behaviors/ActionFixture.h"

#include <vector>

class GiftTarget final : public ZR2CreatureBehavior {
public:
    bool HandleDarkGiftAction(DarkGiftActionMsg& msg) override
    {
        actions.push_back(msg.gift);
        msg.answer = takesGift;
        return true;
    }
    bool HandleDarkGiftTrigger(DarkGiftTriggerMsg& msg) override
    {
        triggers.push_back(msg.gift);
        msg.answer = takesGift;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        return true;
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    bool HandleReaction(ReactionMsg& msg) override
    {
        reactions.push_back(msg.kind);
        msg.accepted = accepts;
        return true;
    }
    bool HandleMissileImpact(MissileImpactMsg& msg) override
    {
        impacts.push_back(msg.damage);
        // Pushed together with the damage, so impacts[i] and strengths[i] belong to the same
        // impact.
        strengths.push_back(msg.strength);
        msg.result = 1;
        return true;
    }
    bool HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg) override
    {
        msg.throwKind = throwKind;
        return true;
    }
    bool HandleStartInteract(StartInteractMsg& msg) override
    {
        interactors.push_back(msg.interactor);
        return true;
    }
    bool HandleFall(FallMsg&) override
    {
        ++falls;
        return true;
    }
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override
    {
        // Both lists are copied value by value, so a test can read them once the message is gone;
        // their lengths may differ.
        Flash flash;
        for (int32_t i = 0; i < msg.durations.Count(); ++i)
            flash.times.push_back(msg.durations[i]);
        for (int32_t i = 0; i < msg.colours.Count(); ++i)
            flash.colours.push_back(msg.colours[i]);
        flashes.push_back(flash);
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back(msg.kind);
        return true;
    }
    bool HandleGetHit(GetHitMsg& msg) override
    {
        hits.push_back(msg.source);
        msg.result = 2;
        return true;
    }

    // Gifts are refused until a test sets this, and the one value answers both the action and the
    // trigger.
    bool takesGift = false;
    // 16 is a state in which the super jump accepts the creature as a target.
    int32_t state = 16;
    // 2: a creature that can be charmed.
    int32_t type = 2;
    bool accepts = true;
    // 1: a creature telekinesis throws.
    int32_t throwKind = 0;

    std::vector<int32_t> actions;
    std::vector<int32_t> triggers;
    std::vector<int32_t> reactions;
    std::vector<float> impacts;
    std::vector<int32_t> strengths;
    std::vector<Creature*> interactors;
    int32_t falls = 0;
    struct Flash {
        std::vector<float> times;
        std::vector<vyk::Vec4> colours;
    };
    std::vector<Flash> flashes;
    std::vector<int32_t> events;
    std::vector<int32_t> hits;
};

class GiftFixture : public ActionFixture {
protected:
    GiftFixture()
    {
        // The same name links the behaviour, the factory and SpawnAt, so the spellings must change
        // together.
        behaviors->Register("gifttarget", vyk::CreateBehaviorOf<GiftTarget>);
        new CreatureFactory(vyk::String::FromText("gifttarget"), nullptr, nullptr, vyk::String::FromText("gifttarget"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    }

    GiftTarget* TargetAt(const vyk::Vec3& at, Creature** creature = nullptr)
    {
        Creature* made = SpawnAt("gifttarget", at);
        if (creature)
            *creature = made;
        // Null when the creature's top behaviour is not a GiftTarget.
        return dynamic_cast<GiftTarget*>(made->TopBehavior());
    }
    // The gift of the kind selected and ready.
    DarkGift* SelectGift(int32_t kind)
    {
        state->GetGift(kind)->SetAvailable(true);
        state->Select(kind);
        return state->GetSelectedGift();
    }
};
