#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

class RumbleData;
struct RumbleEffectRecord;
class WinRumbleManager;

// A named pad vibration: its name (lower-cased) and how long it runs. Platforms derive their own with what
// their output needs.
class RumbleEffect {
public:
    static void* operator new(size_t size) { return ::operator new(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { ::operator delete(block); }

    RumbleEffect(const vyk::Symbol& name, float length) : m_name(name), m_length(length) {}
    virtual ~RumbleEffect() = default;

    const vyk::Symbol& Name() const { return m_name; }
    // Seconds; 0 runs until the effect is stopped.
    float Length() const { return m_length; }

private:
    vyk::Symbol m_name;
    float m_length;
};

// The PC's effect: the name and the length alone, since the PC drives no vibration.
class DebugRumbleEffect : public RumbleEffect {
public:
    using RumbleEffect::RumbleEffect;
};

// A running effect and the seconds it has left.
struct RumblePlayEntry {
    RumbleEffect* effect = nullptr; // owned by the manager
    float remaining = 0.0f;
};

using RumblePlaylist = vyk::Array<RumblePlayEntry>;

// Drives the pad's vibration by effect name. The manager owns the effects of the rumble data base class,
// keyed by lower-cased name, and keeps the running ones in two playlists, the game's and the UI's, which it
// counts down and hands to the platform's output every frame; an effect runs at most once at a time, in
// one list. It exists from the game's start-up to its shutdown; the static entry points reach it through
// Instance() and, outside that span, do nothing and answer false.
class RumbleManager : public vyk::Service<RumbleManager, vyk::AllocKind::Game, "RumbleManager"> {
public:
    // The data-only creature class whose class data holds the effect records.
    static constexpr const char* kDataBaseClass = "rumbleDataBase";

    // Makes the manager (of the class Made, the PC's by default) and builds its effects from the class data
    // of the rumble data base class. Once, at start-up.
    template <class Made = WinRumbleManager>
    static Made* Create();
    // Empties both playlists and deletes the effects and the manager. Once, at shutdown.
    static void Destroy();

    // Starts the named effect at the end of the game's or the UI's playlist, from the start, ending any
    // running entry of it first. False, with a message, for a name without an effect.
    static bool PlayEffect(const vyk::String& name);
    static bool PlayUIEffect(const vyk::String& name);
    // Ends every running entry of the named effect. False, with a message, for a name without an effect.
    static bool StopEffect(const vyk::String& name);
    // Ends every running entry of both playlists and silences the pad at once.
    static void StopAll();
    // Muting: a disabled manager still plays and counts its effects down but silences the pad.
    static void Enable();
    static void Disable();
    static bool IsEnabled();
    // Once per frame: outputs the UI playlist while it holds anything, else the game's while the game runs
    // (a game step above 0), else silence; then counts the game playlist down by the game step and the UI's
    // by the real step (seconds). An entry whose time runs out ends; an effect of length 0 never does.
    static void Update(float gameStep, float realStep);
    // Lists both playlists on the render device's debug text column.
    static void DumpPlaylist();

    // The effect of the name, whatever its case; null when there is none.
    static RumbleEffect* FindEffect(const vyk::String& name);
    // The key of a name: its lower-cased copy as a symbol.
    static vyk::Symbol NameToSymbol(const vyk::String& name);
    static const RumblePlaylist& GamePlaylist();
    static const RumblePlaylist& UIPlaylist();

    // Adds an effect for each named record, in order: a record without a name is skipped, a later record
    // of a name replaces the earlier one, and a record the platform cannot make an effect of is left out;
    // each with a message.
    void CreateEffects(const RumbleData& data);
    int32_t EffectCount() const { return m_effects.Count(); }

    RumbleManager() = default;
    virtual ~RumbleManager() = default;
    RumbleManager(const RumbleManager&) = delete;
    RumbleManager& operator=(const RumbleManager&) = delete;

protected:
    // The platform's effect of the record under the key; null when it cannot make one.
    virtual std::unique_ptr<RumbleEffect> CreateEffect(const vyk::Symbol& name, const RumbleEffectRecord& record) = 0;
    // Drives the vibration from the entries of the playlist.
    virtual void Output(const RumblePlaylist& playlist) = 0;
    // Stops every vibration.
    virtual void Silence() = 0;

private:
    // The effects of the rumble data base class's class data, when the class can be found.
    void CreateEffectsOfDataBase();
    bool Play(const vyk::String& name, RumblePlaylist& playlist);
    void Step(float gameStep, float realStep);
    void Dump() const;

    bool m_enabled = true;
    vyk::Map<vyk::Symbol, std::unique_ptr<RumbleEffect>> m_effects;
};

// The PC's manager: the PC has no vibration, so its effects carry only their name and length and its output
// does nothing.
class WinRumbleManager : public RumbleManager {
protected:
    std::unique_ptr<RumbleEffect> CreateEffect(const vyk::Symbol& name, const RumbleEffectRecord& record) override;
    void Output(const RumblePlaylist&) override {}
    void Silence() override {}
};

template <class Made>
Made* RumbleManager::Create()
{
    Made* made = Service::Create<Made>();
    made->CreateEffectsOfDataBase();
    return made;
}
