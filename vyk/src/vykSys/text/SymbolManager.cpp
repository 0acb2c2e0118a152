#include "vykSys/text/SymbolManager.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace vyk {

namespace {

constexpr AllocTag kSymbolTag = MakeAllocTag(AllocKind::Symbol);

} // namespace


SymbolManager::SymbolManager() : m_entries(AllocKind::Symbol)
{
    for (uint16_t& head : m_buckets)
        head = kEnd;
    m_entries.Reserve(kInitialEntries);
    GrowIndex();
    uint16_t empty = Intern("");
    AddRef(empty);
}

void SymbolManager::Create()
{
    if (Instance()) {
        DebugTrace("SymbolManager has already been created\n");
        // A shutdown that names still held kept the table, but it cleared the static symbols.
        StaticSymbol::ResolveAll();
        return;
    }
    Service::Create();
    StaticSymbol::ResolveAll();
}

bool SymbolManager::Shutdown()
{
    SymbolManager* manager = Instance();
    if (!manager)
        return true;
    StaticSymbol::ClearAll();
    // Names still held keep the whole table, so that their symbols stay readable.
    if (manager->LiveCount() != 0)
        return false;
    manager->Release(0);
    Destroy();
    return true;
}

SymbolManager::~SymbolManager()
{
    Free(m_places);
}

namespace {

// The first size of the lookup index, 16 KB; it doubles as names come, and a small index stays in
// the cache.
constexpr int kFirstPlaceBits = 12;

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

constexpr uint64_t kMixFactor = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMixOther = 0xD6E8FEB86659FD93ull;

// The full 128-bit product of the two words, its halves folded together: every bit of either word
// reaches the top bits of the result, in one multiply.
uint64_t Mix(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The bytes at the address as one unsigned word of their machine's order, at any alignment.
template <class Word>
Word LoadWord(const char* at)
{
    Word word;
    memcpy(&word, at, sizeof(Word));
    return word;
}

// Two texts of one length from one to two words long, compared as their first and last words (which
// overlap when shorter than two words).
template <class Word>
bool SameEndWords(const char* a, const char* b, size_t length)
{
    const Word first = LoadWord<Word>(a) ^ LoadWord<Word>(b);
    const Word last = LoadWord<Word>(a + length - sizeof(Word)) ^ LoadWord<Word>(b + length - sizeof(Word));
    return (first | last) == 0;
}

// Two texts of one length, both readable for that many bytes. Names are mostly short: up to 16 bytes
// they are compared as their first and last words, inline.
bool SameBytes(const char* a, const char* b, size_t length)
{
    if (length >= 8)
        return length > 16 ? memcmp(a, b, length) == 0 : SameEndWords<uint64_t>(a, b, length);
    if (length >= 4)
        return SameEndWords<uint32_t>(a, b, length);
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

// Without bytes of 0x80 or more the hash is a plain number in base 64 modulo 8191, so four bytes are
// taken at once and reduced lazily by folding, h staying below 2^14.
uint16_t SymbolManager::Hash(const char* text)
{
    const size_t length = strlen(text);
    uint32_t h = 0;
    uint32_t seen = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const uint32_t word = LoadWord<uint32_t>(text + i);
        seen |= word;
        uint32_t digits = ((word & 0xFF) << 18) + (((word >> 8) & 0xFF) << 12) + (((word >> 16) & 0xFF) << 6) +
                          (word >> 24);
        // 64^4 = 2^24 is 2^11 modulo 8191; the digits are folded apart from the chain through h.
        h = Fold(h * 2048 + Fold(digits));
    }
    for (; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        seen |= byte;
        h = Fold(h * 64 + byte);
    }
    return (seen & 0x80808080u) ? ExactBucket(text) : static_cast<uint16_t>(h % kBucketCount);
}

// A text is taken as two words, its first and its last bytes (which overlap when it is shorter than two
// words), so that the names of up to sixteen bytes, most of them, hash in one multiply with no loop and a
// branch that their lengths rarely change. Longer texts fold sixteen bytes a step into the first word.
uint32_t SymbolManager::LookupHash(const char* text, size_t length)
{
    uint64_t first, last;
    uint64_t seed = length * kMixFactor;
    if (length >= 8) {
        size_t i = 0;
        for (; i + 16 < length; i += 16)
            seed = Mix(LoadWord<uint64_t>(text + i) ^ kMixOther, LoadWord<uint64_t>(text + i + 8) ^ seed);
        first = LoadWord<uint64_t>(text + (length > 16 ? length - 16 : 0));
        last = LoadWord<uint64_t>(text + length - 8);
    } else if (length >= 4) {
        first = LoadWord<uint32_t>(text);
        last = LoadWord<uint32_t>(text + length - 4);
    } else {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        first = length ? uint32_t(bytes[0]) << 16 | uint32_t(bytes[length / 2]) << 8 | bytes[length - 1] : 0;
        last = 0;
    }
    const uint64_t h = Mix(first ^ kMixOther, last ^ seed);
    return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
}

uint16_t SymbolManager::Intern(const char* text)
{
    if (!text)
        text = "";
    return Intern(text, strlen(text));
}

uint16_t SymbolManager::Intern(const char* text, size_t length)
{
    if (length > UINT32_MAX) {
        DebugPrint("SymbolManager::Intern: a name of %zu bytes is too long to be a name\n", length);
        return 0;
    }
    const uint32_t lookup = LookupHash(text, length);
    for (uint32_t at = Home(lookup);; at = (at + 1) & m_placeMask) {
        const Place place = m_places[at];
        if (place.index == kEnd)
            break;
        if (place.tag != static_cast<uint16_t>(lookup))
            continue;
        const Entry& entry = m_entries[place.index];
        if (entry.lookup == lookup && entry.length == length && SameBytes(entry.name, text, length))
            return place.index;
    }
    return AddEntry(text, length, lookup);
}

uint16_t SymbolManager::InternString(const String& text)
{
    return Intern(text.CText());
}

uint16_t SymbolManager::AddEntry(const char* text, size_t length, uint32_t lookup)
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
    size_t size = length + 1;
    auto* name = static_cast<char*>(Allocator::ForSize(size)->Alloc(size, kSymbolTag));
    memcpy(name, text, length);
    name[length] = '\0';
    const uint16_t bucket = Hash(name);
    m_entries[slot] = Entry{name, lookup, static_cast<uint32_t>(length), 0, m_buckets[bucket]};
    m_buckets[bucket] = slot;
    PlaceName(slot);
    return slot;
}

void SymbolManager::AddRefNearPin(uint16_t index)
{
    uint16_t& count = m_entries[index].count;
    if (count == kPinnedCount)
        return;
    if (++count == kPinnedCount) {
        DebugPrint("SymbolManager::AddRef: '%s' has 65535 references; the name is kept for good\n",
                   NameText(index));
    }
}

void SymbolManager::ReleaseLast(uint16_t index)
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
    UnplaceName(index);
    Allocator::ForSize(size_t(entry.length) + 1)->Free(entry.name);
    entry.name = nullptr;
    entry.count = 0;
    entry.next = m_freeHead;
    m_freeHead = index;
}

void SymbolManager::GrowIndex()
{
    const int bits = m_places ? 33 - m_placeShift : kFirstPlaceBits;
    Place* old = m_places;
    const uint32_t oldSize = old ? m_placeMask + 1 : 0;
    const uint32_t size = 1u << bits;
    m_places = static_cast<Place*>(Alloc(size * sizeof(Place), AllocKind::Symbol));
    for (uint32_t i = 0; i < size; ++i)
        m_places[i] = Place{kEnd, 0};
    m_placeMask = size - 1;
    m_placeShift = 32 - bits;
    m_placed = 0;
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i].index != kEnd)
            PlaceName(old[i].index);
    }
    Free(old);
}

void SymbolManager::PlaceName(uint16_t index)
{
    if (2 * (m_placed + 1) > static_cast<int32_t>(m_placeMask + 1))
        GrowIndex();
    const uint32_t lookup = m_entries[index].lookup;
    uint32_t at = Home(lookup);
    while (m_places[at].index != kEnd)
        at = (at + 1) & m_placeMask;
    m_places[at] = Place{index, static_cast<uint16_t>(lookup)};
    ++m_placed;
}

// Linear probing without tombstones: the places after the emptied one move back into it when the
// emptied place lies on their way from their home, so every name stays reachable from its home
// without a gap.
void SymbolManager::UnplaceName(uint16_t index)
{
    uint32_t hole = Home(m_entries[index].lookup);
    while (m_places[hole].index != index) {
        if (m_places[hole].index == kEnd)
            return;
        hole = (hole + 1) & m_placeMask;
    }
    for (uint32_t at = (hole + 1) & m_placeMask; m_places[at].index != kEnd; at = (at + 1) & m_placeMask) {
        // Distances are taken modulo the size, so the test holds across the wrap at the end.
        const uint32_t home = Home(m_entries[m_places[at].index].lookup);
        if (((at - home) & m_placeMask) >= ((at - hole) & m_placeMask)) {
            m_places[hole] = m_places[at];
            hole = at;
        }
    }
    m_places[hole].index = kEnd;
    --m_placed;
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
