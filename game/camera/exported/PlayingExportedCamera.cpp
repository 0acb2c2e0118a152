#include "game/camera/exported/PlayingExportedCamera.h"

#include "vykSys/memory/Allocator.h"

void* PlayingExportedCamera::Wait::operator new(size_t size)
{
    return vyk::Alloc(size, vyk::AllocKind::Camera);
}

void PlayingExportedCamera::Wait::operator delete(void* block)
{
    vyk::Free(block);
}

PlayingExportedCamera::PlayingExportedCamera(ExportedCameraInstance* instance) : m_instance(instance)
{
    Load(kScriptPath, this);
}

PlayingExportedCamera::~PlayingExportedCamera()
{
    if (m_running)
        Finish();
    Unload();
}

void PlayingExportedCamera::Finish()
{
    m_running = false;
    // The game camera lets the instance go with the shot.
    m_instance = nullptr;
    if (Splayingexportedcamera* script = GetScript())
        script->Resume(0);
}
