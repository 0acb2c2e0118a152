#include "game/camera/exported/Splayingexportedcamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/exported/Sexportedcamera.h"

vyk::Sequence* Splayingexportedcamera::GetSequence(vyk::ScriptObject* /*owner*/)
{
    PlayingExportedCamera* playing = GetOwner();
    return playing ? new PlayingExportedCamera::Wait(playing) : nullptr;
}

Sexportedcamerainstance* Splayingexportedcamera::GetInstance()
{
    PlayingExportedCamera* playing = GetOwner();
    ExportedCameraInstance* instance = playing ? playing->GetInstance() : nullptr;
    return instance ? instance->GetScript() : nullptr;
}
