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

int32_t SexportedcameraFactory::ClassIndex()
{
    return InternScriptClassName(kClassName);
}

bool SexportedcameraFactory::BindNatives(vyk::ScriptType* type)
{
    return BindNativeTable(type, nullptr, 0);
}

vyk::ScriptObject* SexportedcameraFactory::CreateInstance(vyk::ScriptType* type)
{
    return new Sexportedcamera(type);
}

int32_t SexportedcamerainstanceFactory::ClassIndex()
{
    return InternScriptClassName(kClassName);
}

bool SexportedcamerainstanceFactory::BindNatives(vyk::ScriptType* type)
{
    return BindNativeTable(type, kInstanceNatives, kNativeCount);
}

vyk::ScriptObject* SexportedcamerainstanceFactory::CreateInstance(vyk::ScriptType* type)
{
    return new Sexportedcamerainstance(type);
}
