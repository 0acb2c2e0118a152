#pragma once

#include "game/camera/Sgamecamera.h"
#include "game/camera/bone/BoneCameraSet.h"
#include "game/camera/follow/FollowingCreatureCameraImpl.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/camera/transition/CameraTransition.h"
#include "game/script/Scripted.h"
#include "vykScene/camera/BoneCamera.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <memory>

class ExportedCamera;
class ExportedCameraInstance;
class PlayingExportedCamera;

namespace vyk {
class ExtAnim;
class Listener;
}
namespace malrek {
class MalrekTopLevelBehavior;
}

// The value of a camera shake: the kind (1, the simple shake), its amplitude in world units, a second
// parameter and the seconds it takes to reach this value.
struct CameraShakeInfo {
    int32_t kind = 1;
    float amplitude = 0.0f;
    float parameter2 = 0.0f;
    float duration = 0.0f;
};

// A value that moves from start to target over duration seconds; current is the value at time.
template <typename T>
class ValueTransition {
public:
    virtual ~ValueTransition() = default;
    // At or past the duration the target; at or before 0 the start; Interpolate between.
    virtual void SetTime(float t)
    {
        time = t;
        if (t >= duration)
            current = target;
        else if (t <= 0.0f)
            current = start;
        else
            Interpolate();
    }
    virtual void Interpolate() = 0;

    T start;
    T target;
    float duration = 0.0f;
    float time = 0.0f;
    T current;
};

// Shapes without a camera of their own: the helpers the game camera's shots share.
class CameraUtils {};

// The camera the player sees through during play: the top-level behaviour "GameCamera" of the camera
// creature that the player's root behaviour spawns. After every creature has moved in a frame it sets its
// creature's transform by its mode (mode 4 follows the focus creature with the follow camera, mode 1
// holds), adds the shake and places the sound listener. It owns the named camera setups and keeps one
// current; the follow camera uses the current setup only while it is not lent a temporary one. The focus
// creature is held weakly: deleted, it reads as none and the camera holds.
class GameCamera : public vyk::CreatureBehavior, public CameraUtils, public Scripted<Sgamecamera> {
public:
    static constexpr const char* kBehaviorName = "GameCamera";
    static constexpr const char* kScriptPath = "camera/GameCameraImpl";
    // The shake's offset is drawn anew this often (seconds).
    static constexpr float kShakeStep = 0.033333335f;
    // Bone cameras are checked against, and shots look at, this bone of the focus creature.
    static constexpr int32_t kFocusBone = 16;
    // A bone camera set tries at most this many indices.
    static constexpr int32_t kBoneCameraTries = 3;
    static constexpr const char* kNoBoneCamerasSetup = "no_bone_cameras";
    // The super jump's ground probe runs from this far above a point to this far below it.
    static constexpr float kGroundProbeAbove = 12.0f;
    static constexpr float kGroundProbeBelow = 132.0f;
    static constexpr uint32_t kGroundProbeMask = 0x4000;
    static constexpr uint32_t kCharmProbeMask = 0x100000;
    static constexpr uint32_t kProbeOptions = 2;
    // The charm views, in the charmer's frame at the height of its focus bone: the first view this far
    // along its forward axis and this far below, the second this far along; both turned to face it. The
    // flight to the first view has this runway, the one to the second this acceleration.
    static constexpr float kCharmFirstDistance = 100.0f;
    static constexpr float kCharmFirstDrop = 20.0f;
    static constexpr float kCharmSecondDistance = 15.0f;
    static constexpr float kCharmRunway = 300.0f;
    static constexpr float kCharmAcceleration = 100.0f;

    enum Mode : int32_t {
        kHeld = 1,
        kBoneCamera = 2,
        kExportedCamera = 3,
        kFollow = 4,
        kLookAtFocus = 5,
        kSuperJump = 6,
        kCharmShot = 7,
    };

    // The shake: amplitude and second parameter move linearly from start to target; the offset, of the
    // amplitude's length across the viewing axis, jumps to roughly the other side kShakeStep apart.
    class Shake : public ValueTransition<CameraShakeInfo> {
    public:
        // No shake, a random phase.
        Shake();
        void Interpolate() override;

        float stepTime = 0.0f;
        vyk::Vec3 offset;
        float phase = 0.0f;
    };

    // The default setup, the follow camera and the listener; then the script object of kScriptPath, started
    // and sent its state event 2.
    GameCamera();
    ~GameCamera() override;

    // The frame's step with dt seconds (the end-of-tick handler).
    void Update(float dt);
    // The step as a sequence: the argument carries the float's bits.
    void Update(uintptr_t argument) override;
    // Subscribes the creature to the end-of-tick message, where the camera takes its step.
    void Init(const void* initData) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    bool HandlePreResetAllCreatures(vyk::PreResetAllCreaturesMsg& msg) override;
    vyk::String Name() override { return vyk::String::FromText(kBehaviorName); }

    // Setups. The camera owns them; a setup of a name replaces the one of that name.
    void AddSetup(CameraSetup* setup);
    CameraSetup* CreateSetup(const vyk::String& name);
    CameraSetup* AddSetupCopy(const vyk::String& name, const CameraSetup& source);
    // Null, with a message, for an unknown name.
    CameraSetup* GetSetup(const vyk::String& name) const;
    bool HasSetup(const vyk::String& name) const;
    void RemoveSetup(const vyk::String& name);
    void RemoveAllSetups();
    void RemoveAll();
    void SetCurrentSetup(CameraSetup* setup);
    void SetCurrentSetupByName(const vyk::String& name);
    CameraSetup* GetCurrentSetup() const { return m_currentSetup; }
    // The setup "default" made with the camera; never one of the named setups.
    CameraSetup* GetDefaultSetup() const { return m_defaultSetup.Get(); }
    // Lends the follow camera a setup in place of the current one until the next Follow gives it back.
    void LendSetup(CameraSetup* setup, const vyk::String& savedName);

    // Bone camera sets: the map holds a reference; a set of a name replaces the one of that name.
    void AddBoneCameraSet(BoneCameraSet* set);
    // A new reference; null, with a message, for an unknown name.
    vyk::RefCountPtr<BoneCameraSet> GetBoneCameraSet(const vyk::String& name) const;
    bool HasBoneCameraSet(const vyk::String& name) const;
    void RemoveBoneCameraSet(const vyk::String& name);
    void RemoveAllBoneCameraSets();
    // Shows one of the set's bone cameras of the focus creature that can see its focus bone: from a random
    // index of those the creature has, at most kBoneCameraTries in ascending order, wrapping. When none
    // will do, the follow camera is shown with the setup kNoBoneCamerasSetup until the next Follow or
    // shot. A null set does nothing.
    void PlayBoneCameraSet(const vyk::RefCountPtr<BoneCameraSet>& set);
    // Shows the instance (mode 2), ending an exported shot, a lent setup and a transition first.
    void PlayBoneCamera(BoneCameraInstance* instance);
    // The bone cameras the last set tried, in order, with the track each was probed along.
    struct TriedBoneCamera {
        vyk::RefCountPtr<BoneCameraInstance> instance;
        BoneCameraTrack track;
    };
    const vyk::Array<TriedBoneCamera>& TriedBoneCameras() const { return m_triedBoneCameras; }

    // Shots. The camera holds where it is and turns to the focus creature's focus bone (mode 5); a null
    // creature holds it still (mode 1).
    void LookAtFocusBone(Creature* creature);
    // A super jump of the focus creature towards the target: a path that the keeper of the region under
    // both ends keeps for the areas under them is chosen at random, and the camera flies to its camera mark
    // by the path's in-transition; without one it stays where it is and keeps the jumper in view (mode 6).
    void BeginSuperJumpCamera(const vyk::Vec3& target);
    // Without a path, back to following with "normal".
    void LandSuperJumpCamera();
    // With a path, back to following by its out-transition; without, as LandSuperJumpCamera.
    void EndSuperJumpCamera();
    // Flies to a close view of the charmer and then closer (mode 7), telling the listener when it has reached
    // the first view and when the shot is over; with the view blocked, it flies back behind the charmer
    // and tells the listener at once and at the end.
    void BeginCharmCamera(Creature* charmer, Creature* listener);
    // Shows bone camera 0 of the focus creature.
    void BeginStealthKill();
    void EndStealthKill() { Refollow(); }
    vyk::SuperJumpPathInfo* GetSuperJumpPath() const { return m_superJumpPath.Get(); }
    int32_t GetCharmStage() const { return m_charmStage; }

    // Following.
    void Follow(Creature* creature, bool fromZero, CameraTransition* transition);
    void FollowCreature(Creature* creature) { Follow(creature, false, nullptr); }
    void FollowCreature(Creature* creature, bool fromZero) { Follow(creature, fromZero, nullptr); }
    void FollowCreatureWithTransition(Creature* creature, CameraTransition* transition)
    {
        Follow(creature, false, transition);
    }
    void Refollow() { Follow(m_focusCreature, false, nullptr); }
    void Refollow(bool fromZero) { Follow(m_focusCreature, fromZero, nullptr); }
    void RefollowWithTransition(CameraTransition* transition) { Follow(m_focusCreature, false, transition); }
    // Follows nobody and stays at the transform (a fixed shot) until the next Follow.
    void HoldTransform(const vyk::Matrix& transform);
    // Whatever shot or flight is on ends at once, without telling its listener, and the camera follows its
    // focus creature again with no transition (it holds without one).
    void ResumeFollow();
    // The follow camera tracks the creature in the background; the camera holds where it is (mode 1).
    void AttachFollowCamera(Creature* creature);
    Creature* GetFocusCreature() const { return m_focusCreature; }
    bool IsFollowing() const { return m_mode == kFollow; }
    bool IsShaking() const;
    bool HasTransition() const { return m_transition.Get() != nullptr; }
    bool ShowsNoExportedCamera() const { return m_mode != kExportedCamera || !m_exportedInstance; }
    void SetCursorTarget(Creature* cursor) { m_followCamera->SetCursorTarget(cursor); }
    void ClearCursorTarget() { m_followCamera->ClearCursorTarget(); }

    // Exported camera shots (mode 3): the shot in progress stops, then the instance plays (after the
    // transition, when one is given) with its look-at at bone 16. The answer, counted, runs until the shot
    // is over; null without a camera.
    vyk::RefCountPtr<PlayingExportedCamera> PlayExportedCamera(ExportedCamera* camera);
    vyk::RefCountPtr<PlayingExportedCamera> PlayExternalExportedCamera(ExportedCamera* camera,
                                                                       vyk::ExtAnim* externalAnimation);
    vyk::RefCountPtr<PlayingExportedCamera> StartExportedCamera(ExportedCamera* camera, const vyk::String& stateName,
                                                                vyk::ExtAnim* externalAnimation,
                                                                CameraTransition* transition);
    ExportedCameraInstance* GetExportedInstance() const { return m_exportedInstance.Get(); }
    PlayingExportedCamera* GetPlayingExported() const { return m_playingExported.Get(); }

    void SetShake(const CameraShakeInfo& value);
    // The camera creature's world matrix: the shaken transform of the last step.
    vyk::Matrix GetTransform() const;
    // The checkpoint reset: back behind the player with "normal", growing out from range 0.
    void Reset();
    // True (handled: the creature draws nothing) unless helper creatures are drawn and cameras are.
    bool DrawDebug();
    // Moves the creature to M with the shake's offset and places the listener.
    void ApplyTransform(const vyk::Matrix& m);

    int32_t GetMode() const { return m_mode; }
    const Shake& GetShake() const { return m_shake; }
    FollowingCreatureCameraImpl& GetFollowCamera() { return *m_followCamera; }
    vyk::Listener& GetListener() { return *m_listener; }
    const vyk::Matrix& GetCameraTransform() const { return m_transform; }
    malrek::MalrekTopLevelBehavior* GetPlayerRoot() const { return m_playerRoot; }
    BoneCameraInstance* GetBoneInstance() const { return m_boneInstance.Get(); }

private:
    Creature* Own() const;
    // The hand-over rule: the follow camera takes the new setup only while it uses the current one.
    void MakeCurrent(CameraSetup* setup);
    // Releases the shown exported camera and finishes its shot.
    void StopExportedShot();
    // Mode 3's step.
    void UpdateExportedShot(float dt);
    // The follow camera gets the current setup back when it was lent another.
    void RestoreLentSetup();
    // The debug list of tried bone cameras is for one focus creature: a new one empties it.
    void ForgetTriedBoneCameras(Creature* newFocus);
    // The debug colour the next tried bone camera is drawn in; each call moves on to the next.
    const vyk::Vec4& NextDebugColour();
    // Mode 2's step.
    void UpdateBoneCamera(float dt);
    // Steps the transition and shows its output. True once it has arrived: it is then retired and leftover
    // holds the part of the step after the arrival.
    bool StepTransition(float dt, float* leftover);
    // Mode 4, and mode 6 while it flies: the transition while it runs, then the follow camera or, in mode 6,
    // a look at the focus creature from where the camera is.
    void UpdateFollowOrSuperJump(float dt);
    void UpdateLookAtFocus();
    void UpdateCharmShot(float dt);
    // The creature of the area the ground probe finds under the point, or null.
    Creature* FindGroundArea(const vyk::Vec3& point) const;
    // The super-jump paths the keeper of the areas' region keeps from the one area to the other.
    void CollectSuperJumpPaths(Creature* start, Creature* end, vyk::Array<vyk::RefCountPtr<vyk::SuperJumpPathInfo>>* out) const;
    // A placement in the charm frame: along its forward axis by distance, dropped by drop, turned to face
    // back.
    vyk::Matrix CharmView(float distance, float drop) const;
    void TellCharmListener();

    vyk::Matrix m_transform;
    std::unique_ptr<FollowingCreatureCameraImpl> m_followCamera;
    WeakCreature m_focusCreature;
    malrek::MalrekTopLevelBehavior* m_playerRoot = nullptr;
    std::unique_ptr<vyk::Listener> m_listener;
    CameraSetup* m_currentSetup = nullptr;
    vyk::String m_savedSetupName;
    // The shots of the bone and exported cameras: held while one is shown.
    vyk::RefCountPtr<BoneCameraInstance> m_boneInstance;
    vyk::RefCountPtr<ExportedCameraInstance> m_exportedInstance;
    vyk::RefCountPtr<PlayingExportedCamera> m_playingExported;
    int32_t m_mode = kHeld;
    vyk::RefCountPtr<CameraTransition> m_transition;
    Shake m_shake;
    vyk::RefCountPtr<vyk::SuperJumpPathInfo> m_superJumpPath;
    int32_t m_charmStage = 0;
    vyk::Matrix m_charmFrame;
    // Held weakly: a listener deleted during the shot is told nothing.
    WeakCreature m_charmListener;
    vyk::Map<vyk::String, vyk::RefCountPtr<CameraSetup>> m_setups;
    vyk::RefCountPtr<CameraSetup> m_defaultSetup;
    vyk::Map<vyk::String, vyk::RefCountPtr<BoneCameraSet>> m_boneCameraSets;
    vyk::Array<TriedBoneCamera> m_triedBoneCameras{vyk::AllocKind::Camera};
    int32_t m_debugColour = 0;
};

// The creator of the behaviour "GameCamera".
vyk::Behavior* CreateGameCamera();
