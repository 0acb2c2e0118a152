#include "game/camera/exported/Sexportedcamera.h"

#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/script/classes/Sbasecreaturescript.h"
#include "game/script/classes/Screaturescript.h"
#include "vykSys/log/DebugLog.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"

void Sexportedcamerainstance::SetCreature(Sbasecreaturescript* creature)
{
    CreatureScript* script = CreatureScript::Of(creature);
    if (ExportedCameraInstance* instance = GetOwner())
        instance->SetLookAtCreature(script ? script->GetOwnerCreature() : nullptr);
}

Sbasecreaturescript* Sexportedcamerainstance::GetCreature()
{
    ExportedCameraInstance* instance = GetOwner();
    Creature* creature = instance ? instance->GetLookAtCreature() : nullptr;
    return creature ? dynamic_cast<Sbasecreaturescript*>(creature->Script()) : nullptr;
}

namespace {

// A null listener has no handle: it is looked up like any other and never found.
ExportedCamera::ListenerHandle HandleOf(Screaturescript* listener)
{
    return listener ? listener->CameraListenerHandle() : ExportedCamera::ListenerHandle();
}

} // namespace

bool Sexportedcamera::HasListener(Screaturescript* listener)
{
    ExportedCamera* camera = GetOwner();
    return camera && camera->HasScriptListener(HandleOf(listener));
}

void Sexportedcamera::AddListener(Screaturescript* listener)
{
    ExportedCamera* camera = GetOwner();
    if (camera && listener && !camera->AddScriptListener(HandleOf(listener)))
        DebugPrint("%s", kAlreadyListening);
}

void Sexportedcamera::RemoveListener(Screaturescript* listener)
{
    ExportedCamera* camera = GetOwner();
    if (camera && !camera->RemoveScriptListener(HandleOf(listener)))
        DebugPrint("%s", kNotListening);
}
