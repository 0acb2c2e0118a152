#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

class String;
class Symbol;

// The one table of interned names behind every Symbol. Names are chained in 8191 hash buckets through
// 16-bit links; 0xFFFF ends a chain and the free list, so the table holds at most 65535 names (slots 0 to
// 0xFFFE). Slot 0 is the empty name, held by the manager itself. Freed slots are reused last freed,
// first reused. Main thread only.
//
// The chains give the listing order and the bucket of Hash, but names that differ only in a few
// characters crowd into few of them (4096 numbered names share under a thousand), so lookups go through
// a second index beside them: an open-addressed table of slot numbers keyed by a hash that mixes every
// byte, kept at most half full. A name's bytes are compared only once its hash and its length match.
class SymbolManager : public Service<SymbolManager, AllocKind::Symbol, "SymbolManager"> {
public:
    static constexpr int kBucketCount = 8191;
    static constexpr uint16_t kEnd = 0xFFFF;
    static constexpr int32_t kMaxEntries = 0xFFFF;
    static constexpr int32_t kInitialEntries = 16384;
    static constexpr int32_t kEntryGrowth = 4096;
    // A count that reaches this is pinned: the name is kept for good.
    static constexpr uint16_t kPinnedCount = 0xFFFF;

    // Makes the manager and resolves every static symbol; a second call while one exists is refused.
    static void Create();
    // Empties the static symbols, then destroys the manager unless names are still alive. True when no
    // manager is left.
    static bool Shutdown();

    // The index of text, added with no reference when missing; 0 when the table is full.
    uint16_t Intern(const char* text);
    // The same for a text of a known length (no zero byte inside it, one after it).
    uint16_t Intern(const char* text, size_t length);
    uint16_t InternString(const String& text);
    void AddRef(uint16_t index)
    {
        uint16_t& count = m_entries[index].count;
        if (count < kPinnedCount - 1)
            ++count;
        else
            AddRefNearPin(index);
    }
    // Drops one reference and removes the name when it was the last (the caller tests for index 0).
    void Release(uint16_t index)
    {
        uint16_t& count = m_entries[index].count;
        if (count > 1 && count != kPinnedCount)
            --count;
        else
            ReleaseLast(index);
    }
    // Unlinks the entry, frees its name and puts its slot on the free list.
    void Remove(uint16_t index);
    void NameOf(uint16_t index, String& out) const;
    // The name's text, "" for a free or unknown slot.
    const char* NameText(uint16_t index) const;
    uint16_t CountOf(uint16_t index) const;
    // Names in the chains, but the empty one.
    int LiveCount() const;
    // Entries the table holds room for before it grows.
    int32_t Capacity() const { return m_entries.Capacity(); }
    // Appends a symbol (with its reference) for every name, bucket by bucket in chain order.
    void CollectAll(Array<Symbol>& out) const;

    // The bucket: h = (h * 64 + c) mod 8191 over the bytes taken as signed values, computed in 32
    // unsigned bits.
    static uint16_t Hash(const char* text);
    // The lookup index's hash of every byte of the text, in 32 bits whose top bits choose the home place
    // and whose low half is compared before the text.
    static uint32_t LookupHash(const char* text, size_t length);

private:
    // A lookup compares the hash, then the length, then the bytes: a name's bytes are read only when
    // they are as many as the text's.
    struct Entry {
        char* name;
        // The name's lookup hash (below), kept to find its place in the lookup index.
        uint32_t lookup;
        // The name's length in bytes, without its zero byte.
        uint32_t length;
        uint16_t count;
        uint16_t next;
    };
    // A place of the lookup index: the name's slot (kEnd when empty) and the low half of its lookup
    // hash, compared before the text.
    struct Place {
        uint16_t index;
        uint16_t tag;
    };

    friend Service;
    SymbolManager();
    ~SymbolManager();
    uint16_t AddEntry(const char* text, size_t length, uint32_t lookup);
    bool IsLive(uint16_t index) const { return index < m_entries.Count() && m_entries[index].name; }
    uint32_t Home(uint32_t lookup) const { return lookup >> m_placeShift; }
    // Makes the index twice as large (or its first size) and places every name again.
    void GrowIndex();
    void PlaceName(uint16_t index);
    void UnplaceName(uint16_t index);
    void AddRefNearPin(uint16_t index);
    void ReleaseLast(uint16_t index);

    uint16_t m_buckets[kBucketCount];
    Array<Entry> m_entries;
    uint16_t m_freeHead = kEnd;
    // The lookup index: a power of two of places, at most half of them taken.
    Place* m_places = nullptr;
    uint32_t m_placeMask = 0;
    int m_placeShift = 32;
    int32_t m_placed = 0;
};

} // namespace vyk
