#pragma once

#include "game/script/Scripting.h"
#include "game/camera/_Sgamecamera.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

class CameraSetup;
class FollowingCreatureCameraImpl;
class GameCamera;
class Sbasecreaturescript;
class Scamerasetup;
class Scamerashake;
class Sexportedcamera;
class Splayingexportedcamera;

// The engine side of the script class "gamecamera", the script object of the game camera. Its natives
// act on the game camera through the back-pointer; once the camera is gone they do nothing and answer
// Null, 0 or false. The engine raises the event Setup (InvokeSetup) when it makes the camera and when it
// resets it.
class Sgamecamera : public _Sgamecamera, public Scripting<GameCamera> {
public:
    explicit Sgamecamera(vyk::ScriptType* type);

    // Keeps a setup the script made without adding it to the camera, for as long as the object lives.
    void KeepSetup(CameraSetup* setup);

    void AttachFollowCamera(Sbasecreaturescript* creature);
    Sbasecreaturescript* GetFocusCreature();
    void Refollow(bool fromZero);
    void LookAtFocusBone();
    Splayingexportedcamera* PlayExportedCamera(Sexportedcamera* exportedCamera);
    Splayingexportedcamera* PlayExternalExportedCamera(Sexportedcamera* exportedCamera, Sbasecreaturescript* srcCreature);
    void SetShake(Scamerashake* value);
    void SetLookPitchDeadZone(float value);
    void SetLookPitchMin(float value);
    void SetLookPitchMax(float value);
    void SetLookPitchVAbsMax(float value);
    void SetLookHeadingDeadZone(float value);
    void SetLookHeadingAbsMax(float value);
    void SetLookHeadingVAbsMax(float value);
    void SetCollidedRangeNormalAAbsHint(float value);
    void SetCollidedRangeEmergencyAAbsHint(float value);
    void SetCollisionZoomOutDelay(float value);
    void SetFitCursorRatioFromFocusMax(float value);
    void SetFitCursorPitchAAbsHint(float value);
    float GetLookPitchDeadZone();
    float GetLookPitchMin();
    float GetLookPitchMax();
    float GetLookPitchVAbsMax();
    float GetLookHeadingDeadZone();
    float GetLookHeadingAbsMax();
    float GetLookHeadingVAbsMax();
    float GetCollidedRangeNormalAAbsHint();
    float GetCollidedRangeEmergencyAAbsHint();
    float GetCollisionZoomOutDelay();
    float GetFitCursorRatioFromFocusMax();
    float GetFitCursorPitchAAbsHint();
    Scamerasetup* CreateCameraSetup(const vyk::String& name);
    Scamerasetup* CameraSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup);
    void AddSetup(Scamerasetup* newSetup);
    Scamerasetup* CreateSetup(const vyk::String& name);
    Scamerasetup* AddSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup);
    Scamerasetup* GetSetup(const vyk::String& name);
    bool HasSetup(const vyk::String& name);
    void RemoveSetup(const vyk::String& name);
    void SetCurrentSetup(Scamerasetup* setup);
    void SetCurrentSetupByName(const vyk::String& name);
    Scamerasetup* GetCurrentSetup();
    Scamerasetup* GetDefaultSetup();
    void AddBoneCameraSet(const vyk::String& name, const vyk::String& indices);
    void RemoveAll();

private:
    void FollowSet(void (FollowingCreatureCameraImpl::*setter)(float), float value);
    float FollowGet(float (FollowingCreatureCameraImpl::*getter)() const);

    vyk::Array<vyk::RefCountPtr<CameraSetup>> m_madeSetups;
};
