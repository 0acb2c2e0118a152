#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

// What an allocation is for. Only the low 8 bits of a number count; kinds 0..77 are named, the rest read "".
enum class AllocKind : uint8_t {
    Misc = 0, Debug = 1, String = 2, Symbol = 3, Orvex = 4, Keyword = 5,
    VykSys = 6, VykApp = 7, VykRender = 8, VykAnim = 9, VykInput = 10, VykScene = 11, VykSound = 12,
    VykScript = 13, VykFile = 14,
    Model = 15, RModel = 16,
    CModelMain = 17, CModelVert = 18, CModelNormal = 19, CModelFace = 20, CModelBsp = 21, CModelAttr = 22,
    CModelMisc = 23,
    CollCds = 24, CollCdLists = 25, CollCdConstr = 26, CollTerrTree = 27, CollManager = 28, CollAttr = 29,
    CollNbody = 30, CollMisc = 31, CollTemp = 32,
    Texture = 33, AnimReel = 34, Animation = 35, Terrain = 36, Cell = 37, Sound = 38, SoundInst = 39,
    EffectType = 40, EffectInst = 41,
    ScriptId = 42, ScriptType = 43, ScriptSource = 44, ScriptInst = 45,
    RenderBuffers = 46, RenderList = 47, DdRender = 48, RenderObject = 49, RenderInst = 50, Sprite = 51,
    XBoxTextures = 52, XBoxVertices = 53, XBoxInstVtxCol = 54, XBoxIndices = 55, XBoxRenderData = 56,
    AnimationInst = 57, Entities = 58, Msg = 59, Replay = 60, Creature = 61, CreatureFactories = 62,
    CreatureGroups = 63, CreatureLighting = 64, Behaviors = 65, Camera = 66,
    Planner = 67, PlannerNode = 68, PlannerConnect = 69, PlannerEci = 70, PlannerManager = 71,
    Region = 72, Ui = 73, SenseLosMap = 74, TqCommon = 75, Player = 76, Game = 77,
    // The allocators' own chunks.
    Internal = 255,
};

constexpr int kNamedAllocKinds = 78;

// The allocation tag word: the low 8 bits are the kind; debug headers keep the whole word.
using AllocTag = uint32_t;

constexpr AllocTag MakeAllocTag(AllocKind kind) { return static_cast<AllocTag>(kind); }
constexpr AllocKind TagKind(AllocTag tag) { return static_cast<AllocKind>(tag & 0xFF); }

const char* AllocKindName(unsigned kind);
void SetAllocKindName(unsigned kind, const char* name);

// Bookkeeping bytes an allocator spends: per block and in all, for itself and for debug headers.
struct AllocOverhead {
    uint32_t perBlock = 0;
    uint32_t debugPerBlock = 0;
    uint32_t total = 0;
    uint32_t debugTotal = 0;
};

// Base of every allocator. Each live allocator is on one global list (newest first) from its
// constructor to its destructor, so that statistics, validation and leak reports can reach them all.
// Allocators serve one thread at a time; only the global operator new/delete path (vyk::Alloc and
// vyk::Free) may be used by every thread.
class Allocator {
public:
    enum Type { kHeap = 1, kFixed = 3, kStack = 4 };

    explicit Allocator(const char* name);
    virtual ~Allocator();

    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    virtual int GetType() const = 0;
    virtual size_t GetAlignment() const = 0;
    virtual size_t GetMaxAlloc() const = 0;
    virtual size_t GetTotalSize() const = 0;
    virtual void GetOverhead(AllocOverhead* overhead) const = 0;
    virtual bool Owns(const void* address) const = 0;
    virtual size_t GetBlockSize(const void* block) const = 0;
    virtual bool Validate() const { return true; }
    virtual bool ValidateBlock(const void* /*block*/) const { return true; }
    // Lists every live block allocated at or after the leak baseline; false when there was one (or
    // when Validate fails).
    virtual bool ReportLeaks();
    virtual void* Alloc(size_t size, AllocTag tag) = 0;
    virtual void Free(void* block) = 0;
    virtual bool IsEmpty() const = 0;
    // Block iteration for leak reports: null starts and null ends.
    virtual void* NextBlock(void* cursor) const = 0;
    virtual void* BlockData(void* cursor) const = 0;

    const char* Name() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    Allocator* NextListed() const { return m_next; }

    // The global allocators; each call brings the memory system up first when needed.
    static Allocator* Default();
    static Allocator* Heap();
    static class StackAllocator* Stack();
    // The pool for blocks of this size (<= 64 bytes), else the default allocator. Blocks taken
    // through it must be freed through ForSize of the same size. Inline: it is on the path of every
    // small allocation.
    static Allocator* ForSize(size_t size);

    static bool AddSizeClass(uint32_t size, uint32_t firstChunkBlocks, uint32_t furtherChunkBlocks,
                             uint32_t alignmentLimit);
    static class FixedAllocator* CreateFixed(uint32_t size, uint32_t firstChunkBlocks,
                                             uint32_t furtherChunkBlocks, uint32_t alignmentLimit);
    static class StackAllocator* CreateStack(uint32_t firstChunkSize, uint32_t furtherChunkSize);

    // Each refuses (false) while the current allocator exists and holds blocks.
    static bool SetDefault(Allocator* allocator);
    static bool SetHeap(Allocator* allocator);
    static bool SetStack(class StackAllocator* allocator);

    static Allocator* FindOwner(const void* address);
    static bool ValidateAll();
    static bool ReportAllLeaks();
    static Allocator* FirstListed();

    static void Register(Allocator* allocator);
    static void Unregister(Allocator* allocator);

    // Debug block headers (AllocDebug.h): the fields the debug settings switch on, laid in front of a
    // block's data by the heap allocators. With the settings at zero there is no header at all.
    // Writes the header at header for a block of size data bytes and answers the data address.
    static void* WriteDebugHeader(void* header, size_t size, AllocTag tag);
    // Fills a freed block's data when guards are on and answers the block's start (its header).
    static void* FillFreed(void* data, size_t size);
    // The header's fields of a block's data address; 0 (null) when their flag is off.
    static const char* HeaderFile(const void* data);
    static uint32_t HeaderLine(const void* data);
    static uint32_t HeaderSerial(const void* data);
    static AllocTag HeaderTag(const void* data);
    // Fills the one leak-line template with the first 16 bytes of the block, in hexadecimal and as
    // characters, and answers it; the next call overwrites it.
    static const char* FormatLeakLine(const char* label, const void* data, const Allocator* allocator);

private:
    // ForSize for what the table does not answer: sizes above 64, a class without a pool yet, or a
    // memory system not yet up.
    static Allocator* ForSizeSlow(size_t size);

    const char* m_name;
    Allocator* m_next = nullptr;
    Allocator* m_previous = nullptr;
};

namespace MemorySystem {
// The size-class table: entry i is the pool for blocks of 4 x (i + 1) bytes, null until it exists.
constexpr size_t kSizeClasses = 16;
constexpr size_t kSmallestPooledSize = 8;
constexpr size_t kLargestPooledSize = 64;
extern Allocator* g_sizeClassPools[kSizeClasses];
// The entry for a size up to kLargestPooledSize; sizes below 8 share the 8-byte class.
constexpr size_t SizeClassIndex(size_t size)
{
    return size < kSmallestPooledSize ? 1 : (size + 3) / 4 - 1;
}

// Brings the memory system up; runs by itself on the first allocation of the process.
void Init();
bool IsInitialised();
// Frees the main-heap blocks that other threads gave back and that still wait for the main heap's
// thread; called by that thread before anything counts blocks (leak reports, statistics). Elsewhere
// it does nothing.
void CollectRemoteFrees();
}

// The default allocator, labelled with a kind. The one entry that other threads (the C++ runtime, the
// platform layer) may use too. The thread that brought the memory system up uses the main heap
// without a lock; the others share a heap of their own behind a lock, and the main-heap blocks they
// free wait in a queue for the main heap's thread. A default allocator other than the main heap is
// used by every thread under the lock.
void* Alloc(size_t size, AllocKind kind);
void Free(void* block);

inline Allocator* Allocator::ForSize(size_t size)
{
    if (size <= MemorySystem::kLargestPooledSize) {
        if (Allocator* pool = MemorySystem::g_sizeClassPools[MemorySystem::SizeClassIndex(size)])
            return pool;
    }
    return ForSizeSlow(size);
}

} // namespace vyk

// The game's memory configuration hook: adds the size classes. Runs before any allocator exists,
// so it must not allocate.
void ConfigureMemory();

// new (vyk::AllocKind::Cell) Cell(...): an object from the default allocator labelled with a kind.
// Freed by the ordinary delete.
void* operator new(size_t size, vyk::AllocKind kind);
void* operator new[](size_t size, vyk::AllocKind kind);
void operator delete(void* block, vyk::AllocKind kind) noexcept;
void operator delete[](void* block, vyk::AllocKind kind) noexcept;
