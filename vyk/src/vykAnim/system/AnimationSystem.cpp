/*
 * Finds, loads and registers reels, animations and streams by name. A request looks in the
 * registry first; on a miss, reel files and newly compiled animations both pass through a
 * ResourceBuild and are read back from its output. Reading an animation calls back into the system
 * for its reels, so one GetAnimation can load several reel files. The animation map holds bare
 * pointers without references: an animation's destructor removes its entry, and the system's
 * destructor clears the owner of those that outlive it. Streams, in contrast, belong to the system
 * and are deleted by CloseStream.
 */
#include "vykAnim/system/AnimationSystem.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimReelLoader.h"
#include "vykAnim/system/Animation.h"
#include "vykApp/frame/GameBase.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/TimeDatabase.h"

namespace vyk {

namespace {

constexpr const char* kSystemName = "Animation System";

// A row of the debug table "AnimReels": a reel's channel and frame counts and an estimate of its bytes.
void AddReelRow(const Symbol& name, AnimReel& reel, Array<Debug::TableCell>& cells)
{
    const int32_t channels = reel.GetChannelCount();
    const int32_t frames = reel.GetFrameCount();
    cells.Add(Debug::TableCell::FromText(name.CText()));
    cells.Add(Debug::TableCell::FromInt(channels));
    cells.Add(Debug::TableCell::FromInt(frames));
    // The size is an estimate from the counts alone: 20 channels and 30 frames give 20 * 33 * 4 +
    // 16 = 2656.
    cells.Add(Debug::TableCell::FromInt(channels * (frames + 3) * 4 + 16));
}

// The functions of FuncIndex come as plain addresses, since one call serves every kind.
template <typename F>
F AsFunction(const void* address)
{
    return reinterpret_cast<F>(const_cast<void*>(address));
}

} // namespace

// The pointer owns the lookup in both cases, the one passed in and the one made here for a null
// argument. The loaders are created in the body and keep a pointer back to this system.
AnimationSystem::AnimationSystem(AnimFuncLookup* lookup)
    : m_lookup(lookup ? lookup : new (AllocKind::VykAnim) AnimFuncLookup, true),
      m_reelLoader(nullptr), m_animationLoader(nullptr), m_timing(::Debug::TimeDatabase::kNoInstance)
{
    // Registration comes before the table, which is built with the registration's slot.
    m_registration.Register(kSystemName);
    m_reelTable.reset(new (AllocKind::Debug) Debug::RegistryTable<AnimReel>(
        "AnimReels", m_registration.Slot(), GetReels(), {"Name", "Num Channels", "Num Frames", "Size"}, AddReelRow));
    m_reelLoader = new (AllocKind::VykAnim) AnimReelLoader(this);
    m_animationLoader = new (AllocKind::VykSys) AnimationLoader(this);
    // Without a time database m_timing keeps kNoInstance.
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        m_timing = timing->GetInstance(String::FromText(kSystemName), String());
}

// The order matters. Reels and animations are told to forget the system first, since one that dies
// later would otherwise call into a destroyed registry. Streams are closed here in the body
// because m_rings, declared after the stream map, is destroyed before it and the streams use the
// rings.
AnimationSystem::~AnimationSystem()
{
    ForgetReels();
    for (auto& entry : m_animations)
        entry.second->SetOwner(nullptr);
    // CloseStream erases the entry it is given, so the loop takes the first one afresh each time;
    // an iterator kept across the call would point at an erased entry.
    while (!m_streams.IsEmpty())
        CloseStream(m_streams.begin()->second);
    m_reelTable.reset();
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        timing->ReleaseInstance(m_timing);
    m_registration.Unregister();
    delete m_animationLoader;
    delete m_reelLoader;
    m_lookup.Reset(nullptr, false);
    m_animations.Clear();
}

// Reels.

RefCountPtr<AnimReel> AnimationSystem::GetReel(const Symbol& name)
{
    // LoadReel skips this step, so a name with a dot can lead to different registry keys through
    // the two methods.
    String text = String::FromSymbol(name);
    CanonicalResourceName(text);
    text.ReplaceChar('.', '/');
    return LoadReel(Symbol::FromString(text));
}

RefCountPtr<AnimReel> AnimationSystem::LoadReel(const Symbol& name)
{
    if (RefCountPtr<AnimReel> registered = FindReel(name))
        return registered;
    ResourceManager* manager = ResourceManager::Instance();
    FileSystem* fileSystem = FileSystem::Default();
    const String path = manager ? manager->ResolvePath(kResourceAnimation, String::FromSymbol(name)) : String();
    Array<uint8_t> bytes(AllocKind::VykAnim);
    // The path is empty when there is no resource manager, and the tests run in this order so that
    // a null file system is never called. The three failures share one message.
    if (path.IsEmpty() || !fileSystem || !fileSystem->ReadFile(path, bytes)) {
        DebugPrint("AnimationSystem::GetReel: can't open the reel file '%s' of '%s'\n", path.CText(), name.CText());
        return RefCountPtr<AnimReel>();
    }
    MemResourceInput input(bytes.begin(), bytes.Count());
    SymbolTable* symbols = AnimReelLoader::EnterReelFile(input, uint32_t(bytes.Count()), path.CText());
    // EnterReelFile has already printed the reason.
    if (!symbols)
        return RefCountPtr<AnimReel>();

    // Through a build, so that a bigfile being recorded gets the reel too.
    ResourceBuild build(name, m_reelLoader);
    // The input stands at the reel chunk, past the symbol list, so the copy starts there and the
    // output is given the file's symbols separately. The table belongs to input, which is declared
    // before build and therefore outlives it.
    build.GetOutput(symbols)->CopyFrom(input);
    RefCountPtr<AnimReel> reel(static_cast<AnimReel*>(build.LoadBuilt()));
    // A reel registers itself under its own name, which for older headers is the one stored in the
    // file. If the file found for "a/b" holds a reel named "c", FindReel("a/b") still comes back
    // empty here.
    if (reel && !FindReel(name)) {
        DebugPrint("Name in .ani, \"%s\" doesn't match generated name, \"%s\".\n", reel->GetName().CText(), name.CText());
        // Known by its file's name too, so that the next request finds it instead of reading the file.
        if (reel->GetScope().IsEmpty())
            AddReelName(name, reel.Get());
    }
    return reel;
}

// Animations.

RefCountPtr<Animation> AnimationSystem::GetAnimation(const ReelList& reels, const Skeleton* skeleton,
                                                     const String& script, const Symbol& name, EventFuncNameMap* names)
{
    ResourceBuild build(name, m_animationLoader);
    if (Animation* registered = FindAnimation(name))
        return RefCountPtr<Animation>(registered);
    RefCountPtr<Animation> compiled = CreateAnimation(reels, skeleton, script, names);
    if (!compiled)
        return compiled;

    // What plays is always the written form read back, as it is when it comes from a bigfile.
    if (compiled->Write(*build.GetOutput())) {
        // True from Write means failure: the base class returns it for an animation that has no
        // written form.
        DebugPrint("AnimationSystem::GetAnimation: '%s' could not be written\n", name.CText());
        return RefCountPtr<Animation>();
    }
    // Link runs after Write, so the form written above comes from the data before its references
    // became pointers.
    compiled->Link();
    RefCountPtr<Animation> loaded(static_cast<Animation*>(build.LoadBuilt()));
    // The compiled object was never registered and has no owner, so releasing it leaves the
    // registry alone; only the copy read back goes on.
    compiled = RefCountPtr<Animation>();
    // AnimationLoader::Load registers what it reads as well. Doing it again for the same object
    // and name stores the same entry, owner and name.
    if (loaded)
        RegisterAnimation(loaded.Get(), name);
    return loaded;
}

RefCountPtr<Animation> AnimationSystem::CreateAnimation(const ReelList& reels, const Skeleton* skeleton,
                                                        const String& script, EventFuncNameMap* names)
{
    // A reel list alone needs no compiler, so this case comes before the compiler test.
    if (script.IsEmpty())
        return RefCountPtr<Animation>(new AnimLite(reels));
    if (!m_animationCompiler) {
        DebugPrint("AnimationSystem::CreateAnimation: no animation-script compiler for '%s'\n", script.CText());
        return RefCountPtr<Animation>();
    }
    ResourceManager* manager = ResourceManager::Instance();
    // Without a resource manager the script name itself serves as the path.
    const String path = manager ? manager->ResolvePath(kResourceAnimationScript, script) : script;
    return RefCountPtr<Animation>(m_animationCompiler(path, reels, skeleton, names));
}

Animation* AnimationSystem::ReadAnimation(ResourceInput& input, const char* name)
{
    // Only version 0 is accepted. Each body reader gets the input just past the kind word, and a
    // standard animation gives null as long as no reader hook is set.
    const int32_t version = input.ReadInt32();
    if (input.Failed() || version != Animation::kFormatVersion)
        return nullptr;
    const int32_t kind = input.ReadInt32();
    if (input.Failed())
        return nullptr;
    if (kind == Animation::kKindLite)
        return AnimLite::Read(input, *this, name);
    if (kind == Animation::kKindStandard && m_animationReader)
        return m_animationReader(input, version);
    return nullptr;
}

void AnimationSystem::WriteReelRef(ChunkOutput& out, const AnimReel* reel)
{
    // A null reel is written as two empty names, not skipped, so a list of three with a gap in the
    // middle reads back as three entries and the last one is still number 2.
    out.WriteSymbol(reel ? reel->GetName() : Symbol());
    out.WriteSymbol(reel ? reel->GetScope() : Symbol());
}

AnimationSystem::ReelRef AnimationSystem::ReadReelRef(ResourceInput& input)
{
    ReelRef ref;
    // Both names are consumed before any return, so the input stands at the next reference even
    // when this one does not resolve.
    ref.name = input.ReadSymbolRef();
    ref.group = input.ReadSymbolRef();
    // An empty name is a gap that was written on purpose, so nothing is looked up or reported.
    if (input.Failed() || ref.name.IsEmpty())
        return ref;
    if (ref.group.IsEmpty()) {
        // The name was written as the reel's own, so it is taken as it is, without GetReel's
        // rewriting.
        ref.reel = LoadReel(ref.name);
    } else if (m_cellReelFinder) {
        ref.reel = m_cellReelFinder(ref.group, ref.name);
    } else {
        DebugPrint("AnimationSystem: reel '%s' of cell group '%s' cannot be found: no cell groups are loaded\n",
                   ref.name.CText(), ref.group.CText());
    }
    return ref;
}

Animation* AnimationSystem::FindAnimation(const Symbol& name) const
{
    auto found = m_animations.Find(name);
    return found != m_animations.end() ? found->second : nullptr;
}

const AnimTables* AnimationSystem::FindSequenceTables(const AnimSeq* sequence) const
{
    if (!sequence)
        return nullptr;
    // A linear search through the registered animations; those without tables, such as the light
    // form, are passed over.
    for (const auto& entry : m_animations) {
        const AnimTables* data = entry.second ? entry.second->GetTables() : nullptr;
        if (data && data->HoldsSequence(sequence))
            return data;
    }
    return nullptr;
}

// An entry already under the name is replaced. The map takes no reference, so the caller must keep
// the animation alive.
void AnimationSystem::RegisterAnimation(Animation* animation, const Symbol& name)
{
    m_animations[name] = animation;
    animation->SetOwner(this);
    animation->SetName(name);
}

// Searches by pointer and not by name: if a newer animation has taken over the name, the older one
// finds no entry when it dies and leaves the newer one registered. The return directly after Erase
// matters, since the iterator is no longer valid.
void AnimationSystem::UnregisterAnimation(Animation* animation)
{
    for (auto entry = m_animations.begin(); entry != m_animations.end(); ++entry) {
        if (entry->second == animation) {
            m_animations.Erase(entry);
            return;
        }
    }
}

// Streams.

AnimStream* AnimationSystem::OpenStream(const Symbol& name)
{
    // Callers asking for the same name share one stream and nothing counts them, so a single
    // CloseStream ends it for all of them.
    if (AnimStream* open = FindStream(name))
        return open;
    AnimStream* stream = new (AllocKind::AnimReel) AnimStream(name, m_rings);
    m_streams[name] = stream;
    return stream;
}

// Takes the stream out of the map before deleting it, so that FindStream and Update cannot meet a
// dead pointer. The pointer must not be used after the call; null is ignored.
void AnimationSystem::CloseStream(AnimStream* stream)
{
    if (!stream)
        return;
    for (auto entry = m_streams.begin(); entry != m_streams.end(); ++entry) {
        if (entry->second == stream) {
            m_streams.Erase(entry);
            break;
        }
    }
    delete stream;
}

AnimStream* AnimationSystem::FindStream(const Symbol& name) const
{
    auto found = m_streams.Find(name);
    return found != m_streams.end() ? found->second : nullptr;
}

void AnimationSystem::Update(float frameSeconds)
{
    for (auto& entry : m_streams)
        entry.second->Update(frameSeconds);
    // The clock moves after the streams, so without a game object GameTime still gives the
    // previous sum while they update. It also advances when a game object exists, though GameTime
    // then ignores it.
    m_frameClock += frameSeconds;
}

float AnimationSystem::GameTime() const
{
    const GameBase* game = GameBase::Instance();
    return game ? game->GameTime() : m_frameClock;
}

// The function lookup.

int32_t AnimationSystem::FuncIndex(const void* function, int32_t kind) const
{
    // The kind alone decides which type the address is cast to, and nothing checks that they
    // match, so the caller must pass the kind the function really has. A factory is an object and
    // not a function, hence its plain static_cast.
    switch (kind) {
    case AnimFuncLookup::kAction:
        return m_lookup->ActionIndex(AsFunction<AnimActionFunc>(function));
    case AnimFuncLookup::kFuncStateFactory:
        return m_lookup->FuncStateFactoryIndex(static_cast<const AnimFuncStateFactory*>(function));
    case AnimFuncLookup::kEvent:
        return m_lookup->EventIndex(AsFunction<AnimEventFunc>(function));
    case AnimFuncLookup::kTest:
        return m_lookup->TestIndex(AsFunction<AnimTestFunc>(function));
    case AnimFuncLookup::kUserDataFunc:
        return m_lookup->UserDataFuncIndex(AsFunction<AnimUserDataFunc>(function));
    case AnimFuncLookup::kUserDataReader:
        return m_lookup->UserDataReaderIndex(AsFunction<AnimUserDataReader>(function));
    default:
        return -1;
    }
}

} // namespace vyk
