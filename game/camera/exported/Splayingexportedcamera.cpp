#include "game/camera/exported/Splayingexportedcamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/script/NativeArguments.h"
#include "game/script/NativeTable.h"

namespace {

PlayingExportedCamera* PlayingOf(void* receiver)
{
    return nativeargs::Owner<Splayingexportedcamera>(static_cast<vyk::ScriptObject*>(receiver));
}

vyk::Sequence* GetSequence(void* receiver, vyk::ScriptObject*, int32_t, const vyk::ScriptWord*)
{
    PlayingExportedCamera* playing = PlayingOf(receiver);
    return playing ? new PlayingExportedCamera::Wait(playing) : nullptr;
}

vyk::ScriptWord GetInstance(void* receiver, int32_t, const vyk::ScriptWord*, void* result)
{
    PlayingExportedCamera* playing = PlayingOf(receiver);
    ExportedCameraInstance* instance = playing ? playing->GetInstance() : nullptr;
    nativeargs::AnswerObject(result, instance ? instance->GetScript() : nullptr);
    return 0;
}

const NativeTableEntry kPlayingNatives[SplayingexportedcameraFactory::kNativeCount] = {
    {nullptr, &GetSequence},
    {&GetInstance, nullptr},
};

} // namespace

SplayingexportedcameraFactory::SplayingexportedcameraFactory()
    : NativeTableFactory(kClassName, kPlayingNatives, kNativeCount)
{
}
