#pragma once

#include "game/camera/GameCamera.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/Sexportedcamera.h"
#include "game/script/Scripted.h"
#include "vykScene/camera/Playable.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/String.h"

class CameraMark;
class Creature;
class ExportedCamera;

namespace vyk {
class ExtAnim;
}

// One shot of an exported camera: it plays an animation state (or an external animation) on the camera
// creature, may turn the camera toward a bone of a creature, keeps a mark creature at the camera and
// tells the camera's listeners when it starts, ends and stops. The game camera shows GetTransform. When
// the camera or its creature goes first, the instance keeps nothing of them: it holds the transform it
// last showed and does nothing else.
class ExportedCameraInstance : public vyk::RefCount,
                               public vyk::Playable,
                               public CameraUtils,
                               public Scripted<Sexportedcamerainstance> {
public:
    static constexpr const char* kScriptPath = "native/ExportedCameraInstance";
    static constexpr const char* kMarkSuffix = "InstanceMark";
    // Remainders of a step at or below this are dropped (seconds).
    static constexpr float kLeastRemainder = 1.1920929e-7f;

    // Registers with the camera, which must be set; plays nothing until told.
    explicit ExportedCameraInstance(ExportedCamera* camera);
    ~ExportedCameraInstance() override;

    // The camera creature's world transform; the last one shown once the creature is gone.
    const vyk::Matrix& GetTransform() const;
    // An empty name plays nothing; a refused name reports and plays nothing.
    void ChangeAnimState(const vyk::String& name, bool blend);
    void ChangeToExternalAnim(vyk::ExtAnim* externalAnimation, bool blend);
    vyk::String GetAnimStateName() const;
    // Both store the value, then Run(0).
    void SetLookAtCreature(Creature* creature);
    void SetLookAtBone(int32_t bone);
    Creature* GetLookAtCreature() const { return m_lookAtCreature.Get(); }
    int32_t GetLookAtBone() const { return m_lookAtBone; }

    ExportedCamera* GetCamera() const { return m_camera; }
    Creature* GetCameraCreature() const { return m_cameraCreature; }
    const vyk::String& GetStateName() const { return m_stateName; }
    vyk::ExtAnim* GetExternalAnimation() const { return m_externalAnimation.Get(); }
    // Null once the mark creature is gone.
    CameraMark* GetMark() const;

    void Run(float dt) override;
    using vyk::Playable::Run;
    void Play() override;
    void Stop() override;
    void Detach() override;

    // Called by the camera as it goes: a shot still running ends (the listeners hear Ended), and the
    // instance forgets the camera and its creature.
    void CameraGone();

private:
    // Runs the animation (or the creature's own placement), the look-at and the mark; the seconds left
    // over for another step.
    float Step(float dt);
    void LookAt();
    // The listeners of the camera hear the notification.
    void Tell(void (ExportedCameraListener::*notification)(ExportedCamera*));

    ExportedCamera* m_camera;
    vyk::String m_stateName;
    vyk::RefCountPtr<vyk::ExtAnim> m_externalAnimation;
    WeakCreature m_lookAtCreature;
    int32_t m_lookAtBone = 0;
    // A creature like any other: the instance schedules it for deletion as it goes, and the creature tick
    // may take it first when it clears the level.
    WeakCreature m_mark;
    Creature* m_cameraCreature;
    vyk::Matrix m_lastTransform;
};
