/*
 * Gives the engine's own answers for the game hook's operations that need more than an empty body,
 * and passes card and level events on to the listeners.
 */
#include "vykApp/frame/GameSpecificBase.h"

#include "vykFile/resource/ResourceManager.h"

GameSpecificBase::~GameSpecificBase() = default;

vyk::Array<vyk::Symbol> GameSpecificBase::DefaultLocaleSet() const
{
    vyk::Array<vyk::Symbol> locales(vyk::AllocKind::Game);
    locales.Add(vyk::Symbol::FromText("english"));
    return locales;
}

vyk::Symbol GameSpecificBase::DefaultLocale() const
{
    // The resource manager's list starts with its own "default": the first configured locale follows it.
    const vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    // With only "default" in the list the result is an empty symbol; "default", "english",
    // "french" gives "english".
    if (!resources || resources->GetLocales().Count() < 2)
        return vyk::Symbol();
    return resources->GetLocales()[1];
}

vyk::Symbol GameSpecificBase::DefaultFontName() const
{
    return vyk::Symbol::FromText("debug");
}

void GameSpecificBase::UpdateFrontEnd(float seconds)
{
    // The runnables get the address of this call's parameter, so it must not be kept after Run
    // returns.
    Run(reinterpret_cast<uintptr_t>(&seconds));
}

void GameSpecificBase::NotifyCardEvent(int32_t unit)
{
    Notify(&GameSpecificListener::MemoryCardChanged, unit);
}

void GameSpecificBase::NotifyLevelChange()
{
    Notify(&GameSpecificListener::OnLevelChange);
}

void SetGameSpecific(GameSpecificBase* hook)
{
    GameSpecificBase::InstallSelf(hook);
}
