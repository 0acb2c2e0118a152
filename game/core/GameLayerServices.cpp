/*
 * Connects the main layer to the engine's modules by handing each service call on to the module
 * that does the work. Many modules are looked up at the moment of the call and skipped while they
 * do not exist, so the layer can run with some of them missing. The object's own state is two
 * arrays of counted references, one for loaded packages and one for pixmaps. They keep those
 * resources alive until ReleasePackages and ReleaseHeld are called or the object goes.
 */
#include "game/core/GameLayerServices.h"

#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/async/AsyncRead.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykInput/common/CommonDebugFlags.h"
#include "vykInput/common/CommonInput.h"
#include "vykInput/devices/InputSystem.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptManager.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/Symbol.h"

// The arrays' own destructors drop the references that are still held.
GameLayerServices::~GameLayerServices() = default;

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
void GameLayerServices::RegisterCommonDebugFlags()
{
    ::RegisterCommonDebugFlags();
}

bool GameLayerServices::HasRenderDevice()
{
    // Asks for the game's frame device, which is not the one that PrintLine writes to.
    return m_game.RenderDevice() != nullptr;
}

void GameLayerServices::CreateCommonInput()
{
    CommonInput::Create();
}

void GameLayerServices::DestroyCommonInput()
{
    CommonInput::Destroy();
}

vyk::InputChannels* GameLayerServices::CommonChannels()
{
    return CommonInput::Get();
}

void GameLayerServices::HoldDefaultPixmap()
{
    if (vyk::PixmapManager* pixmaps = vyk::PixmapManager::Instance()) {
        // The stored reference keeps the pixmap alive even while nothing draws with it. A second
        // call adds a second reference, and ReleaseHeld drops both.
        if (vyk::RefCountPtr<vyk::Pixmap> pixmap = pixmaps->GetPixmap(vyk::Symbol::FromText("$default")))
            m_heldPixmaps.Add(pixmap);
    }
}

void GameLayerServices::ReleaseHeld()
{
    m_heldPixmaps.Clear();
}

bool GameLayerServices::LoadPackage(const char* name)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return false;
    vyk::RefCountPtr<vyk::Package> package = scripts->LoadPackage(scripts->Names().Intern(vyk::String::FromText(name)));
    if (!package)
        return false;
    // Only a successful load gets this far, so a failed one does not raise PackageCount. Loading
    // the same name twice is counted twice.
    m_packages.Add(package);
    return true;
}

void GameLayerServices::ReleasePackages()
{
    // Drops this object's references only; a package that something else still refers to lives on.
    m_packages.Clear();
}

bool GameLayerServices::CompileScripts()
{
    // Without a script manager there is nothing to compile, and that counts as success.
    if (!vyk::ScriptManager::Instance())
        return true;
    vyk::Compiler compiler(vyk::Compiler::kGenerateCode);
    return compiler.Run();
}

int32_t GameLayerServices::ScriptMessageCount()
{
    return vyk::ScriptMessageLog::Instance().Count();
}

void GameLayerServices::FlushScriptMessages()
{
    vyk::ScriptMessageLog::Instance().Flush();
}

void GameLayerServices::CloseDebugLogFile()
{
    OpenDebugLogFile(nullptr);
}

void GameLayerServices::SoundManagerUpdate()
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->Update();
}

void GameLayerServices::AsyncReaderService()
{
    if (vyk::AsyncRead* reader = vyk::AsyncRead::Instance())
        reader->Service();
}

void GameLayerServices::InputFrameHook()
{
    if (vyk::InputSystem* input = vyk::InputSystem::Instance())
        input->FrameHook();
}

void GameLayerServices::UpdateChannelSources()
{
    vyk::ChannelSource::UpdateAll();
}

void GameLayerServices::RenderDeviceDebugKeyHook()
{
    // The PC device has no debug key of its own.
}

void GameLayerServices::CreatureSimLodUpdate(float t)
{
    vyk::CreatureSimLod::Instance()->Update(t);
}

void GameLayerServices::ScriptManagerUpdate(float s)
{
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
        scripts->Update(s);
}

void GameLayerServices::AnimationSystemUpdate(float s)
{
    if (vyk::AnimationSystem* animation = vyk::AnimationSystem::Instance())
        animation->Update(s);
}

void GameLayerServices::CreatureVMOManagerUpdate()
{
    vyk::CreatureVMOManager::Instance()->Update();
}

void GameLayerServices::SoundManagerEndFrame()
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->EndFrame();
}

void GameLayerServices::ConsoleDraw()
{
    if (vyk::ConsoleUIStack* console = vyk::ConsoleUIStack::Instance())
        console->Draw();
}

void GameLayerServices::PrintLine(const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->PrintLine("%s", text);
}
