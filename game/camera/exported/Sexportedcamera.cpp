#include "game/camera/exported/Sexportedcamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/script/NativeArguments.h"
#include "game/script/NativeTable.h"

namespace {

ExportedCameraInstance* InstanceOf(void* receiver)
{
    return nativeargs::Owner<Sexportedcamerainstance>(static_cast<vyk::ScriptObject*>(receiver));
}

vyk::ScriptWord SetCreature(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    if (ExportedCameraInstance* instance = InstanceOf(receiver))
        instance->SetLookAtCreature(nativeargs::CreatureOf(nativeargs::Object(count, arguments, 0)));
    return 0;
}

vyk::ScriptWord GetCreature(void* receiver, int32_t, const vyk::ScriptWord*, void* result)
{
    ExportedCameraInstance* instance = InstanceOf(receiver);
    Creature* creature = instance ? instance->GetLookAtCreature() : nullptr;
    nativeargs::AnswerObject(result, creature ? creature->Script() : nullptr);
    return 0;
}

const NativeTableEntry kInstanceNatives[SexportedcamerainstanceFactory::kNativeCount] = {
    {&SetCreature, nullptr},
    {&GetCreature, nullptr},
};

} // namespace

SexportedcamerainstanceFactory::SexportedcamerainstanceFactory()
    : NativeTableFactory(kClassName, kInstanceNatives, kNativeCount)
{
}
