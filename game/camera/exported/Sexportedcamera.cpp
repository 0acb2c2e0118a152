#include "game/camera/exported/Sexportedcamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"

void Sexportedcamerainstance::SetCreature(vyk::ScriptObject* creature)
{
    CreatureScript* script = CreatureScript::Of(creature);
    if (ExportedCameraInstance* instance = GetOwner())
        instance->SetLookAtCreature(script ? script->GetOwnerCreature() : nullptr);
}

vyk::ScriptObject* Sexportedcamerainstance::GetCreature()
{
    ExportedCameraInstance* instance = GetOwner();
    Creature* creature = instance ? instance->GetLookAtCreature() : nullptr;
    return creature ? creature->Script() : nullptr;
}
