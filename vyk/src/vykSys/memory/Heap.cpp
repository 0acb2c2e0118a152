#include "vykSys/memory/Heap.h"

#include "vykSys/math/MathUtil.h"

#include <cstring>

namespace vyk {

// A chunk's header. The previous-size word is valid only while the previous chunk is free (it is then
// that chunk's footer); the size word carries two flags in its low bits.
struct Heap::Chunk {
    size_t prevSize;
    size_t size;
};

namespace {

constexpr size_t kPrevInUse = 1;  // the previous chunk is in use
constexpr size_t kMapped = 2;     // mapped on its own: never set here, honoured by UsableSize
// Released by its caller: free (in a bin or the last remainder), or waiting in the front cache, where
// it is still in use to its neighbours. A free that finds it clear on the next chunk knows that chunk is
// held without reading the chunk after it, which is rarely in the cache.
constexpr size_t kReleased = 4;
constexpr size_t kFlagBits = kPrevInUse | kMapped | kReleased;
static_assert(kFlagBits == 7 && kReleased == 4);  // as Heap::kSizeFlags and Heap::kCachedFlag say
constexpr size_t kSmallLimit = 512;  // chunks below this size sit in exact-size bins
constexpr size_t kMaxRequest = SIZE_MAX >> 1;  // a request with the top bit set is refused

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Bins 8 bytes apart below 512 bytes, then bands of bins 64, 512, 4096, 32768 and 262144 bytes wide,
// and one bin for the rest. The band is counted rather than branched to: sizes of every band come
// mixed, and a branch per band would be mispredicted as often as not.
inline int BinIndex(size_t size)
{
    static constexpr uint8_t kShift[] = {3, 6, 9, 12, 15, 18, 63};
    static constexpr uint8_t kFirst[] = {0, 56, 91, 110, 119, 124, 126};
    size_t k = size >> 9;
    int band = (k > 0) + (k > 4) + (k > 20) + (k > 84) + (k > 340) + (k > 1364);
    return kFirst[band] + static_cast<int>(size >> kShift[band]);
}

} // namespace

// Chunk arithmetic. Kept beside the class because it needs the private Chunk and Links types.
namespace {
template <typename C>
size_t SizeOf(const C* chunk)
{
    return chunk->size & ~kFlagBits;
}
template <typename C>
C* At(C* chunk, size_t offset)
{
    return reinterpret_cast<C*>(reinterpret_cast<uintptr_t>(chunk) + offset);
}
template <typename C>
C* NextChunk(C* chunk)
{
    return At(chunk, SizeOf(chunk));
}
template <typename C>
bool InUse(const C* chunk)
{
    return (NextChunk(chunk)->size & kPrevInUse) != 0;
}
template <typename C>
bool Cached(const C* chunk)
{
    return (chunk->size & kReleased) != 0 && InUse(chunk);
}
template <typename C>
void SetInUseAt(C* chunk, size_t offset)
{
    At(chunk, offset)->size |= kPrevInUse;
}
template <typename C>
void SetFoot(C* chunk, size_t size)
{
    At(chunk, size)->prevSize = size;
}
template <typename L>
void Unlink(L* links)
{
    links->bk->fd = links->fd;
    links->fd->bk = links->bk;
}
} // namespace

Heap::Chunk* Heap::ChunkOf(const void* data)
{
    return reinterpret_cast<Chunk*>(Address(data) - kHeaderSize);
}

char* Heap::DataOf(const Chunk* chunk)
{
    return reinterpret_cast<char*>(Address(chunk) + kHeaderSize);
}

Heap::Links* Heap::LinksOf(const Chunk* chunk)
{
    return reinterpret_cast<Links*>(DataOf(chunk));
}

Heap::Heap(size_t alignment, size_t pageSize, uint8_t cacheDepth) : m_pageSize(pageSize), m_cacheDepth(cacheDepth)
{
    size_t a = kWord;
    while (a < alignment && a < pageSize)
        a <<= 1;
    m_alignment = a;
    for (Links& bin : m_bins)
        bin.fd = bin.bk = &bin;
}

void Heap::Start()
{
    m_firstBlock = static_cast<char*>(Malloc(4));
}

void Heap::LinkIntoBin(Chunk* chunk, size_t size)
{
    int index = BinIndex(size);
    Links* bin = Bin(index);
    Links* links = LinksOf(chunk);
    MarkBin(index);
    Links* fd = bin->fd;
    if (size >= kSmallLimit && fd != bin && size < SizeOf(ChunkOf(fd))) {
        // Larger bins stay sorted, largest first, so that a scan from the back meets the best fit. A
        // chunk's place is before the chunks of its own size; the walk to it starts from the end whose
        // size lies nearer, since every step reads a chunk that is rarely in the cache.
        size_t largest = SizeOf(ChunkOf(fd));
        Links* back = bin->bk;
        size_t smallest = SizeOf(ChunkOf(back));
        if (size < smallest) {
            fd = bin;
        } else if (size - smallest < largest - size) {
            // The front chunk is larger than size, so the walk ends there at the latest.
            while (SizeOf(ChunkOf(back)) <= size)
                back = back->bk;
            fd = back->fd;
        } else {
            while (size < SizeOf(ChunkOf(fd)))
                fd = fd->fd;
        }
    }
    Links* bk = fd->bk;
    links->fd = fd;
    links->bk = bk;
    bk->fd = links;
    fd->bk = links;
}

// Bins hold one size each below kSmallLimit and are sorted, largest first, above it: either way the
// chunk nearest the back that holds nb bytes is the best fit.
Heap::Links* Heap::FirstFit(Links* bin, size_t nb)
{
    Links* back = bin->bk;
    if (back == bin)
        return bin;
    size_t smallest = SizeOf(ChunkOf(back));
    if (smallest >= nb)
        return back;
    Links* front = bin->fd;
    size_t largest = SizeOf(ChunkOf(front));
    if (largest < nb)
        return bin;
    // Some chunk is too small and some large enough: the walk starts from the end whose size lies
    // nearer, and stops at the same chunk either way.
    if (nb - smallest <= largest - nb) {
        Links* victim = back->bk;
        while (SizeOf(ChunkOf(victim)) < nb)
            victim = victim->bk;
        return victim;
    }
    Links* victim = front;
    while (SizeOf(ChunkOf(victim->fd)) >= nb)
        victim = victim->fd;
    return victim;
}

void Heap::SetLastRemainder(Chunk* chunk)
{
    Links* bin = LastRemainderBin();
    Links* links = LinksOf(chunk);
    bin->fd = bin->bk = links;
    links->fd = links->bk = bin;
}

char* Heap::TakeWhole(Chunk* chunk, size_t size)
{
    Unlink(LinksOf(chunk));
    chunk->size &= ~kReleased;
    SetInUseAt(chunk, size);
    return DataOf(chunk);
}

char* Heap::TakeUnsplittable(Links* victim, size_t nb)
{
    Chunk* chunk = ChunkOf(victim);
    size_t chunkSize = SizeOf(chunk);
    return chunkSize < nb + kMinChunk ? TakeWhole(chunk, chunkSize) : nullptr;
}

// Cuts nb bytes off the front of a free chunk that is already off its list; the rest becomes the
// last remainder.
char* Heap::SplitToRemainder(Chunk* chunk, size_t size, size_t nb)
{
    Chunk* rest = At(chunk, nb);
    chunk->size = nb | kPrevInUse;
    rest->size = (size - nb) | kPrevInUse | kReleased;
    SetFoot(rest, size - nb);
    SetLastRemainder(rest);
    return DataOf(chunk);
}

void* Heap::Malloc(size_t size)
{
    if (void* cached = MallocCached(size))
        return cached;
    return MallocAfterCache(size);
}

void* Heap::MallocAfterCache(size_t size)
{
    if (size > kMaxRequest)
        return nullptr;
    size_t nb = RequestSize(size);
    int index;
    Links* fit = nullptr;  // a fit in the request's own bin, too large to take whole
    if (nb < kSmallLimit) {
        // An exact fit, or one 8 bytes larger (too small to split).
        index = static_cast<int>(nb >> 3);
        Links* bin = Bin(index);
        Links* victim = bin->bk;
        if (victim == bin) {
            bin = Bin(index + 1);
            victim = bin->bk;
        }
        if (victim != bin) {
            Chunk* chunk = ChunkOf(victim);
            return TakeWhole(chunk, SizeOf(chunk));
        }
        index += 2;
    } else {
        index = BinIndex(nb);
        Links* bin = Bin(index);
        Links* victim = FirstFit(bin, nb);
        if (victim != bin) {
            if (char* data = TakeUnsplittable(victim, nb))
                return data;
            fit = victim;
        }
        ++index;
    }

    Links* remainderBin = LastRemainderBin();
    Links* remainder = remainderBin->fd;
    if (remainder != remainderBin) {
        Chunk* chunk = ChunkOf(remainder);
        size_t chunkSize = SizeOf(chunk);
        if (chunkSize >= nb + kMinChunk)
            return SplitToRemainder(chunk, chunkSize, nb);
        remainderBin->fd = remainderBin->bk = remainderBin;
        if (chunkSize >= nb) {
            chunk->size &= ~kReleased;
            SetInUseAt(chunk, chunkSize);
            return DataOf(chunk);
        }
        LinkIntoBin(chunk, chunkSize);
    }
    if (fit) {
        // The bin search would begin at this bin and find the same fit: a remainder binned above is
        // smaller than the request.
        Unlink(fit);
        Chunk* chunk = ChunkOf(fit);
        return SplitToRemainder(chunk, SizeOf(chunk), nb);
    }

    if (char* data = SearchBins(index, nb))
        return data;
    if (m_cachedChunks != 0 && (!m_top || SizeOf(m_top) < nb + kMinChunk)) {
        // Before the heap grows, the cached chunks merge with their neighbours and may serve.
        FlushCache();
        return Malloc(size);
    }
    return SplitTop(nb);
}

// Each list is taken off the cache before its chunks are released, so that a release that trims
// (and flushes first) finds the cache empty.
void Heap::FlushCache()
{
    if (m_cachedChunks == 0)
        return;
    m_cachedChunks = 0;
    for (size_t list = 0; list < kCacheLists; ++list) {
        Links* cached = m_cache[list];
        m_cache[list] = nullptr;
        m_cacheCount[list] = 0;
        while (cached) {
            Links* next = cached->fd;
            Chunk* chunk = ChunkOf(cached);
            chunk->size &= ~kReleased;
            Release(chunk);
            cached = next;
        }
    }
}

// Takes the first marked bin from index upwards that holds a fit, unmarking the bins it finds empty.
char* Heap::SearchBins(int index, size_t nb)
{
    for (index = NextMarkedBin(index); index < kBins; index = NextMarkedBin(index + 1)) {
        Links* bin = Bin(index);
        if (bin->fd == bin) {
            UnmarkBin(index);
            continue;
        }
        Links* victim = FirstFit(bin, nb);
        if (victim != bin) {
            if (char* data = TakeUnsplittable(victim, nb))
                return data;
            Unlink(victim);
            Chunk* chunk = ChunkOf(victim);
            return SplitToRemainder(chunk, SizeOf(chunk), nb);
        }
    }
    return nullptr;
}

int Heap::NextMarkedBin(int index) const
{
    if (index >= kBins)
        return kBins;
    int word = index / 64;
    uint64_t bits = m_binMap[word] & (~uint64_t(0) << (index % 64));
    if (bits == 0 && word == 0) {
        word = 1;
        bits = m_binMap[1];
    }
    return bits ? word * 64 + __builtin_ctzll(bits) : kBins;
}

uint32_t Heap::BinBlocks() const
{
    uint32_t blocks = 0;
    for (int block = 0; block < kBins / 4; ++block) {
        if ((m_binMap[block / 16] >> (block % 16 * 4)) & 0xF)
            blocks |= 1u << block;
    }
    return blocks;
}

char* Heap::SplitTop(size_t nb)
{
    size_t topSize = m_top ? SizeOf(m_top) : 0;
    if (topSize < nb + kMinChunk) {
        if (!ExtendTop(nb))
            return nullptr;
        topSize = SizeOf(m_top);
        if (topSize < nb + kMinChunk)
            return nullptr;
    }
    Chunk* chunk = m_top;
    m_top = At(chunk, nb);
    m_top->size = (topSize - nb) | kPrevInUse;
    chunk->size = nb | kPrevInUse;
    return DataOf(chunk);
}

// Grows top so that it can give nb bytes and keep a minimum chunk. The chunk walks rely on the heap
// being one contiguous range, so memory that does not follow the old top is handed back.
bool Heap::ExtendTop(size_t nb)
{
    if (nb > GetLimit())
        return false;
    size_t request = nb + kMinChunk;
    if (m_base)
        request = RoundUp(request, m_pageSize);
    char* brk = MoreCore(static_cast<ptrdiff_t>(request));
    if (!brk)
        return false;

    if (m_top) {
        if (brk != reinterpret_cast<char*>(NextChunk(m_top))) {
            MoreCore(-static_cast<ptrdiff_t>(request));
            return false;
        }
        m_taken += request;
        m_top->size = (SizeOf(m_top) + request) | kPrevInUse;
    } else {
        // The first extension: place top so that its data is aligned, and end the break on a page.
        m_base = brk;
        size_t misalign = (Address(brk) + kHeaderSize) & (m_alignment - 1);
        size_t front = misalign ? m_alignment - misalign : 0;
        uintptr_t end = Address(brk) + request + front;
        size_t correction = front + (RoundUp(end, m_pageSize) - end);
        if (correction > 0 && !MoreCore(static_cast<ptrdiff_t>(correction)))
            correction = 0;
        m_taken += request + correction;
        m_top = reinterpret_cast<Chunk*>(brk + front);
        m_top->size = (request + correction - front) | kPrevInUse;
    }
    if (m_taken > m_peak)
        m_peak = m_taken;
    return true;
}

void Heap::Free(void* block)
{
    if (!block)
        return;
    if (!FreeCached(block))
        Release(ChunkOf(block));
}

void Heap::FreeAfterCache(void* block)
{
    if (block)
        Release(ChunkOf(block));
}

// Gives an in-use chunk back to the bins or to top, merged with its free neighbours.
void Heap::Release(Chunk* chunk)
{
    size_t head = chunk->size;
    size_t size = head & ~kFlagBits;
    Chunk* next = At(chunk, size);
    size_t nextHead = next->size;
    size_t nextSize = nextHead & ~kFlagBits;

    if (next == m_top) {
        size += nextSize;
        if (!(head & kPrevInUse)) {
            size_t prevSize = chunk->prevSize;
            chunk = At(chunk, -prevSize);
            size += prevSize;
            Unlink(LinksOf(chunk));
        }
        chunk->size = size | kPrevInUse;
        m_top = chunk;
        if (size >= kTrimThreshold) {
            // Cached chunks below top would keep it from reaching down to them.
            FlushCache();
            Trim(0);
        }
        return;
    }

    next->size = nextHead & ~kPrevInUse;
    Links* remainderBin = LastRemainderBin();
    bool isRemainder = false;
    if (!(head & kPrevInUse)) {
        size_t prevSize = chunk->prevSize;
        chunk = At(chunk, -prevSize);
        size += prevSize;
        if (LinksOf(chunk)->fd == remainderBin)
            isRemainder = true;  // it stays the last remainder, only larger
        else
            Unlink(LinksOf(chunk));
    }
    if ((nextHead & kReleased) && !InUse(next)) {
        size += nextSize;
        Links* nextLinks = LinksOf(next);
        if (!isRemainder && nextLinks->fd == remainderBin) {
            isRemainder = true;
            SetLastRemainder(chunk);
        } else {
            Unlink(nextLinks);
        }
    }
    chunk->size = size | kPrevInUse | kReleased;
    SetFoot(chunk, size);
    if (!isRemainder)
        LinkIntoBin(chunk, size);
}

int Heap::Trim(size_t pad)
{
    if (!m_trimEnabled || !m_top)
        return 0;
    size_t topSize = SizeOf(m_top);
    if (topSize <= pad + kMinChunk + m_pageSize)
        return 0;
    size_t extra = ((topSize - pad - kMinChunk + m_pageSize - 1) / m_pageSize - 1) * m_pageSize;
    if (extra < m_pageSize)
        return 0;
    char* topEnd = reinterpret_cast<char*>(m_top) + topSize;
    if (MoreCore(0) != topEnd)
        return 0;
    if (!MoreCore(-static_cast<ptrdiff_t>(extra))) {
        // Find out where the break is now and make top end there.
        char* current = MoreCore(0);
        if (current > reinterpret_cast<char*>(m_top) + kMinChunk) {
            m_top->size = static_cast<size_t>(current - reinterpret_cast<char*>(m_top)) | kPrevInUse;
            m_taken = static_cast<size_t>(current - m_base);
        }
        return 0;
    }
    m_top->size = (topSize - extra) | kPrevInUse;
    m_taken -= extra;
    return 1;
}

// Finishes a chunk that holds at least nb bytes: a tail of a minimum chunk or more is freed.
char* Heap::ShrinkInPlace(Chunk* chunk, size_t size, size_t nb)
{
    if (size - nb >= kMinChunk) {
        Chunk* rest = At(chunk, nb);
        chunk->size = nb | (chunk->size & kPrevInUse);
        rest->size = (size - nb) | kPrevInUse;
        SetInUseAt(rest, size - nb);
        Free(DataOf(rest));
    } else {
        chunk->size = size | (chunk->size & kPrevInUse);
        SetInUseAt(chunk, size);
    }
    return DataOf(chunk);
}

void* Heap::Realloc(void* block, size_t size)
{
    if (!block)
        return Malloc(size);
    if (size > kMaxRequest)
        return nullptr;
    size_t nb = RequestSize(size);
    Chunk* chunk = ChunkOf(block);
    size_t oldSize = SizeOf(chunk);
    if (oldSize >= nb)
        return ShrinkInPlace(chunk, oldSize, nb);

    // Forwards into a free next chunk or into top.
    Chunk* next = NextChunk(chunk);
    size_t nextSize = 0;
    bool nextFree = next == m_top || !InUse(next);
    if (nextFree) {
        nextSize = SizeOf(next);
        if (next == m_top) {
            if (oldSize + nextSize >= nb + kMinChunk) {
                m_top = At(chunk, nb);
                m_top->size = (oldSize + nextSize - nb) | kPrevInUse;
                chunk->size = nb | (chunk->size & kPrevInUse);
                return block;
            }
        } else if (oldSize + nextSize >= nb) {
            Unlink(LinksOf(next));
            return ShrinkInPlace(chunk, oldSize + nextSize, nb);
        }
    }

    // Backwards into a free previous chunk, with the next one too when that is needed.
    if (!(chunk->size & kPrevInUse)) {
        Chunk* prev = At(chunk, -chunk->prevSize);
        size_t prevSize = SizeOf(prev);
        char* data = DataOf(prev);
        if (nextFree && next == m_top) {
            if (prevSize + oldSize + nextSize >= nb + kMinChunk) {
                Unlink(LinksOf(prev));
                memmove(data, block, oldSize - kWord);
                m_top = At(prev, nb);
                m_top->size = (prevSize + oldSize + nextSize - nb) | kPrevInUse;
                prev->size = nb | (prev->size & kPrevInUse);
                return data;
            }
        } else if (nextFree && prevSize + oldSize + nextSize >= nb) {
            Unlink(LinksOf(next));
            Unlink(LinksOf(prev));
            memmove(data, block, oldSize - kWord);
            return ShrinkInPlace(prev, prevSize + oldSize + nextSize, nb);
        }
        if (prevSize + oldSize >= nb) {
            Unlink(LinksOf(prev));
            memmove(data, block, oldSize - kWord);
            return ShrinkInPlace(prev, prevSize + oldSize, nb);
        }
    }

    char* moved = static_cast<char*>(Malloc(size));
    if (!moved)
        return nullptr;
    Chunk* movedChunk = ChunkOf(moved);
    if (movedChunk == NextChunk(chunk)) {
        // Top grew and the new block is right behind the old one: take it over.
        return ShrinkInPlace(chunk, oldSize + SizeOf(movedChunk), nb);
    }
    memcpy(moved, block, oldSize - kWord);
    Free(block);
    return moved;
}

void* Heap::Memalign(size_t alignment, size_t size)
{
    if (alignment <= m_alignment)
        return Malloc(size);
    if (size > kMaxRequest || alignment > kMaxRequest / 4)
        return nullptr;
    size_t a = kMinChunk;
    while (a < alignment)
        a <<= 1;
    size_t nb = RequestSize(size);
    if (nb + a + kMinChunk > kMaxRequest)
        return nullptr;
    char* data = static_cast<char*>(Malloc(nb + a + kMinChunk));
    if (!data)
        return nullptr;
    Chunk* chunk = ChunkOf(data);
    if (Address(data) % a != 0) {
        // Move to the first aligned address that leaves a leading piece of a minimum chunk or more.
        char* aligned = reinterpret_cast<char*>(RoundUp(Address(data), a));
        Chunk* start = ChunkOf(aligned);
        if (Address(start) - Address(chunk) < kMinChunk)
            start = At(start, a);
        size_t lead = Address(start) - Address(chunk);
        size_t rest = SizeOf(chunk) - lead;
        start->size = rest | kPrevInUse;
        SetInUseAt(start, rest);
        chunk->size = lead | (chunk->size & kPrevInUse);
        Free(DataOf(chunk));
        chunk = start;
    }
    return ShrinkInPlace(chunk, SizeOf(chunk), nb);
}

void* Heap::Valloc(size_t size)
{
    return Memalign(m_pageSize, size);
}

void* Heap::Pvalloc(size_t size)
{
    if (size > kMaxRequest)
        return nullptr;
    return Memalign(m_pageSize, RoundUp(size, m_pageSize));
}

void* Heap::Calloc(size_t count, size_t size)
{
    if (size != 0 && count > kMaxRequest / size)
        return nullptr;
    // Bytes that come fresh from extending top are zero already.
    Chunk* oldTop = m_top;
    size_t oldTopSize = m_top ? SizeOf(m_top) : 0;
    char* data = static_cast<char*>(Malloc(count * size));
    if (!data)
        return nullptr;
    Chunk* chunk = ChunkOf(data);
    size_t chunkSize = SizeOf(chunk);
    if (chunk == oldTop && chunkSize > oldTopSize)
        chunkSize = oldTopSize;
    if (chunkSize > kWord)
        memset(data, 0, chunkSize - kWord);
    return data;
}

bool Heap::InHeap(const void* address) const
{
    return m_top && Address(address) >= Address(m_base) + kHeaderSize && Address(address) < Address(m_top);
}

size_t Heap::UsableSize(const void* block) const
{
    if (!block || !InHeap(block))
        return 0;
    const Chunk* chunk = ChunkOf(block);
    size_t size = SizeOf(chunk);
    if (chunk->size & kMapped)
        return size - 2 * kWord;
    if (size < kMinChunk || size > Address(m_top) - Address(chunk))
        return 0;
    return InUse(chunk) && !Cached(chunk) ? size - kWord : 0;
}

bool Heap::Owns(const void* address) const
{
    return m_top && Address(address) >= Address(m_base) && Address(address) < Address(m_top);
}

void* Heap::FirstBlock() const
{
    return m_firstBlock ? NextBlock(m_firstBlock) : nullptr;
}

void* Heap::NextBlock(const void* block) const
{
    const Chunk* chunk = NextChunk(ChunkOf(block));
    for (; chunk != m_top; chunk = NextChunk(chunk)) {
        if (InUse(chunk) && !Cached(chunk))
            return DataOf(chunk);
    }
    return nullptr;
}

namespace {

void AddToRange(HeapRange* range, size_t size, uintptr_t data)
{
    ++range->count;
    range->total += size;
    if (size < range->smallest)
        range->smallest = size;
    if (size > range->largest)
        range->largest = size;
    if (data < range->lowest)
        range->lowest = data;
    if (data > range->highest)
        range->highest = data;
}

// The ranges stay sorted by size and never overlap. A full table widens the neighbouring range that
// the size is nearer to.
void AddToTable(HeapRange* ranges, uint32_t* count, size_t size, uintptr_t data)
{
    uint32_t low = 0;
    uint32_t high = *count;
    while (low < high) {
        uint32_t mid = (low + high) / 2;
        if (ranges[mid].largest < size) {
            low = mid + 1;
        } else if (ranges[mid].smallest > size) {
            high = mid;
        } else {
            AddToRange(&ranges[mid], size, data);
            return;
        }
    }
    if (*count < HeapStats::kRanges) {
        memmove(&ranges[low + 1], &ranges[low], (*count - low) * sizeof(HeapRange));
        ranges[low] = HeapRange{1, size, size, size, data, data};
        ++*count;
        return;
    }
    uint32_t target = low;
    if (low == *count || (low > 0 && ranges[low].largest - size > size - ranges[low - 1].smallest))
        target = low - 1;
    AddToRange(&ranges[target], size, data);
}

} // namespace

void Heap::CollectStats(HeapStats* stats) const
{
    stats->usedRanges = 0;
    stats->freeRanges = 0;
    stats->topSize = 0;
    if (!m_firstBlock)
        return;
    for (const Chunk* chunk = NextChunk(ChunkOf(m_firstBlock));; chunk = NextChunk(chunk)) {
        size_t size = SizeOf(chunk);
        uintptr_t data = Address(chunk) + kHeaderSize;
        if (chunk == m_top) {
            AddToTable(stats->free, &stats->freeRanges, size, data);
            stats->topSize = size;
            return;
        }
        if (InUse(chunk) && !Cached(chunk))
            AddToTable(stats->used, &stats->usedRanges, size, data);
        else
            AddToTable(stats->free, &stats->freeRanges, size, data);
    }
}

bool Heap::Validate() const
{
    if (!m_top)
        return m_firstBlock == nullptr && m_taken == 0;
    if (!m_firstBlock || m_taken > m_peak || m_taken > GetLimit())
        return false;
    if (!(m_top->size & kPrevInUse) || (Address(m_top) + kHeaderSize) % m_alignment != 0)
        return false;
    if (Address(m_top) + SizeOf(m_top) != Address(m_base) + m_taken)
        return false;
    size_t freeChunks = 0;
    size_t cachedChunks = 0;
    return ValidateChunks(&freeChunks, &cachedChunks) && ValidateBins(freeChunks) && ValidateCache(cachedChunks);
}

// Walks the chunks from the sentinel to top: sizes in range and aligned, flags and footers agreeing,
// no two free chunks side by side and none next to top; cached chunks are counted.
bool Heap::ValidateChunks(size_t* freeChunks, size_t* cachedChunks) const
{
    const Chunk* chunk = ChunkOf(m_firstBlock);
    if (Address(chunk) < Address(m_base) || Address(chunk) >= Address(m_top))
        return false;
    bool previousFree = false;
    size_t count = 0;
    size_t cached = 0;
    while (chunk != m_top) {
        size_t size = SizeOf(chunk);
        if (size < kMinChunk || size % m_alignment != 0 || size > Address(m_top) - Address(chunk))
            return false;
        if (((chunk->size & kPrevInUse) == 0) != previousFree || (chunk->size & kMapped))
            return false;
        const Chunk* next = At(chunk, size);
        bool free = (next->size & kPrevInUse) == 0;
        if (free) {
            if (previousFree || next->prevSize != size || chunk == ChunkOf(m_firstBlock) ||
                !(chunk->size & kReleased))
                return false;
            ++count;
        } else if (Cached(chunk)) {
            ++cached;
        }
        previousFree = free;
        chunk = next;
    }
    if (previousFree)
        return false;
    *freeChunks = count;
    *cachedChunks = cached;
    return true;
}

// Walks the front cache: chunks in the heap, flagged, of their list's size, no list longer than the
// depth, and every flagged chunk of the walk in exactly one list.
bool Heap::ValidateCache(size_t cachedChunks) const
{
    size_t seen = 0;
    for (size_t list = 0; list < kCacheLists; ++list) {
        size_t length = 0;
        for (const Links* links = m_cache[list]; links; links = links->fd) {
            if (!InHeap(links) || Address(links) % m_alignment != 0 || ++length > m_cacheCount[list])
                return false;
            const Chunk* chunk = ChunkOf(links);
            if (!Cached(chunk) || SizeOf(chunk) != list * kWord || ++seen > cachedChunks)
                return false;
        }
        if (length != m_cacheCount[list] || length > m_cacheDepth)
            return false;
    }
    return seen == cachedChunks && seen == m_cachedChunks;
}

// Walks every bin: links that point into the heap and agree both ways, free chunks of the bin's
// sizes (largest first in sorted bins), the bin's mark set for every non-empty bin, at most one
// last remainder, and every free chunk in exactly one list.
bool Heap::ValidateBins(size_t freeChunks) const
{
    size_t seen = 0;
    for (int i = 1; i < kBins; ++i) {
        const Links* bin = Bin(i);
        const Links* previous = bin;
        size_t previousSize = SIZE_MAX;
        for (const Links* links = bin->fd; links != bin; links = links->fd) {
            if (!InHeap(links) || Address(links) % m_alignment != 0 || links->bk != previous)
                return false;
            if (++seen > freeChunks)
                return false;
            const Chunk* chunk = ChunkOf(links);
            size_t size = SizeOf(chunk);
            if (size < kMinChunk || size > Address(m_top) - Address(chunk) || InUse(chunk))
                return false;
            if (i == 1) {
                if (links->fd != bin)
                    return false;
            } else {
                if (BinIndex(size) != i || !(m_binMap[i / 64] & (uint64_t(1) << (i % 64))))
                    return false;
                if (size >= kSmallLimit && size > previousSize)
                    return false;
            }
            previousSize = size;
            previous = links;
        }
        if (bin->bk != previous)
            return false;
    }
    return seen == freeChunks;
}

// --- MemBlockHeap ---

MemBlockHeap::MemBlockHeap(void* block, size_t size, size_t alignment)
    : Heap(alignment, kPageSize), m_blockStart(static_cast<char*>(block)), m_break(m_blockStart),
      m_blockSize(size)
{
    Start();
}

char* MemBlockHeap::MoreCore(ptrdiff_t n)
{
    if (n == 0)
        return m_break;
    if (n > 0) {
        size_t grow = static_cast<size_t>(n);
        if (grow > m_blockSize - static_cast<size_t>(m_break - m_blockStart))
            return nullptr;
        char* old = m_break;
        memset(old, 0, grow);
        m_break += grow;
        return old;
    }
    size_t shrink = static_cast<size_t>(-n);
    if (shrink > static_cast<size_t>(m_break - m_blockStart))
        return nullptr;
    m_break -= shrink;
    return m_break;
}

} // namespace vyk
