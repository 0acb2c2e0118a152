#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/actor/MonsterTune.h"
#include "game/messages/ZR2Msg.h"

class Creature;

// The root behaviour of every AI creature. Each derived top level embeds the creature's state record, fills
// it in its Start and answers the three queries below; the base answers the messages every AI creature
// answers alike: its type, the player's attacks and dark-gift selections, telekinesis tests, its weapons,
// missiles stuck in it, hit-reaction sounds and lip sync, and it silences a dead creature.
class TopLevelBaseBehavior : public CombatActorBehavior {
public:
    void Start(const void* initData, const void* classData) override = 0;
    // Both answer the address of the state record's maxHealth/health pair, which the HUD's enemy display
    // reads.
    virtual void* GetStateData() = 0;
    virtual void* GetCombatStateData() = 0;
    // Whether the creature has lost the target it follows.
    virtual bool IsTargetLost(Creature* target) = 0;

    bool HandleMsg(vyk::Msg& msg) override;
    // The messages a dead creature still takes.
    static bool IsAllowedWhenDead(const vyk::Msg& msg);
    // Whether the other creature's telekinesis reaches this one: a clear line between points 50 above
    // each, where only this creature may stand in the way.
    bool CanBeTelekinesedBy(Creature* other);

    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleDarkGiftSelection(DarkGiftSelectionMsg& msg) override;
    bool HandleDarkGiftTarget(DarkGiftTargetMsg& msg) override;
    bool HandleIsTelekinesisSelectable(IsTelekinesisSelectableMsg& msg) override;
    bool HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg) override;
    bool HandleWeaponLink(WeaponLinkMsg& msg) override;
    bool HandleStealthKillFinish(StealthKillFinishMsg& msg) override;
    bool HandleHide(vyk::HideMsg& msg) override;
    bool HandleScheduleForDemolition(vyk::ScheduleForDemolitionMsg& msg) override;
    bool HandleAttachMissile(AttachMissileMsg& msg) override;
    bool HandleStartHitReactSound(StartHitReactSoundMsg& msg) override;
    bool HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

protected:
    // Deletes the weapons, lets go of the missiles stuck in the creature and takes it out of the crowd. The
    // derived destructor calls it while its embedded record still lives.
    void ReleaseTopLevel();

    // The class's tune record, which the derived Start sets.
    MonsterTune tune;

private:
    // Sends the creature a highlight of the block's selection or target entries (white when there are
    // none).
    void SendHighlight(bool target, bool on);
    bool TelekinesisTest(Creature* player);
};
