#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

// One row of a heap statistics table: chunks whose sizes fall in [smallest, largest].
struct HeapRange {
    uint32_t count;
    size_t total;
    size_t smallest;
    size_t largest;
    uintptr_t lowest;  // data addresses
    uintptr_t highest;
};

// What Heap::CollectStats finds: in-use and free chunks grouped into at most kRanges ranges each,
// sorted by size, and the size of the top chunk (which also counts as free).
struct HeapStats {
    static constexpr int kRanges = 200;
    uint32_t usedRanges;
    uint32_t freeRanges;
    HeapRange used[kRanges];
    HeapRange free[kRanges];
    size_t topSize;
};

// A binned boundary-tag heap over address space that a subclass supplies through MoreCore.
// Every chunk starts with a previous-size word and a size word; free chunks sit in 128 bins (exact
// sizes below 512 bytes, size-sorted lists above), with the last split remainder kept apart and the
// chunk at the end of the address space (top) grown and trimmed as needed. Free chunks never touch
// each other: they merge on free. A heap may keep a front cache: a few recently freed chunks of each
// size below kCacheLimit wait, unmerged and still marked in use in their neighbours' flags, for the next
// request of their size; the walks, the statistics, UsableSize and Validate count them as free, and
// they are merged back before the heap grows. One thread at a time.
class Heap {
public:
    // Figures that follow from the word size: a chunk's header words are size_t.
    static constexpr size_t kWord = sizeof(size_t);
    static constexpr size_t kHeaderSize = 2 * kWord;  // data starts this far into a chunk
    static constexpr size_t kMinChunk = 4 * kWord;    // header plus the two free-list links
    static constexpr size_t kTrimThreshold = 128 * 1024;
    static constexpr int kBins = 128;
    static constexpr size_t kCacheLimit = 1024;

    virtual ~Heap() = default;

    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // The most bytes the heap may ever take from MoreCore.
    virtual size_t GetLimit() const = 0;

    void* Malloc(size_t size);
    void Free(void* block);
    // The front cache's halves of Malloc and Free, inline for the allocators' fast paths: the latest
    // cached chunk for the size, or null; true when the block went into the cache (never null).
    void* MallocCached(size_t size)
    {
        if (size >= kCacheLimit)
            return nullptr;
        size_t nb = RequestSize(size);
        if (nb >= kCacheLimit || !m_cache[nb / kWord])
            return nullptr;
        Links* cached = m_cache[nb / kWord];
        m_cache[nb / kWord] = cached->fd;
        --m_cacheCount[nb / kWord];
        --m_cachedChunks;
        SizeWord(cached) &= ~kCachedFlag;
        return cached;
    }
    bool FreeCached(void* block)
    {
        size_t size = SizeWord(block) & ~kSizeFlags;
        if (size >= kCacheLimit || m_cacheCount[size / kWord] >= m_cacheDepth)
            return false;
        SizeWord(block) |= kCachedFlag;
        Links* links = static_cast<Links*>(block);
        links->fd = m_cache[size / kWord];
        m_cache[size / kWord] = links;
        ++m_cacheCount[size / kWord];
        ++m_cachedChunks;
        return true;
    }
    // The halves of Malloc and Free behind the front cache, for a caller that asked the cache already.
    void* MallocAfterCache(size_t size);
    void FreeAfterCache(void* block);
    void* Realloc(void* block, size_t size);
    void* Memalign(size_t alignment, size_t size);
    void* Valloc(size_t size);
    void* Pvalloc(size_t size);
    void* Calloc(size_t count, size_t size);
    // Returns address space above top beyond pad bytes; 1 when some was returned.
    int Trim(size_t pad);
    // Gives the front cache's chunks back to the bins and to top, merged with their free neighbours
    // (and trims when top has grown past the threshold).
    void FlushCache();

    // Bytes the caller may use in an in-use block; 0 for null or a free block.
    size_t UsableSize(const void* block) const;
    bool Owns(const void* address) const;
    // Walk of the in-use blocks by address, sentinel excluded; null at the end.
    void* FirstBlock() const;
    void* NextBlock(const void* block) const;
    void CollectStats(HeapStats* stats) const;
    // Walks every chunk and every bin and checks that headers, links, bins and the bins' marks
    // agree. Never writes; stops at the first fault.
    bool Validate() const;

    // The binblock bitmap: bit j when one of bins 4j..4j+3 may hold chunks.
    uint32_t BinBlocks() const;

    size_t Alignment() const { return m_alignment; }
    size_t PageSize() const { return m_pageSize; }
    size_t Taken() const { return m_taken; }
    size_t Peak() const { return m_peak; }
    void* FirstBlockAddress() const { return m_firstBlock; }
    // The first address MoreCore gave; null until the heap first grew.
    const char* Base() const { return m_base; }

protected:
    // alignment: a power of two, at least kWord; every chunk size and data address is a multiple.
    // cacheDepth: chunks of one size the front cache holds at most; 0 keeps no cache.
    Heap(size_t alignment, size_t pageSize, uint8_t cacheDepth = 0);

    // The source of address space. n == 0: the current break. n > 0: extends the break by n bytes
    // and returns the old break, or null past the limit. n < 0: shrinks it and returns the new
    // break, or null on failure. New memory must read as zero and follow the old break.
    virtual char* MoreCore(ptrdiff_t n) = 0;

    // Called by each subclass constructor once its own fields are set: allocates the sentinel.
    void Start();

private:
    // The free-list links of a free chunk, at its data address; a bin's head is a Links of its own.
    struct Links {
        Links* fd;
        Links* bk;
    };
    struct Chunk;

    // The flags in the low bits of a chunk's size word, the word just before its data.
    // Released by the caller: free, or in the front cache (where it is in use to its neighbours).
    static constexpr size_t kCachedFlag = 4;
    static constexpr size_t kSizeFlags = 7;
    static size_t& SizeWord(void* data) { return static_cast<size_t*>(data)[-1]; }

    static Chunk* ChunkOf(const void* data);
    static char* DataOf(const Chunk* chunk);
    static Links* LinksOf(const Chunk* chunk);

    size_t RequestSize(size_t size) const
    {
        size_t nb = (size + kWord + m_alignment - 1) & ~(m_alignment - 1);
        return nb < kMinChunk ? kMinChunk : nb;
    }
    Links* Bin(int index) { return &m_bins[index]; }
    const Links* Bin(int index) const { return &m_bins[index]; }
    Links* LastRemainderBin() { return Bin(1); }
    void LinkIntoBin(Chunk* chunk, size_t size);
    // The chunk of a bin that a request of nb bytes takes: the one nearest the back that is large
    // enough; the bin itself when none is.
    static Links* FirstFit(Links* bin, size_t nb);
    void SetLastRemainder(Chunk* chunk);
    char* SplitTop(size_t nb);
    void Release(Chunk* chunk);
    bool ValidateCache(size_t cachedChunks) const;
    char* TakeWhole(Chunk* chunk, size_t size);
    // A bin's fit for nb bytes taken whole when it is too small to split; null, leaving it, otherwise.
    char* TakeUnsplittable(Links* victim, size_t nb);
    char* SplitToRemainder(Chunk* chunk, size_t size, size_t nb);
    char* SearchBins(int index, size_t nb);
    // The first bin from index upwards whose mark is set; kBins when there is none.
    int NextMarkedBin(int index) const;
    void MarkBin(int index) { m_binMap[index / 64] |= uint64_t(1) << (index % 64); }
    void UnmarkBin(int index) { m_binMap[index / 64] &= ~(uint64_t(1) << (index % 64)); }
    bool ExtendTop(size_t nb);
    char* ShrinkInPlace(Chunk* chunk, size_t size, size_t nb);
    bool ValidateChunks(size_t* freeChunks, size_t* cachedChunks) const;
    bool ValidateBins(size_t freeChunks) const;
    bool InHeap(const void* address) const;

    Links m_bins[kBins];  // bin 0 is unused, bin 1 holds the last remainder
    // Bit i: bin i may hold chunks. Set when a chunk goes in, cleared when a search finds the bin
    // empty, so that a search goes from one marked bin to the next with a bit scan.
    uint64_t m_binMap[kBins / 64] = {};
    Chunk* m_top = nullptr;  // null until the first extension
    size_t m_pageSize;
    size_t m_alignment;
    char* m_base = nullptr;  // the first address MoreCore gave; null until then
    size_t m_peak = 0;
    size_t m_taken = 0;
    char* m_firstBlock = nullptr;  // the sentinel's data
    bool m_trimEnabled = true;
    // The front cache: list i holds chunks of i words, linked through their first data word.
    static constexpr size_t kCacheLists = kCacheLimit / kWord;
    Links* m_cache[kCacheLists] = {};
    uint8_t m_cacheCount[kCacheLists] = {};
    uint8_t m_cacheDepth;
    size_t m_cachedChunks = 0;
};

// A heap in a region of address space reserved from the system (256 MB), with a front cache of
// kCacheDepth chunks per size, committed as the break grows
// and decommitted as it shrinks. Each commit takes at least a quarter of what the heap holds (and at
// least kCommitStep), so that a growing heap makes a handful of system calls rather than one per step.
// Past the break, a quarter of the highest break the heap ever reached (and at least kRetainedBytes)
// stays committed: a heap whose top swings back and forth across the trim threshold, as it does while
// a large package is parsed and dropped, does not pay each time for returning pages and faulting them
// in again. Retained bytes are zeroed when the break grows over them. The region is released when the
// heap is destroyed.
class OSHeap : public Heap {
public:
    static constexpr size_t kRegionSize = 0x10000000;
    static constexpr size_t kPageSize = 4096;
    static constexpr size_t kRetainedBytes = 1024 * 1024;
    static constexpr size_t kCommitStep = 64 * 1024;
    static constexpr uint8_t kCacheDepth = 16;

    // A region that could not be reserved leaves a heap whose every request fails.
    explicit OSHeap(size_t alignment);
    ~OSHeap() override;

    size_t GetLimit() const override { return kRegionSize; }
    // Whether the address lies in the reserved region. Reads only what the constructor set, so any
    // thread may ask while another uses the heap.
    bool InRegion(const void* address) const
    {
        return m_regionStart &&
               reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_regionStart) < kRegionSize;
    }
    // The reserved region's first address; null when none could be reserved.
    const char* RegionStart() const { return m_regionStart; }

protected:
    char* MoreCore(ptrdiff_t n) override;

private:
    bool Commit(char* upTo);
    void Decommit(char* from);

    char* m_break = nullptr;
    char* m_regionStart = nullptr;
    char* m_committedEnd = nullptr;  // page aligned; read-write below, no access above
    char* m_dirtyEnd = nullptr;  // bytes from the break up to here may hold old data
    char* m_highWater = nullptr;  // the highest break so far
};

// A heap carved from a block its creator owns and keeps; the heap never frees it.
class MemBlockHeap : public Heap {
public:
    static constexpr size_t kPageSize = 4096;

    MemBlockHeap(void* block, size_t size, size_t alignment);

    size_t GetLimit() const override { return m_blockSize; }

protected:
    char* MoreCore(ptrdiff_t n) override;

private:
    char* m_blockStart;
    char* m_break;
    size_t m_blockSize;
};

} // namespace vyk
