/*
 * Plays named rumble effects by keeping pointers to them in two file-wide playlists, one for the
 * game and one for the UI, while the manager's map owns the effects. Names are lower-cased into
 * symbols both when the effects are built and when they are looked up. Step hands one list or
 * silence to the platform's output and then counts both lists down. Since entries hold bare
 * pointers, an effect must leave both lists before it is deleted.
 */
#include "game/messages/RumbleManager.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleData.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/log/DebugLog.h"

namespace {

// The playlists outlive the manager: they are emptied, not destroyed, when it goes.
RumblePlaylist g_gamePlaylist(vyk::AllocKind::Game);
// Kept apart from the game's list because it runs on the real step, so its effects go on while the
// game step is 0.
RumblePlaylist g_uiPlaylist(vyk::AllocKind::Game);

// Frees the list's storage, keeping its allocation kind for the next.
void Empty(RumblePlaylist& playlist)
{
    // The swap hands the old storage to this local, which frees it on return.
    RumblePlaylist emptied(vyk::AllocKind::Game);
    playlist.Swap(emptied);
}

void RemoveEntriesOf(const RumbleEffect* effect, RumblePlaylist& playlist)
{
    // Runs from the back so that a removal shifts only entries already checked.
    for (int32_t i = playlist.Count() - 1; i >= 0; --i) {
        if (playlist[i].effect == effect)
            playlist.RemoveAt(i);
    }
}

void RemoveEntriesOf(const RumbleEffect* effect)
{
    RemoveEntriesOf(effect, g_gamePlaylist);
    RemoveEntriesOf(effect, g_uiPlaylist);
}

// An entry whose time runs out leaves both lists; effects of length 0 run until they are stopped.
void CountDown(RumblePlaylist& playlist, float step)
{
    // The index moves on only past an entry that stays, because a removal brings the next entry
    // into the same slot.
    for (int32_t i = 0; i < playlist.Count();) {
        RumblePlayEntry& entry = playlist[i];
        if (entry.effect->Length() == 0.0f) {
            ++i;
            continue;
        }
        // With 0.02 s left and steps of 0.016 s, the first step leaves 0.004 and the entry stays;
        // the second takes it below 0 and it goes.
        entry.remaining -= step;
        if (entry.remaining > 0.0f) {
            ++i;
            continue;
        }
        // An effect has one entry at most, so the entries after this one keep their order.
        RemoveEntriesOf(entry.effect);
    }
}

void PrintEntries(vyk::RenderDevice& device, const RumblePlaylist& playlist)
{
    for (const RumblePlayEntry& entry : playlist) {
        if (entry.effect->Length() == 0.0f)
            device.PrintLine("%s inf\n", entry.effect->Name().CText());
        else
            device.PrintLine("%s %.1f\n", entry.effect->Name().CText(), double(entry.remaining));
    }
}

void ReportUnknown(const vyk::String& name)
{
    DebugPrint("Failed to find Rumble Effect '%s'... be sure that spelling is correct", name.CText());
}

} // namespace

void RumbleManager::Destroy()
{
    // The entries point to effects the manager owns, so the lists are emptied before the manager
    // goes.
    Empty(g_gamePlaylist);
    Empty(g_uiPlaylist);
    Service::Destroy();
}

bool RumbleManager::PlayEffect(const vyk::String& name)
{
    RumbleManager* manager = Instance();
    return manager && manager->Play(name, g_gamePlaylist);
}

bool RumbleManager::PlayUIEffect(const vyk::String& name)
{
    RumbleManager* manager = Instance();
    return manager && manager->Play(name, g_uiPlaylist);
}

bool RumbleManager::StopEffect(const vyk::String& name)
{
    // Without a manager FindEffect would give null too, and the name would be wrongly reported as
    // unknown.
    if (!Instance())
        return false;
    RumbleEffect* effect = FindEffect(name);
    if (!effect) {
        ReportUnknown(name);
        return false;
    }
    // Succeeds for a known effect even when it is not running. The output is not touched here; it
    // follows the shortened list at the next Step.
    RemoveEntriesOf(effect);
    return true;
}

void RumbleManager::StopAll()
{
    RumbleManager* manager = Instance();
    if (!manager)
        return;
    g_gamePlaylist.Clear();
    g_uiPlaylist.Clear();
    manager->Silence();
    // The pad's sources take the silence in now rather than at the next frame's input update.
    vyk::ChannelSource::UpdateAll();
}

void RumbleManager::Enable()
{
    if (RumbleManager* manager = Instance())
        manager->m_enabled = true;
}

void RumbleManager::Disable()
{
    if (RumbleManager* manager = Instance())
        manager->m_enabled = false;
}

bool RumbleManager::IsEnabled()
{
    const RumbleManager* manager = Instance();
    return manager && manager->m_enabled;
}

void RumbleManager::Update(float gameStep, float realStep)
{
    if (RumbleManager* manager = Instance())
        manager->Step(gameStep, realStep);
}

void RumbleManager::DumpPlaylist()
{
    if (const RumbleManager* manager = Instance())
        manager->Dump();
}

RumbleEffect* RumbleManager::FindEffect(const vyk::String& name)
{
    const RumbleManager* manager = Instance();
    if (!manager)
        return nullptr;
    auto found = manager->m_effects.Find(NameToSymbol(name));
    return found == manager->m_effects.end() ? nullptr : found->second.get();
}

vyk::Symbol RumbleManager::NameToSymbol(const vyk::String& name)
{
    // ToLower changes the string in place, so it works on a copy; "Hit" and "hit" give the same
    // key.
    vyk::String key = name;
    key.ToLower();
    return vyk::Symbol::FromString(key);
}

const RumblePlaylist& RumbleManager::GamePlaylist()
{
    return g_gamePlaylist;
}

const RumblePlaylist& RumbleManager::UIPlaylist()
{
    return g_uiPlaylist;
}

void RumbleManager::CreateEffects(const RumbleData& data)
{
    for (int32_t i = 0; i < data.Count(); ++i) {
        const RumbleEffectRecord record = data.Record(i);
        const char* name = data.Name(record);
        if (!name) {
            DebugPrint("RumbleManager::CreateEffects : effect[%d] has no name", i);
            continue;
        }
        const vyk::Symbol key = NameToSymbol(vyk::String::FromText(name));
        auto held = m_effects.Find(key);
        if (held != m_effects.end()) {
            DebugPrint("RumbleManager::CreateEffects : effect '%s' multiply defined", key.CText());
            // A running entry of the old effect must not outlive it.
            RemoveEntriesOf(held->second.get());
            m_effects.Erase(held);
        }
        // An earlier effect of this name is already erased, so a null result here leaves the name
        // without any effect.
        std::unique_ptr<RumbleEffect> effect = CreateEffect(key, record);
        if (effect)
            m_effects[key] = std::move(effect);
        else
            DebugPrint("RumbleManager::CreateEffects : failed to create effect '%s'", key.CText());
    }
}

bool RumbleManager::Play(const vyk::String& name, RumblePlaylist& playlist)
{
    // Looked up before any list is touched, so an unknown name leaves the running effects as they
    // are.
    RumbleEffect* effect = FindEffect(name);
    if (!effect) {
        ReportUnknown(name);
        return false;
    }
    // Playing an effect again restarts it: it never runs twice at once.
    RemoveEntriesOf(effect);
    // An effect of length 0 starts with 0 seconds left, which does not end it: CountDown goes by
    // the effect's length first.
    playlist.Add(RumblePlayEntry{effect, effect->Length()});
    return true;
}

void RumbleManager::Step(float gameStep, float realStep)
{
    // Listed before the countdown, so the times shown are those the output below works with.
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::DebugRumbleEffects))
        Dump();
    // Muting wins over both lists, and a single UI entry holds back the whole game list. A paused
    // game, with a step of 0, is silent unless the UI list has entries.
    if (!m_enabled)
        Silence();
    else if (!g_uiPlaylist.IsEmpty())
        Output(g_uiPlaylist);
    else if (gameStep > 0.0f)
        Output(g_gamePlaylist);
    else
        Silence();
    // Both lists count down whichever was output, so a muted or held-back effect still uses up its
    // time. Counting after the output lets an effect shorter than one step be output once: 0.01 s
    // against a step of 0.016 s goes out, then ends.
    CountDown(g_gamePlaylist, gameStep);
    CountDown(g_uiPlaylist, realStep);
}

void RumbleManager::Dump() const
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device)
        return;
    device->PrintLine("--rumble-playlist-start-\n");
    if (!m_enabled)
        device->PrintLine("----------muted---------\n");
    PrintEntries(*device, g_gamePlaylist);
    if (!g_uiPlaylist.IsEmpty()) {
        device->PrintLine("--rumble-playlist-UI----\n");
        PrintEntries(*device, g_uiPlaylist);
    }
    device->PrintLine("--rumble-playlist-end---\n");
}

std::unique_ptr<RumbleEffect> WinRumbleManager::CreateEffect(const vyk::Symbol& name, const RumbleEffectRecord& record)
{
    return std::unique_ptr<RumbleEffect>(new DebugRumbleEffect(name, record.length));
}
