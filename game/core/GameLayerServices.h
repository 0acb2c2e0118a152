#pragma once

#include "vykApp/layer/MainLayerServices.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/texture/Pixmap.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

// The main layer's services over the game's modules: the common keys and the channel sources, the
// script manager and compiler, the render device, the sound manager, the animation system, the
// asynchronous reader and the render-side creature services. The world's subsystems that the game
// does not have yet (creature registries, collision, effects, regions, camera views, the 2D UI
// stack) keep the base's empty behaviour. The layer's device is the game's frame device, which every
// frame ends in; text and drawing go to the program's render device while one is installed. The game object owns it for the main loop's life.
class GameLayerServices : public vyk::MainLayerServices {
public:
    explicit GameLayerServices(const vyk::GameBase& game) : m_game(game) {}
    ~GameLayerServices() override;

    void RegisterCommonDebugFlags() override;
    bool HasRenderDevice() override;
    void CreateCommonInput() override;
    void DestroyCommonInput() override;
    vyk::InputChannels* CommonChannels() override;
    void HoldDefaultPixmap() override;
    void ReleaseHeld() override;
    bool LoadPackage(const char* name) override;
    void ReleasePackages() override;
    bool CompileScripts() override;
    int32_t ScriptMessageCount() override;
    void FlushScriptMessages() override;
    void CloseDebugLogFile() override;

    void SoundManagerUpdate() override;
    void AsyncReaderService() override;
    void InputFrameHook() override;
    void UpdateChannelSources() override;
    void RenderDeviceDebugKeyHook() override;
    void CreatureSimLodUpdate(float t) override;
    void ScriptManagerUpdate(float s) override;
    void AnimationSystemUpdate(float s) override;
    void CreatureVMOManagerUpdate() override;
    void SoundManagerEndFrame() override;

    void ConsoleDraw() override;
    void PrintLine(const char* text) override;

    int32_t PackageCount() const { return m_packages.Count(); }

private:
    const vyk::GameBase& m_game;
    vyk::Array<vyk::RefCountPtr<vyk::Package>> m_packages{vyk::AllocKind::Game};
    vyk::Array<vyk::RefCountPtr<vyk::Pixmap>> m_heldPixmaps{vyk::AllocKind::Game};
};
