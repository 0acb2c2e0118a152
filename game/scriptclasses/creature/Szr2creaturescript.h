#pragma once

#include "game/script/classes/Screaturescript.h"
#include "game/script/natives/CreatureTypes.h"
#include "game/scriptclasses/creature/_Szr2creaturescript.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

class CameraSetup;
class Scamerasetup;
class Sgamecamera;
class Shud;
class Shudhint;
struct CheckpointID;

namespace malrek {
class MalrekState;
class MalrekTopLevelBehavior;
} // namespace malrek

// The engine side of "zr2creaturescript", the base of the game's creature scripts: natives that reach the
// player, other creatures, the camera, the HUD's hints, checkpoints and level changes and rumble from any
// creature script, and the cinematic-finished and string messages raised as its events before the
// creature script sees them. The natives that address the player say so and do nothing without one.
class Szr2creaturescript : public _Szr2creaturescript {
public:
    explicit Szr2creaturescript(vyk::ScriptType* type);
    ~Szr2creaturescript() override;

    // Raises the events of CinematicFinishingMsg and StringMsg, then hands the message on; true when
    // either handled it.
    bool HandleMsg(vyk::Msg& msg) override;

    // The player's top behaviour and its state; null without a player.
    static malrek::MalrekTopLevelBehavior* PlayerRoot();
    static malrek::MalrekState* PlayerState();

    // Natives.
    scriptwords::Reference<Creature> GetPlayer();
    Screaturescript* GetCreatureScriptByName(const vyk::String& name);
    Sbasescript* GetRegionKeeper();
    void AddToGroup(Sbasescript* o, scriptwords::ResultSlot<CreatureGroupValue> group);
    void AddCreatureToGroup(const vyk::String& name, scriptwords::ResultSlot<CreatureGroupValue> group);
    virtual vyk::Sequence* StartCinematic(vyk::ScriptObject* owner, const vyk::String& name);
    virtual void oncinematicfinished(const vyk::String& /*creature*/) {}
    virtual void onstringmessage(const vyk::String& /*text*/, const vyk::String& /*sender*/) {}
    Sgamecamera* GetGameCamera();
    Scamerasetup* NewCameraSetup(const vyk::String& name);
    Scamerasetup* CameraSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup);
    Shud* GetHUD();
    Shudhint* NewHUDHint(const vyk::String& text);
    void SetDamageRate(scriptwords::NativeSlot<Creature> c, float rate);
    void ResurrectCreature(scriptwords::NativeSlot<Creature> c);
    int32_t GetSuckStatus(scriptwords::NativeSlot<Creature> c);
    void PlayerGetHit(int32_t damage, int32_t attackType, int32_t attackLocation, int32_t blockReact, int32_t hitReact);
    void PlayerGetHitWithAnim(int32_t damage, const vyk::String& animation);
    void AddPlayerAccessory(int32_t type, int32_t accessory);
    void RemovePlayerAccessory(int32_t type);
    // An index outside 0..6 changes nothing, after a message.
    void GiveDarkGift(int32_t index);
    void RaiseLoreLevel(int32_t level);
    void EndCharm(bool flag);
    void PlayDeathAnim(const vyk::String& animation, bool flag);
    float GetPlayerHitPoints();
    int32_t GetLoreLevel();
    void SetFeedingEnabled(bool enabled);
    void SetHealthDrainEnabled(bool enabled);
    void AbortBloodSuck();
    void GivePlayerWeapon(scriptwords::NativeSlot<Creature> weapon);
    scriptwords::Owned<vyk::Vec3> GetPlayerMotion();
    virtual vyk::Sequence* LoadLevel(vyk::ScriptObject* owner, const vyk::String& region);
    void PlayEnding();
    virtual void oncheckpoint(scriptwords::NativeSlot<CheckpointID> /*id*/) {}
    float GetCheckpointLevelOrder(const vyk::String& level, const vyk::String& checkpoint);
    void PlayRumble(const vyk::String& effect);
    void StopRumble(const vyk::String& effect);

private:
    // The player, or null after the message (its %s the own creature's name).
    Creature* PlayerOrSay(const char* format) const;
    // Sends the pair of messages of a hit on the player with the codes given.
    void HitPlayer(Creature* player, int32_t damage, const int32_t codes[4], int32_t weaponType,
                   const vyk::String& animation);

    // The camera setups this script made, kept while it lives.
    vyk::Array<vyk::RefCountPtr<CameraSetup>> m_setups{vyk::AllocKind::Camera};
};
