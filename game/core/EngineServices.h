#pragma once

#include "platform/audio/AudioMixer.h"

namespace vyk {
class SoundPath;
}

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// The engine's services, in the order they start. They stop in the reverse order.
enum class EngineService : uint8_t {
    Symbols,
    DeferredDeletion,
    Resources,
    // The common space of the level's regions and the further spaces of the front end and the UI.
    CommonSpace,
    Scripts,
    // Every resource loader starts after the stream manager.
    Streams,
    // The blend of the fog, background colour and far clip the world drawing takes from the camera's cells.
    EnvironmentBlend,
    Pixmaps,
    Fonts,
    StreamedFiles,
    // The registry of the behaviours creature classes and scripts name.
    Behaviors,
    // Where the etemplate headers are found and how they are read.
    EtemplateHeaders,
    // The loader of the creature classes' tune data, from bigfiles or built from their templates.
    TuneData,
    AsyncReader,
    // The collision side of model files, which every model load and cook reaches through it.
    ModelCollision,
    Models,
    // The lightmap geometry built for models and terrains, which the model manager applies as it converts.
    LightMapGeometry,
    // The one collision system, with the broadphase and the static groups of the level's geometry.
    Collision,
    Animation,
    // The effect manager with the particle manager, the factory of its "particle" effects.
    Effects,
    // The voice back end and the music tables under the sound manager.
    SoundBackend,
    MusicTables,
    Sounds,
    // Where static lighting is read from, and whether its severe error was reported.
    StaticLighting,
    // The registry of the loaded cell groups and their cells, and of every drawable.
    Cells,
    // The light settings with the lighting debug flags, and the static lighting read for a cell group's
    // objects.
    Lighting,
    LightingData,
    // The per-frame manager of the creatures' simulation rate, and the creature tick with the creature
    // lists; its stop frees every subscriber list.
    CreatureSimLod,
    CreatureTick,
    // The loaded regions and the queue of operations that load and dump them; its stop destroys the
    // regions still registered.
    Regions,
    // The input system and its virtual gamepad, which the language choice's own loop reads.
    Input,
    // The loaded string tables.
    StringTables,
    VoicePhrases,
    // The camera views and their manager, after the spaces they draw.
    CamViews,
    // The front end's movie player, made by the front end over the device and the mixer while they
    // exist; the list only ends it.
    Movies,
    // The per-frame managers of the world's and the creatures' vertex animation.
    TerrainVMOs,
    CreatureVMOs,
    // The short texts posted for the screen, which the main layer ages and draws.
    DebugMessages,
    // The player's react rules, compiled at the first level start.
    ReactRules,
    // The game's logical input device, made on first use over the input system's gamepad.
    GameInput,
    Count,
};

// What the services are made with.
struct EngineSettings {
    // The resource manager's root.
    const char* dataPath = "";
    bool loadOverrideFile = true;
    // Room in the script name table for the names of the game's scripts beyond the keywords.
    int32_t extraScriptNames = 0;
    // The asynchronous reader's form: its worker thread, or overlapped reads.
    bool workerThreadReader = false;
    // The font menus and captions use unless they name another.
    const char* defaultFont = "debug";
    // Where the sound back end's mixer sends its blocks.
    vyk::AudioOutputKind audioOutput = vyk::AudioOutputKind::Device;
    // Makes the path a sound takes to the listener; null for the straight line.
    vyk::SoundPath* (*soundPathFactory)() = nullptr;
};

// Told of every step while the list is walked, so that its owner can make the calls that belong between
// two services (a service's settings, the game hook's registrations).
class EngineStartHook {
public:
    virtual ~EngineStartHook() = default;
    // Right after the service started.
    virtual void Started(EngineService) {}
    // Right before the service stops.
    virtual void Stopping(EngineService) {}
};

// How one service of the list starts and stops.
struct EngineServiceOps {
    void (*start)(const EngineSettings& settings) = nullptr;
    void (*stop)() = nullptr;
};

// The start and stop of services, at their numbers in the list. A table of part of the engine leaves the
// others empty: a program that walks the list with it links only that part's code.
using EngineServiceTable = std::array<EngineServiceOps, size_t(EngineService::Count)>;

// Every service: the game's table.
const EngineServiceTable& AllEngineServices();
// The services of the engine's lower modules alone (symbols, deferred deletion, resources, scripts,
// streams, the asynchronous reader, string tables, sound), for the tests of those modules.
const EngineServiceTable& LowerEngineServices();

// Brings up the services asked for, with every service they need, in the list's order, and takes them
// down in the reverse order of their start. The game object starts the whole list; a test starts what it
// looks at. Asking for a service, or needing one, that the table leaves empty is a fatal error.
class EngineServices {
public:
    explicit EngineServices(EngineStartHook* hook = nullptr, const EngineServiceTable& table = AllEngineServices())
        : m_hook(hook), m_table(&table)
    {
    }
    ~EngineServices() { Stop(); }
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // The services asked for and those they need; a service already running is left as it is.
    void Start(std::span<const EngineService> wanted, const EngineSettings& settings);
    void Start(std::initializer_list<EngineService> wanted, const EngineSettings& settings)
    {
        Start(std::span<const EngineService>(wanted.begin(), wanted.size()), settings);
    }
    // Every service of the list.
    void StartAll(const EngineSettings& settings);
    // Stops what Start started, last first.
    void Stop();

    bool IsRunning(EngineService service) const;
    // The name of the service's class.
    static const char* Name(EngineService service);

private:
    void StartMarked(uint64_t marked, const EngineSettings& settings);

    EngineStartHook* m_hook;
    const EngineServiceTable* m_table;
    EngineService m_started[size_t(EngineService::Count)] = {};
    int32_t m_startedCount = 0;
};
