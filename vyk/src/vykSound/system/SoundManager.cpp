/*
 * Owns the sound system's parts and drives them once per frame. The constructor brings up samples,
 * music, the back end and the stream player, and Init adds the sound types and the group tree. A
 * sound is found by name in the registry or built from its definition text, whose "type" entry
 * picks the SoundType that makes it. Update moves time through envelopes, the music fade, the
 * types, the streams and a share of the instances, and ends with the back end. Shutdown takes the
 * parts down while the instance can still be reached; the destructor then releases types and
 * groups.
 */
#include "vykSound/core/SoundManager.h"

#include "platform/audio/AudioMixer.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundEnvelope.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/core/SoundType.h"
#include "vykSound/effect/DummySound.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/lipsync/LipSync.h"
#include "vykSound/music/MusicManager.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicSoundGroup.h"
#include "vykSound/music/MusicType.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSound/stream/StrStreamType.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/time/TimeDatabase.h"

#include <algorithm>
#include <cstdio>

namespace vyk {

namespace {

void DumpSram(int32_t, uint32_t)
{
    WriteSoundRamReport();
}

DebugFlag g_audioFlags[] = {{0, "Dump SRAM", DumpSram}};

// A row of the debug table "Sounds": a sound's data size on each platform.
void AddSoundRow(const Symbol&, Sound& sound, Array<Debug::TableCell>& cells)
{
    // The cells follow the column order given to the table in the constructor: name, PC, PS2,
    // XBOX.
    cells.Add(Debug::TableCell::FromText(sound.Name().CText()));
    for (int32_t platform : {Sound::kPc, Sound::kPs2, Sound::kXbox})
        cells.Add(Debug::TableCell::FromInt(sound.DataSize(platform)));
}

} // namespace

// The first lap after construction or Stop gives 0, so a pause between runs does not show up as
// one huge time step.
float SoundManager::Stopwatch::Lap()
{
    const PerfTicks now = ReadPerfCounter();
    const float seconds = m_running ? float(PerfTicksToSeconds(now - m_start)) : 0.0f;
    m_running = true;
    m_start = now;
    return seconds;
}

SoundManager* SoundManager::Create(PathFactory pathFactory)
{
    SoundManager* manager = Service::Create(pathFactory);
    manager->Init();
    LipSyncManager::Create();
    return manager;
}

// Shutdown runs while Instance still answers, since the parts it stops may ask for the manager;
// only then is the instance removed.
void SoundManager::Destroy()
{
    if (SoundManager* manager = Instance())
        manager->Shutdown();
    Service::Destroy();
}

float SoundManager::Clock()
{
    const SoundManager* manager = Instance();
    return manager ? manager->m_clock : 0.0f;
}

void* SoundManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykSound);
}

void SoundManager::operator delete(void* block)
{
    Free(block);
}

SoundManager::SoundManager(PathFactory pathFactory)
    : RegistryLoader(kTypeId, AllocKind::VykSound), m_listeners(AllocKind::VykSound), m_pathFactory(pathFactory),
      m_timing(::Debug::TimeDatabase::kNoInstance)
{
    SampleManager::Create();
    MusicManager::Create();
    SND_INIT();
    SNDSTRM_Init();
    MUSIC_Init();
    // Without a mixer there is no music unit, so MusicDSPCallback is not hooked up and this path
    // gives music no ticks.
    if (AudioMixer* mixer = SND_GetMixer()) {
        DspUnit* musicUnit = mixer->CreateDspUnit(MusicDSPCallback, kMusicUnitPriority, nullptr);
        mixer->SetDspUnitActive(musicUnit, true);
        SND_SetMusicTickUnit(musicUnit);
    }

    m_registration.Register("Sound System");
    m_table.reset(new (AllocKind::Debug) Debug::RegistryTable<Sound>(
        "Sounds", m_registration.Slot(), Records(),
        {"Name", "Size (PC)      ", "Size (PS2)     ", "Size (XBOX)    "}, AddSoundRow));
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        m_timing = timing->GetInstance(String::FromText("Sound System"), String());
    // A count of -1 compares as 4294967295 and so becomes kMaxStreamsLimit.
    const int32_t maxStreams = Args::GetInt("MaxAudioStreams", kDefaultMaxStreams);
    // Compared unsigned, so that a negative count is above the limit too.
    m_maxAudioStreams = uint32_t(maxStreams) > kMaxStreamsLimit ? int32_t(kMaxStreamsLimit) : maxStreams;
    m_disableStrStreams = Args::GetInt("DisableStrStreams", 0) != 0;
    m_disableSoundEffects = Args::GetInt("DisableSoundEffects", 0) != 0;
    const DebugFlagGroup audio = {String::FromText("Audio"), 1, g_audioFlags};
    DebugFlags::Register(kDebugFlagGroup, &audio);
}

// Takes things down from the users to what they use: instances and groups first, then the music
// tick, the managers, the streams and finally the back end.
void SoundManager::Shutdown()
{
    StopAll();
    Clear();
    LipSyncManager::Destroy();
    m_updateWatch.Stop();
    m_frameWatch.Stop();
    // Not under the back end's lock: freeing the unit waits for a tick that may be waiting for it.
    DspUnit* musicUnit = SND_GetMusicTickUnit();
    // The back end lets go of the unit before it is freed, so that it does not keep a pointer to a
    // freed one.
    SND_SetMusicTickUnit(nullptr);
    if (AudioMixer* mixer = SND_GetMixer())
        mixer->FreeDspUnit(musicUnit);
    for (const auto& [name, sound] : Records())
        DebugTrace("Sound %s wasn't removed before exit.\n", name.CText());
    StopAll();
    MusicManager::Destroy();
    SampleManager::Destroy();
    // Has to come before SND_Shutdown: closing a stream stops its voice and closes its mixer
    // stream through the back end.
    SNDSTRM_Shutdown();
    SND_Shutdown();
    m_table.reset();
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        timing->ReleaseInstance(m_timing);
    m_registration.Unregister();
}

SoundManager::~SoundManager()
{
    // Sounds still held elsewhere outlive the manager and must not reach back into it: Destroy took the
    // instance away before this. Those nothing holds go first, while their types and groups are there.
    CloseRegistry();
    m_types.Clear();
    for (auto& [name, group] : m_groups)
        delete group;
    m_groups.Clear();
}

// Registers the types and builds the group tree: the main group holds sfx, vo, menu and music, and
// "music/midi" with its local group hangs under music. The typed pointers are borrowed; m_types
// holds the references.
void SoundManager::Init()
{
    RegisterType(new DummySoundType);
    m_effectType = new SoundEffectType;
    RegisterType(m_effectType);
    m_streamType = new StrStreamType;
    RegisterType(m_streamType);
    m_lipType = new LipStreamType;
    RegisterType(m_lipType);
    m_musicType = new MusicType;
    RegisterType(m_musicType);

    m_mainGroup = GetGroup(Symbol::FromText(kMainGroup));
    for (const char* child : {kSfxGroup, kVoGroup, kMenuGroup, kMusicGroup})
        m_mainGroup->AddChild(GetGroup(Symbol::FromText(child)));
    SoundGroup* midi = GetGroup(Symbol::FromText("music/midi"));
    GetGroup(Symbol::FromText(kMusicGroup))->AddChild(midi);
    const Symbol localName = Symbol::FromText("music/midi/local");
    // Made by hand because GetGroup would create a plain SoundGroup. It must be entered before
    // anyone asks for the name, or the plain one would be found from then on.
    SoundGroup* local = new MusicSoundGroup(localName);
    m_groups.Insert(localName, local);
    midi->AddChild(local);
}

void SoundManager::RegisterType(SoundType* type)
{
    // Takes a reference at once, so that the type stays alive while it is entered in the map.
    RefCountPtr<SoundType> held(type);
    if (!type)
        return;
    m_types[type->Name()] = held;
}

SoundType* SoundManager::FindType(const Symbol& name)
{
    // Looks for the lower-case name, so a definition may write its type in any case.
    auto found = m_types.Find(name.Lowered());
    if (found == m_types.end()) {
        DebugPrint("Sound type \"%s\" not registered with SoundManager.\n", name.CText());
        return nullptr;
    }
    return found->second.Get();
}

SoundType* SoundManager::TypeOf(const KeywordTable& table)
{
    Symbol typeName;
    table.GetSymbol(Symbol::FromText("type"), typeName);
    return FindType(typeName);
}

// Answers a sound already registered or builds it: the definition is cooked into a table, saved to
// the build's output and loaded back through LoadBuilt. Null for an empty name or a name without a
// usable definition.
RefCountPtr<Sound> SoundManager::GetSound(const Symbol& name)
{
    if (name.IsEmpty())
        return nullptr;
    return static_cast<Sound*>(ResourceBuild::FindOrMake(*this, name, [&](ResourceBuild& build) -> RefCount* {
        KeywordTable table;
        // Nothing is written for a sound without a definition, so that none is recorded.
        if (!CookDefinition(name, table) || !table.Save(*build.GetOutput()))
            return nullptr;
        return build.LoadBuilt();
    }));
}

Sound* SoundManager::FindSound(const Symbol& name)
{
    return static_cast<Sound*>(Find(name));
}

void SoundManager::AddSound(Sound* sound)
{
    Add(sound->Name(), sound);
}

void SoundManager::RemoveSound(Sound* sound)
{
    // A second sound of the same name may have taken the entry; it stays.
    Remove(sound->Name(), sound);
}

// Answers false when a manager is absent, the path does not resolve, the file cannot be read or
// the text does not parse. The caller cannot tell these apart.
bool SoundManager::ReadDefinition(const Symbol& name, KeywordTable& table)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return false;
    const String path = resources->ResolvePath(kResourceSound, String::FromSymbol(name));
    Array<uint8_t> bytes(AllocKind::Sound);
    if (path.IsEmpty() || !files->FileExists(path) || !files->ReadFile(path, bytes))
        return false;
    const String text = String::FromTextLen(reinterpret_cast<const char*>(bytes.begin()), uint32_t(bytes.Count()));
    return table.ParseText(text, path.CText());
}

Sound* SoundManager::CreateSound(const Symbol& name, const KeywordTable& table)
{
    SoundType* type = TypeOf(table);
    // An unknown type has already been reported by FindType, so null is returned without a further
    // message.
    if (!type)
        return nullptr;
    Sound* sound = type->CreateSound(name, table);
    if (sound && !sound->LoadData()) {
        // Nobody holds it yet: it goes at once.
        delete sound;
        return nullptr;
    }
    return sound;
}

RefCount* SoundManager::Load(ResourceInput& input, const Symbol& name)
{
    // A sound that is already registered is shared, and the input is left unread.
    if (Sound* sound = FindSound(name))
        return sound;
    KeywordTable table;
    if (!table.Load(input, name.CText()))
        return nullptr;
    return CreateSound(name, table);
}

// Used by both GetSound and Build, so that a sound made on demand is saved from the same completed
// table as one built ahead.
bool SoundManager::CookDefinition(const Symbol& name, KeywordTable& table)
{
    if (!ReadDefinition(name, table))
        return false;
    SoundType* type = TypeOf(table);
    if (!type)
        return false;
    type->CompleteDefinitionOf(name, table);
    return true;
}

bool SoundManager::Build(ChunkOutput& output, const Symbol& name, int32_t, int32_t)
{
    KeywordTable table;
    return CookDefinition(name, table) && table.Save(output);
}

// Creates the group when the name is new, so the answer is not null, but a misspelt name yields a
// new group outside the tree. The manager owns the groups; Clear and the destructor delete them.
SoundGroup* SoundManager::GetGroup(const Symbol& name)
{
    auto found = m_groups.Find(name);
    if (found != m_groups.end())
        return found->second;
    SoundGroup* group = new SoundGroup(name);
    m_groups.Insert(name, group);
    return group;
}

void SoundManager::SetGroupPaused(bool paused, const Symbol& groupName)
{
    // Pausing a type or an instance may lead back here; the flag turns such a nested call into
    // nothing.
    if (m_settingPause)
        return;
    m_settingPause = true;
    SoundGroup* group = GetGroup(groupName);
    for (auto& [name, type] : m_types)
        type->SetGroupPaused(paused, group);
    for (SoundInst* instance = SoundInst::First(); instance; instance = instance->Next()) {
        // Only instances whose state differs are touched, so one the types have already switched
        // is not switched twice.
        if (instance->Parent() && group->Contains(instance->Parent()) && instance->IsPaused() != paused)
            instance->SetPaused(paused);
    }
    m_settingPause = false;
}

void SoundManager::SetMaxStreams(int32_t count)
{
    StrStreamType* streams = m_streamType;
    // Lowering the limit takes effect at once: with 12 streams playing and a new limit of 8, the 4
    // lowest are stopped. Raising it stops nothing.
    if (streams && count < m_maxAudioStreams && streams->Playing().Count() > count)
        streams->StopLowest(streams->Playing().Count() - count);
    m_maxAudioStreams = count;
}

void SoundManager::DestroyHandedOver()
{
    for (SoundInst* instance = SoundInst::First(); instance;) {
        // Read before Destroy, after which the instance can no longer be asked for its neighbour.
        SoundInst* next = instance->Next();
        if (instance->Flags() & SoundInst::kHandedOver)
            instance->Destroy();
        instance = next;
    }
}

void SoundManager::StopAll()
{
    DestroyHandedOver();
    for (auto& [name, type] : m_types)
        type->StopAll();
}

void SoundManager::Clear()
{
    DestroyHandedOver();
    for (auto& [name, group] : m_groups)
        delete group;
    m_groups.Clear();
    // The main group was among those deleted; FollowDebugMute tests this pointer before using it.
    m_mainGroup = nullptr;
}

void SoundManager::AddListener(Listener* listener)
{
    m_listeners.Add(listener);
}

void SoundManager::RemoveListener(Listener* listener)
{
    m_listeners.RemoveFirst(listener);
}

// Answers only when there is exactly one listener. With none or several it gives null and leaves
// path uncomputed.
Listener* SoundManager::GetListener(const Vec3& point, SoundPath* path)
{
    if (m_listeners.Count() != 1)
        return nullptr;
    Listener* listener = m_listeners[0];
    if (path)
        path->Compute(point, listener->Position());
    return listener;
}

SoundPath* SoundManager::NewSoundPath() const
{
    return m_pathFactory ? m_pathFactory() : nullptr;
}

void SoundManager::SetMusicVolume(float volume)
{
    m_musicFadeTarget = std::clamp(volume, 0.0f, 1.0f);
    // Starts from the volume reached so far, so a new target in the middle of a fade causes no
    // jump.
    m_musicFadeStart = m_musicVolume;
    m_musicFadeTime = 0.0f;
}

void SoundManager::SetMusicRegister(int32_t index, uint8_t value)
{
    if (index >= 0 && index < kMusicRegisters)
        m_musicRegisters[index] = value;
}

uint8_t SoundManager::GetMusicRegister(int32_t index) const
{
    return index >= 0 && index < kMusicRegisters ? m_musicRegisters[index] : 0;
}

void SoundManager::SetAuxRegister(int32_t value)
{
    SND_SetAuxRegister(1, value);
}

void SoundManager::AdvanceMusicFade(float dt)
{
    // The exact comparison works because the last step assigns the target itself instead of an
    // interpolated value.
    if (m_musicVolume == m_musicFadeTarget)
        return;
    m_musicFadeTime += dt;
    const float t = m_musicFadeTime / kMusicFadeSeconds;
    // Fading from 1.0 to 0.5, a quarter of the way gives 0.75 * 1.0 + 0.25 * 0.5 = 0.875, sent to
    // the back end as 28671.
    m_musicVolume = t >= 1.0f ? m_musicFadeTarget : (1.0f - t) * m_musicFadeStart + t * m_musicFadeTarget;
    SND_SetRegister(1, int32_t(m_musicVolume * 32767.0f));
}

void SoundManager::FollowDebugMute()
{
    const bool muted = DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::MuteSounds);
    // Acts while the flag is set and once more after it is cleared, to lift the mute. Otherwise
    // the main group is left alone, so a mute set elsewhere is not undone each frame.
    if (!muted && !m_wasMuted)
        return;
    m_wasMuted = muted;
    if (m_mainGroup)
        m_mainGroup->SetMuted(muted);
}

// Spreads the work over frames: at most kInstancesPerFrame are visited, and the next call goes on
// at the cursor. When the cursor runs off the end the call stops, and the next one begins at the
// first instance.
void SoundManager::VisitInstances()
{
    SoundInst* instance = SoundInst::Cursor() ? SoundInst::Cursor() : SoundInst::First();
    for (int32_t visited = 0; instance && visited < kInstancesPerFrame; ++visited) {
        // Moved on before the instance is updated or destroyed, so that the walk does not depend
        // on it surviving.
        SoundInst::SetCursor(instance->Next());
        if ((instance->Flags() & SoundInst::kUpdates) && !instance->IsPaused()) {
            // Passes the time since this instance's own last update, not the frame's, as several
            // frames may lie between two visits.
            instance->Update(m_clock - instance->UpdateStamp());
            instance->SetUpdateStamp(m_clock);
        }
        if ((instance->Flags() & SoundInst::kHandedOver) && !instance->IsPlaying())
            instance->Destroy();
        // Read again: destroying an instance moves the cursor past it.
        instance = SoundInst::Cursor();
    }
}

// The order matters: the clock is advanced before VisitInstances measures against it, and
// SND_Update comes last, after the frame's changes have been made.
void SoundManager::Update()
{
    const float dt = m_updateWatch.Lap();
    SoundEnvelope::AdvanceAll(dt);
    SoundRamp::AdvanceAll(dt);
    AdvanceMusicFade(dt);
    m_clock += dt;
    FollowDebugMute();
    for (auto& [name, type] : m_types)
        type->Update(dt);
    SNDSTRM_Update();
    VisitInstances();
    EndFrame();
}

void SoundManager::EndFrame()
{
    // Measured by its own stopwatch, so the step is the time since the last EndFrame, not since
    // the last Update.
    const float dt = m_frameWatch.Lap();
    if (m_musicType) {
        // Brings the music player in line with the music type's pause state and calls it only when
        // the two differ.
        if (m_musicType->IsPaused() && !MUSIC_IsPaused())
            MUSIC_PauseAll();
        else if (!m_musicType->IsPaused() && MUSIC_IsPaused())
            MUSIC_ResumeAll();
    }
    SND_Update(dt);
}

void SoundManager::ShowMusicRegisters(FrameDevice& device, int32_t page) const
{
    char line[128];
    std::snprintf(line, sizeof line, "%d/256 tracks allocated.\n", MUSSCRIPT_CountTracks());
    device.PrintLine(line);
    // Page 0 shows registers 0 to 127, any other page 128 to 255. They run down the columns: row 5
    // of the second page shows 133, 165, 197 and 229.
    const int32_t base = page == 0 ? 0 : 128;
    for (int32_t row = 0; row < 32; ++row) {
        int32_t length = 0;
        for (int32_t column = 0; column < 4; ++column) {
            const int32_t index = base + row + 32 * column;
            length += std::snprintf(line + length, sizeof line - size_t(length), "%8d:%4d", index,
                                    m_musicRegisters[index]);
        }
        device.PrintLine(line);
    }
}

void SoundManager::ShowGroupVolumes(FrameDevice& device) const
{
    Array<String> lines(AllocKind::Debug);
    for (const auto& [name, group] : m_groups) {
        String line;
        line.Format(256, "%-25s = %.3f\n", name.CText(), double(group->Volume()));
        lines.Add(line);
    }
    // Each line begins with the group's name, so sorting the text sorts by name.
    std::sort(lines.begin(), lines.end());
    for (const String& line : lines)
        device.PrintLine(line.CText());
}

// Leaves the samples as they are and uses the mixer's call as a clock: each block advances the
// music by kBlockFrames / kMixRate seconds, so its tempo does not depend on the frame rate.
int16_t* MusicDSPCallback(int16_t* block, int32_t, void*)
{
    MUSIC_Tick(float(AudioMixer::kBlockFrames) * (1.0f / float(AudioMixer::kMixRate)));
    return block;
}

void WriteSoundRamReport()
{
    ResourceManager* resources = ResourceManager::Instance();
    SampleManager* samples = SampleManager::Instance();
    if (resources && samples)
        samples->WriteReport(resources->GetRootPath() + String::FromText("SoundRam.csv"));
}

} // namespace vyk
