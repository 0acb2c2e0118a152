#pragma once

#include "vykFile/resource/RegistryLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/time/Timer.h"

#include <cstdint>
#include <memory>

namespace vyk {

namespace Debug {
class Table;
}

class FrameDevice;
class KeywordTable;
class LipStreamType;
class Listener;
class MusicType;
class Sound;
class SoundGroup;
class SoundEffectType;
class SoundPath;
class SoundType;
class StrStreamType;
struct Vec3;

// The one sound manager: the resource loader of sound definitions (chunk id "sound"), the registry of
// sound types, the finder of loaded sounds by name, the owner of the volume groups, the holder of the
// listeners and the per-frame driver of everything that plays. It starts and ends the voice back end
// and the sample manager with itself. The kinds of sound reach it through this header; its
// implementation (system/SoundManager.cpp) lies above them all, since it brings each of them up.
//
// A sound is described by a keyword table in text form, the definition of the resource type of sounds,
// whose key "type" names the type that turns it into a Sound and whose key "group" names the path of
// the group its instances join ("sfx" by default). Definitions are cooked into the table's binary form
// on first use (and recorded so while a bigfile is recorded); loading the cooked form makes the sound.
class SoundManager : public RegistryLoader<Sound>, public Service<SoundManager, AllocKind::VykSound, "SoundManager"> {
public:
    static constexpr char kTypeId[] = "sound";
    static constexpr const char* kMainGroup = "main";
    static constexpr const char* kSfxGroup = "sfx";
    static constexpr const char* kVoGroup = "vo";
    static constexpr const char* kMenuGroup = "menu";
    static constexpr const char* kMusicGroup = "music";
    // Instances the frame's walk of the instance list visits.
    static constexpr int32_t kInstancesPerFrame = 14;
    static constexpr float kMusicFadeSeconds = 0.75f;
    static constexpr int32_t kDefaultMaxStreams = 10;
    static constexpr uint32_t kMaxStreamsLimit = 8;
    static constexpr int32_t kMusicRegisters = 256;
    // The music unit runs after every other unit of the mixer.
    static constexpr int32_t kMusicUnitPriority = 500;
    // The debug-flag group of the sound system.
    static constexpr uint32_t kDebugFlagGroup = 4;

    // Makes a new route for the distance of a sound heard along the world's cells.
    using PathFactory = SoundPath* (*)();

    // Makes the manager, which starts the back end (open the mixer's output first), and registers its
    // types and groups.
    static SoundManager* Create(PathFactory pathFactory);
    // Stops everything and shuts the back end down while the manager is still the instance, then deletes
    // the groups and the manager.
    static void Destroy();
    // Seconds of all Update steps of the manager so far (0 without one); instances stamp it.
    static float Clock();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Types. A type registered under a name that is taken replaces the older one.
    void RegisterType(SoundType* type);
    // By the lower-cased name; null, with a message naming it as given, when none is registered.
    SoundType* FindType(const Symbol& name);

    // The sound of that name, made from its definition when it is not loaded; null (and no message) when
    // there is no definition, or with the type's message when its type is unknown. The caller holds the
    // reference it is given.
    RefCountPtr<Sound> GetSound(const Symbol& name);
    // A loaded sound, or null; no reference is added.
    Sound* FindSound(const Symbol& name);
    // The registry of loaded sounds, kept by the sounds themselves.
    void AddSound(Sound* sound);
    void RemoveSound(Sound* sound);
    const Map<Symbol, Sound*>& Sounds() const { return Records(); }

    // Reads the text definition of a sound into the table; false when the file is missing or unreadable.
    bool ReadDefinition(const Symbol& name, KeywordTable& table);
    // The sound that the type named by the table makes, with its data loaded; null when there is no such
    // type or the data cannot be loaded. No reference is added.
    Sound* CreateSound(const Symbol& name, const KeywordTable& table);

    // Groups. A new group has no parent until a group path puts it in the tree (ResolveGroup).
    SoundGroup* GetGroup(const Symbol& name);
    SoundGroup* MainGroup() const { return m_mainGroup; }
    const Map<Symbol, SoundGroup*>& Groups() const { return m_groups; }
    // Pauses or resumes the types' and instances' playing below the group.
    void SetGroupPaused(bool paused, const Symbol& groupName);

    // Options.
    bool StreamsDisabled() const { return m_disableStrStreams; }
    bool EffectsDisabled() const { return m_disableSoundEffects; }
    int32_t MaxAudioStreams() const { return m_maxAudioStreams; }
    // A lower limit stops the streams of the lowest priorities that exceed it.
    void SetMaxStreams(int32_t count);

    // Destroys every instance handed over to the manager, then has every type stop its own.
    void StopAll();
    // Destroys every handed-over instance and deletes every group.
    void Clear();

    // Listeners.
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    int32_t ListenerCount() const { return m_listeners.Count(); }
    // The one listener, after computing the path from the point to it (when a path is given); null unless
    // there is exactly one listener.
    Listener* GetListener(const Vec3& point, SoundPath* path);
    // A new route along the world's cells from the game's factory, owned by the caller; null without one.
    SoundPath* NewSoundPath() const;

    // Music: the volume fades to the target over kMusicFadeSeconds of Update time.
    void SetMusicVolume(float volume);
    float MusicVolume() const { return m_musicVolume; }
    // The 256 variables of the music sequencer; other indices are ignored (read as 0).
    void SetMusicRegister(int32_t index, uint8_t value);
    uint8_t GetMusicRegister(int32_t index) const;
    void SetAuxRegister(int32_t value);

    // Early in each simulation frame: envelopes, ramps, the music fade, the clock, the debug mute, the
    // types and a few instances of the instance list, then EndFrame.
    void Update();
    // Late in each frame (and at the end of Update): the music pause and the back end's frame.
    void EndFrame();

    // The loader: a loaded sound of the name, else the sound of the cooked definition in the input.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // Cooks the definition of the name: completed by its type, in binary form.
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override;
    // The sounds whose parts are loading, outermost first: a sound is registered only once it has
    // loaded, so a part naming one of them would load it again and again. Main thread only.
    Array<Symbol>& SoundsLoading() { return m_soundsLoading; }

    // The manager's own types, registered by it; they go with it.
    SoundEffectType* EffectType() const { return m_effectType; }
    StrStreamType* StreamType() const { return m_streamType; }
    LipStreamType* LipType() const { return m_lipType; }

    // Debug displays through the device's text lines.
    void ShowMusicRegisters(FrameDevice& device, int32_t page) const;
    void ShowGroupVolumes(FrameDevice& device) const;

private:
    // Measures the time between two calls of Lap: 0 for the first.
    class Stopwatch {
    public:
        float Lap();
        void Stop() { m_running = false; }

    private:
        bool m_running = false;
        PerfTicks m_start = 0;
    };

    friend Service;
    explicit SoundManager(PathFactory pathFactory);
    ~SoundManager() override;
    void Init();
    // The first part of Destroy: everything that still reaches the manager through the instance.
    void Shutdown();
    // The type named by the table's key "type".
    SoundType* TypeOf(const KeywordTable& table);
    // Reads the definition of the name and has its type complete it; false without either.
    bool CookDefinition(const Symbol& name, KeywordTable& table);
    void AdvanceMusicFade(float dt);
    void FollowDebugMute();
    void VisitInstances();
    // Destroys every instance on the list that was handed over.
    void DestroyHandedOver();

    bool m_disableStrStreams = false;
    bool m_disableSoundEffects = false;
    // Guards SetGroupPaused against the groups that call it back.
    bool m_settingPause = false;
    Map<Symbol, RefCountPtr<SoundType>> m_types;
    Map<Symbol, SoundGroup*> m_groups;
    SoundGroup* m_mainGroup = nullptr;
    MusicType* m_musicType = nullptr;
    SoundEffectType* m_effectType = nullptr;
    StrStreamType* m_streamType = nullptr;
    LipStreamType* m_lipType = nullptr;
    int32_t m_maxAudioStreams = kDefaultMaxStreams;
    Array<Listener*> m_listeners;
    PathFactory m_pathFactory;
    Stopwatch m_updateWatch;
    Stopwatch m_frameWatch;
    // The music fade: current, start and target volume and the fade's time so far.
    float m_musicVolume = 1.0f;
    float m_musicFadeStart = 1.0f;
    float m_musicFadeTarget = 1.0f;
    float m_musicFadeTime = 0.0f;
    bool m_wasMuted = false;
    uint8_t m_musicRegisters[kMusicRegisters] = {};
    DebugRegistration m_registration;
    std::unique_ptr<Debug::Table> m_table;
    uint16_t m_timing;
    float m_clock = 0.0f;
    Array<Symbol> m_soundsLoading{AllocKind::VykSound};
};

// The music unit's work on each mixed block (mixer thread): one sequencer tick of the block's length.
// The block passes unchanged.
int16_t* MusicDSPCallback(int16_t* block, int32_t frames, void* userData);

// The debug action "Dump SRAM": the sample-memory report "SoundRam.csv" below the resource root.
void WriteSoundRamReport();

} // namespace vyk
