#include "game/camera/exported/Sexportedcamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/script/classes/Sbasecreaturescript.h"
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
