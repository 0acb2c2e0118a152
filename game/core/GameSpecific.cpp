#include "game/core/GameSpecific.h"

#include "vykApp/system/System.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/Symbol.h"

namespace {

// The locales the game ships with, and the one it starts in when the options name none.
constexpr const char* kLocales[] = {"english"};
constexpr const char* kDefaultLocale = "english";

} // namespace

const char* const* GameSpecific::Locales() const
{
    return kLocales;
}

int32_t GameSpecific::LocaleCount() const
{
    return static_cast<int32_t>(sizeof kLocales / sizeof kLocales[0]);
}

const char* GameSpecific::DefaultLocale() const
{
    return kDefaultLocale;
}

void GameSpecific::AddAssetPaths()
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    resources->SetRoot(Args::GetString("basePath", Args::EmptyString));
    resources->SetTypeExtension(vyk::kResourceAnimation, vyk::Symbol::FromText(".anc"));
    resources->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformXbox, vyk::Symbol::FromText(".dds"));
    resources->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc, vyk::Symbol::FromText(".dds"));
    resources->SetDrive(Args::GetString("Volume", Args::EmptyString));
}

void GameSpecific::RegisterStartup()
{
    if (vyk::FileSystemManager* files = vyk::FileSystemManager::Instance())
        files->AddMemoryUnit(vyk::SaveFolder(), "saveslot");
    else
        DebugPrint("GameSpecific::RegisterStartup: there is no file-system manager to keep the saved games\n");
    const vyk::Symbol archive = vyk::Symbol::FromString(Args::GetString("ArchiveFile", Args::EmptyString));
    LoadArchive(vyk::FileSystem::Default(), archive, vyk::ResourceManager::Instance()->GetCurrentLocale());
    OpenArchiveData();
}
