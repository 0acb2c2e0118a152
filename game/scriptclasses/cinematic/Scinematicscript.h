#pragma once

#include "game/scriptclasses/cinematic/_Scinematicscript.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class ConversationHandshakeMsg;
namespace vyk {
class Camera;
}
struct WaypointList;

// The engine side of "cinematicscript", a scripted scene on a creature that is never drawn. The start
// handshake takes the player's controls and enters the cinematic state; each frame the class moves the
// scene on once a state's code has run out, through the ending states to the closing fade, then gives the
// controls back. Only one cinematic runs at a time. Every state change the class does not make itself is
// carried out but reported.
class Scinematicscript : public _Scinematicscript {
public:
    // The seconds a misplaced Say or PlayAnimation_ stalls its caller, so that the error is noticed.
    static constexpr float kMisplacedCallStall = 30.0f;
    // The letterbox's wipe fraction of every mask the class sends.
    static constexpr float kMaskWipe = 0.1875f;
    // The skip channel of the game input, and its fresh-press bit.
    static constexpr int32_t kSkipChannel = 123;
    static constexpr int32_t kSkipPressed = 8;
    // The player's answers while dying and when dead.
    static constexpr int32_t kPlayerDyingState = 24;
    static constexpr int32_t kPlayerDeadState = 25;

    explicit Scinematicscript(vyk::ScriptType* type);
    // A cinematic destroyed while it runs finishes at once: the controls come back and the mask goes.
    ~Scinematicscript() override;

    // The cinematic's own messages first, then the creature script's; true when either handled it.
    bool HandleMsg(vyk::Msg& msg) override;
    // In place of the lighting: finds the states and keeps the creature at full rate.
    void SetupLighting(bool flag) override;
    void OnStateChanged() override;

    // The cinematic that runs now, or null.
    static Creature* RunningCinematic();
    bool IsRunning() const { return m_running; }
    float FadeDuration() const { return m_fadeDuration; }
    int32_t ParticipantCount() const;
    Creature* CameraMaster() const { return m_cameraMaster.Get(); }

    // Natives.
    vyk::Sequence* Say(vyk::ScriptObject* owner, scriptwords::NativeSlot<Creature> speaker,
                       scriptwords::NativeSlot<Creature> listener, const vyk::String& sound,
                       const vyk::String& animation, bool turn);
    vyk::Sequence* PlayAnimation_(vyk::ScriptObject* owner, scriptwords::NativeSlot<Creature> creature,
                                  const vyk::String& animation);
    void EnablePlayerControls(bool on);
    void TeleportPlayer(scriptwords::NativeSlot<WaypointList> path);
    vyk::Sequence* Fade(vyk::ScriptObject* owner, int32_t unused, float duration);
    void RestoreCameraMaster();
    vyk::Sequence* StartCinematic(vyk::ScriptObject* owner, const vyk::String& name) override;
    void SetConversationVolume(float volume);
    // Views are counted from 0; a negative one or one past the views is refused.
    void SetFieldOfView(float degrees, int32_t view);
    float GetFieldOfView(int32_t view);
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& animation, int32_t unused);
    vyk::Sequence* LoadLevel(vyk::ScriptObject* owner, const vyk::String& region) override;

private:
    void Handshake(const ConversationHandshakeMsg& msg);
    void Process(float dt);
    // Releases the participants and goes to the state.
    void End(int32_t next);
    void Finish();
    // What every end of a running scene does: the finish announced, the controls given back if the scene
    // took them, the skip off, no scene running.
    void ReleaseScene();
    // Every state change the class makes goes through here, so that it is not reported.
    void Branch(int32_t state);
    bool StateFinished() const { return Thread() == nullptr; }
    // Sends the cinematic-starting or -finishing message to the region's other creatures, then the player.
    void Announce(vyk::Msg& msg);
    static void BroadcastMask(Creature* except, float duration, float alpha);
    void Join(Creature* creature, Creature* listener);
    // The message of a call made outside the cinematic state, and the stall.
    vyk::Sequence* StallOutsideScene(const char* method);
    vyk::Sequence* Wait(float seconds);
    // The main camera of the view, or null.
    static vyk::Camera* ViewCamera(int32_t view);

    int32_t m_cinematicState = -1;
    int32_t m_doNothingState = -1;
    int32_t m_endOfCinematicState = -1;
    int32_t m_endedWithAbortState = -1;
    int32_t m_endedWithoutAbortState = -1;
    vyk::Array<WeakCreature> m_participants{vyk::AllocKind::ScriptInst};
    WeakCreature m_cameraMaster;
    float m_fadeCountdown = 0.0f;
    bool m_closingFadeStarted = false;
    float m_fadeDuration = 1.0f;
    bool m_restoreControls = false;
    bool m_running = false;
    bool m_branchAllowed = false;
};
