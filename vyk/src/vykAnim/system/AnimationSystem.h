#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/reel/AnimReelRegistry.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/OwningPointer.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

namespace Debug {
class Table;
}

class AnimReel;
class AnimReelLoader;
class Animation;
class AnimationLoader;
class ChunkOutput;
class EventFuncNameMap;
class ResourceInput;
class Skeleton;
class String;
struct AnimSeq;
struct AnimTables;

// The one object through which the program reaches animation data: the registries of reels, compiled
// animations and open animation streams by name, the loaders that fill them, and the function lookup
// through which compiled animations name their functions. The registries hold no references: reels and
// animations leave them when they die, and those that outlive the system are told to forget it.
class AnimationSystem : public AnimReelRegistry,
                        public Service<AnimationSystem, AllocKind::VykAnim, "AnimationSystem"> {
public:
    using ReelList = Array<RefCountPtr<AnimReel>>;
    // Reads the body of a standard compiled animation, after its version and kind words (the version
    // given is the one read); null when it cannot.
    using AnimationReader = Animation* (*)(ResourceInput& input, int32_t version);
    // Compiles the animation script at path for the reels and skeleton into a new standard animation;
    // null when the script does not compile. The name map, when given, is filled with the names of the
    // event functions the script declares.
    using AnimationCompiler = Animation* (*)(const String& path, const ReelList& reels, const Skeleton* skeleton,
                                             EventFuncNameMap* names);

    // Finds a reel among the markers of a cell group, loading the group when needed; null when it has
    // none of that name.
    using CellReelFinder = RefCountPtr<AnimReel> (*)(const Symbol& group, const Symbol& reel);
    // Finds a particle effect definition by name and hands back a reference to it; null when there is
    // none. Effect definitions are counted objects of the effects system, which alone knows their class.
    using EffectFinder = RefCountPtr<RefCount> (*)(const Symbol& name);
    // A reel reference of the compiled forms: the reel's name and the cell group that holds it (empty
    // for a reel of its own file), and the reel they resolve to (null when missing).
    struct ReelRef {
        Symbol name;
        Symbol group;
        RefCountPtr<AnimReel> reel;
    };

    // Takes ownership of the lookup; without one the engine's own lookup answers.
    explicit AnimationSystem(AnimFuncLookup* lookup = nullptr);
    // Reels and animations still registered forget the system; streams still open are closed, since
    // their rings go with it.
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;


    // Reels (registered in the AnimReelRegistry this system is).
    // The reel of a name in canonical form with '.' turned into '/', loaded from its ".ani" file when it
    // is not registered; null, with a message, when it cannot be loaded.
    RefCountPtr<AnimReel> GetReel(const Symbol& name);
    // GetReel for a name taken as it is.
    RefCountPtr<AnimReel> LoadReel(const Symbol& name);

    // Animations.
    // The animation registered under the name, else the one compiled from the script (an empty script
    // name: the reel list alone), written and read back, then registered under the name. Null when it
    // cannot be made.
    RefCountPtr<Animation> GetAnimation(const ReelList& reels, const Skeleton* skeleton, const String& script,
                                        const Symbol& name, EventFuncNameMap* names);
    // A new animation, not registered: compiled from the script, or with an empty script name one that
    // only holds a copy of the reel list.
    RefCountPtr<Animation> CreateAnimation(const ReelList& reels, const Skeleton* skeleton, const String& script,
                                           EventFuncNameMap* names);
    Animation* FindAnimation(const Symbol& name) const;
    // The compiled data of the registered animation whose sequences hold the sequence; null when none
    // does. A sequence one creature hands another (a weapon's to its holder) plays its own animation's clips.
    const AnimTables* FindSequenceTables(const AnimSeq* sequence) const;
    void RegisterAnimation(Animation* animation, const Symbol& name);
    void UnregisterAnimation(Animation* animation);

    // The hooks of the animation-script compiler: its compile entry and the reader of its written form.
    // Until they are set, scripts do not compile and standard animations cannot be read.
    void SetAnimationCompiler(AnimationCompiler compiler) { m_animationCompiler = compiler; }
    void SetAnimationReader(AnimationReader reader) { m_animationReader = reader; }
    AnimationReader GetAnimationReader() const { return m_animationReader; }
    // Reads a compiled animation: version and kind, then the body of that kind (the standard kind
    // through the reader hook). Null for another version or kind, which reads nothing further, and, with
    // a message naming the animation, for damaged data.
    Animation* ReadAnimation(ResourceInput& input, const char* name);

    // What compiled animations name when they are read. Reels held by cell groups are found through
    // the cell-reel finder: without one such a reel reads as missing, with a message. Without an effect
    // finder, every effect is missing.
    void SetCellReelFinder(CellReelFinder finder) { m_cellReelFinder = finder; }
    void SetEffectFinder(EffectFinder finder) { m_effectFinder = finder; }
    EffectFinder GetEffectFinder() const { return m_effectFinder; }
    // The program-wide quiet-load switch: a missing sound of a compiled animation is then not reported.
    void SetQuietLoad(bool quiet) { m_quietLoad = quiet; }
    bool IsQuietLoad() const { return m_quietLoad; }
    // The program-wide blending switch: while it is off, clips start without their blended transitions.
    // The instance's quiet requests turn it off for their duration.
    void SetBlendingEnabled(bool enabled) { m_blendingEnabled = enabled; }
    bool IsBlendingEnabled() const { return m_blendingEnabled; }
    static void WriteReelRef(ChunkOutput& out, const AnimReel* reel);
    // Reads both names, then resolves them.
    ReelRef ReadReelRef(ResourceInput& input);

    // Streams and frames.
    // The open stream of the name, or a new one; a stream whose file cannot be opened is registered all
    // the same and stays silent.
    AnimStream* OpenStream(const Symbol& name);
    void CloseStream(AnimStream* stream);
    AnimStream* FindStream(const Symbol& name) const;
    // Once per simulation frame: advances every open stream and the frame clock.
    void Update(float frameSeconds);
    // The game time that animation instances stamp their bone caches with and links run once per value
    // of: the game object's clock, or without a game object (tools, tests) the sum of the frame steps
    // this system was updated with.
    float GameTime() const;
    // The program-wide joint-freeze switch, a debug setting: while it is on every joint follows its
    // parent.
    void SetJointsFrozen(bool frozen) { m_jointsFrozen = frozen; }
    bool AreJointsFrozen() const { return m_jointsFrozen; }

    // The function lookup, forwarded.
    AnimActionFunc GetAction(int32_t index) const { return m_lookup->GetAction(index); }
    AnimFuncStateFactory* GetFuncStateFactory(int32_t index) const { return m_lookup->GetFuncStateFactory(index); }
    AnimEventFunc GetEvent(int32_t index) const { return m_lookup->GetEvent(index); }
    AnimTestFunc GetTest(int32_t index) const { return m_lookup->GetTest(index); }
    AnimUserDataFunc GetUserDataFunc(int32_t index) const { return m_lookup->GetUserDataFunc(index); }
    AnimUserDataReader GetUserDataReader(int32_t index) const { return m_lookup->GetUserDataReader(index); }
    // The number of a function (kind 1: a factory) of the kind (AnimFuncLookup::Kind); -1 for an unknown
    // function or kind.
    int32_t FuncIndex(const void* function, int32_t kind) const;
    const AnimFuncLookup& GetLookup() const { return *m_lookup; }
    AnimFuncLookup& GetLookup() { return *m_lookup; }

    AnimReelLoader& GetReelLoader() { return *m_reelLoader; }
    AnimationLoader& GetAnimationLoader() { return *m_animationLoader; }
    AnimStreamRings& GetStreamRings() { return m_rings; }

private:
    Map<Symbol, Animation*> m_animations;
    Map<Symbol, AnimStream*> m_streams;
    OwningPointer<AnimFuncLookup> m_lookup;
    std::unique_ptr<Debug::Table> m_reelTable;
    AnimReelLoader* m_reelLoader;
    AnimationLoader* m_animationLoader;
    DebugRegistration m_registration;
    uint16_t m_timing;
    AnimStreamRings m_rings;
    AnimationReader m_animationReader = nullptr;
    AnimationCompiler m_animationCompiler = nullptr;
    CellReelFinder m_cellReelFinder = nullptr;
    EffectFinder m_effectFinder = nullptr;
    bool m_quietLoad = false;
    bool m_blendingEnabled = true;
    bool m_jointsFrozen = false;
    float m_frameClock = 0.0f;
};

} // namespace vyk
