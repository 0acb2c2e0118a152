#include "vykSys/text/SymbolManager.h"

#include "vykSys/debug/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

constinit SymbolManager* g_manager = nullptr;

constexpr AllocTag kSymbolTag = MakeAllocTag(AllocKind::Symbol);

} // namespace

SymbolManager::SymbolManager() : m_entries(AllocKind::Symbol)
{
    for (uint16_t& head : m_buckets)
        head = kEnd;
    m_entries.Reserve(kInitialEntries);
    uint16_t empty = Intern("");
    AddRef(empty);
}

void SymbolManager::Create()
{
    if (g_manager) {
        DebugTrace("SymbolManager has already been created\n");
        return;
    }
    g_manager = new (AllocKind::Symbol) SymbolManager;
    StaticSymbol::ResolveAll();
}

bool SymbolManager::Shutdown()
{
    SymbolManager* manager = g_manager;
    if (!manager)
        return true;
    StaticSymbol::ClearAll();
    // Names still held keep the whole table, so that their symbols stay readable.
    if (manager->LiveCount() != 0)
        return false;
    g_manager = nullptr;
    manager->Release(0);
    delete manager;
    return true;
}

SymbolManager* SymbolManager::Get()
{
    return g_manager;
}

uint16_t SymbolManager::Hash(const char* text)
{
    return HashName(text).bucket;
}

namespace {

constexpr uint32_t kCheckFactor = 0x9E3779B1u;

// Keeps h congruent modulo 8191 = 2^13 - 1 while shrinking it: 2^13 is 1 modulo 8191.
uint32_t Fold(uint32_t h)
{
    return (h & SymbolManager::kBucketCount) + (h >> 13);
}

// The bucket hash taken byte by byte exactly as defined, for names with bytes of 0x80 or more: such a
// byte is a negative value, and h * 64 + c then may wrap in 32 bits.
uint16_t ExactBucket(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c; ++c)
        h = (h * 64 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)))) %
            SymbolManager::kBucketCount;
    return static_cast<uint16_t>(h);
}

} // namespace

// Without bytes of 0x80 or more the hash is a plain number in base 64 modulo 8191, so four bytes are
// taken at once and reduced lazily by folding, h staying below 2^14. The check word mixes every byte, so that a chain walk
// compares texts only when the words agree.
SymbolManager::NameHash SymbolManager::HashName(const char* text)
{
    const size_t length = strlen(text);
    uint32_t h = 0;
    uint32_t check = 0;
    uint32_t seen = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t word;
        memcpy(&word, text + i, 4);
        seen |= word;
        uint32_t digits = ((word & 0xFF) << 18) + (((word >> 8) & 0xFF) << 12) + (((word >> 16) & 0xFF) << 6) +
                          (word >> 24);
        // 64^4 = 2^24 is 2^11 modulo 8191; the digits are folded apart from the chain through h.
        h = Fold(h * 2048 + Fold(digits));
        check = (check ^ word) * kCheckFactor;
    }
    for (; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        seen |= byte;
        h = Fold(h * 64 + byte);
        check = (check ^ byte) * kCheckFactor;
    }
    uint16_t bucket = (seen & 0x80808080u) ? ExactBucket(text) : static_cast<uint16_t>(h % kBucketCount);
    return {bucket, check ^ static_cast<uint32_t>(length), static_cast<uint32_t>(length)};
}

uint16_t SymbolManager::Intern(const char* text)
{
    if (!text)
        text = "";
    NameHash hash = HashName(text);
    for (uint16_t i = m_buckets[hash.bucket]; i != kEnd;) {
        const Entry& entry = m_entries[i];
        if (entry.check == hash.check && strcmp(entry.name, text) == 0)
            return i;
        i = entry.next;
    }
    return AddEntry(text, hash);
}

uint16_t SymbolManager::InternString(const String& text)
{
    return Intern(text.CText());
}

uint16_t SymbolManager::AddEntry(const char* text, const NameHash& hash)
{
    uint16_t slot;
    if (m_freeHead != kEnd) {
        slot = m_freeHead;
        m_freeHead = m_entries[slot].next;
    } else {
        int32_t used = m_entries.Count();
        // Slot 0xFFFF would read as the end of a chain: the table is full below it.
        if (used >= kMaxEntries) {
            DebugPrint("SymbolManager::Intern: the table is full (%d names); cannot add '%s'\n",
                       static_cast<int>(kMaxEntries), text);
            return 0;
        }
        if (used == m_entries.Capacity())
            m_entries.Reserve(used + kEntryGrowth < kMaxEntries ? used + kEntryGrowth : kMaxEntries);
        slot = static_cast<uint16_t>(used);
        m_entries.Add(Entry{});
    }
    size_t size = size_t(hash.length) + 1;
    auto* name = static_cast<char*>(Allocator::ForSize(size)->Alloc(size, kSymbolTag));
    memcpy(name, text, size);
    m_entries[slot] = Entry{name, 0, m_buckets[hash.bucket], hash.check};
    m_buckets[hash.bucket] = slot;
    return slot;
}

void SymbolManager::AddRef(uint16_t index)
{
    uint16_t& count = m_entries[index].count;
    if (count == kPinnedCount)
        return;
    if (++count == kPinnedCount) {
        DebugPrint("SymbolManager::AddRef: '%s' has 65535 references; the name is kept for good\n",
                   NameText(index));
    }
}

void SymbolManager::Release(uint16_t index)
{
    uint16_t& count = m_entries[index].count;
    if (count == kPinnedCount)
        return;
    if (count <= 1)
        Remove(index);
    else
        --count;
}

void SymbolManager::Remove(uint16_t index)
{
    if (!IsLive(index))
        return;
    Entry& entry = m_entries[index];
    uint16_t& head = m_buckets[Hash(entry.name)];
    if (head == index) {
        head = entry.next;
    } else {
        for (uint16_t i = head; i != kEnd; i = m_entries[i].next) {
            if (m_entries[i].next == index) {
                m_entries[i].next = entry.next;
                break;
            }
        }
    }
    Allocator::ForSize(strlen(entry.name) + 1)->Free(entry.name);
    entry.name = nullptr;
    entry.count = 0;
    entry.next = m_freeHead;
    m_freeHead = index;
}

void SymbolManager::NameOf(uint16_t index, String& out) const
{
    out.AssignCText(NameText(index));
}

const char* SymbolManager::NameText(uint16_t index) const
{
    return IsLive(index) ? m_entries[index].name : "";
}

uint16_t SymbolManager::CountOf(uint16_t index) const
{
    return IsLive(index) ? m_entries[index].count : 0;
}

int SymbolManager::LiveCount() const
{
    int live = 0;
    for (uint16_t head : m_buckets) {
        for (uint16_t i = head; i != kEnd; i = m_entries[i].next)
            live += i != 0;
    }
    return live;
}

void SymbolManager::CollectAll(Array<Symbol>& out) const
{
    for (uint16_t head : m_buckets) {
        for (uint16_t i = head; i != kEnd; i = m_entries[i].next)
            out.Add(Symbol(i));
    }
}

} // namespace vyk
