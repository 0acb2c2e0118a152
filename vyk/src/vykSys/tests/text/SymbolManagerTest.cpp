#include "vykSys/text/String.h"

#include "tests/support/SymbolScope.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using vyk::Symbol;
using vyk::SymbolManager;

class SymbolManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        manager = SymbolManager::Instance();
        ASSERT_NE(manager, nullptr);
        // The static symbols of the program take the first slots.
        statics = manager->LiveCount();
    }

    std::vector<Symbol> Collect() const
    {
        vyk::Array<Symbol> all;
        manager->CollectAll(all);
        return std::vector<Symbol>(all.begin(), all.end());
    }

    SymbolScope symbols;
    SymbolManager* manager = nullptr;
    int statics = 0;
};

TEST(SymbolHashTest, HashesBytesAsSignedValuesModulo8191)
{
    struct Case {
        const char* text;
        uint16_t bucket;
    };
    const Case cases[] = {{"", 0}, {"abc", 2324}, {"\xE9", 41}, {"a", 97}, {"a\xE9", 6185}, {"abcdefghijklmnop", 4014}};
    for (const Case& c : cases)
        EXPECT_EQ(SymbolManager::Hash(c.text), c.bucket) << c.text;
    EXPECT_NE(SymbolManager::Hash("Name"), SymbolManager::Hash("name"));
}

TEST(SymbolHashTest, MatchesTheByteByByteDefinitionOnRandomNames)
{
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string name(random() % 40, ' ');
        const bool high = n % 4 == 0;
        for (char& c : name)
            c = static_cast<char>(1 + random() % (high ? 255 : 127));
        uint32_t h = 0;
        for (char c : name)
            h = (h * 64 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)))) % 8191;
        ASSERT_EQ(SymbolManager::Hash(name.c_str()), h) << name;
    }
}

TEST_F(SymbolManagerTest, EmptyNameIsSlotZeroHeldByTheManager)
{
    EXPECT_EQ(manager->Intern(""), 0);
    EXPECT_EQ(manager->CountOf(0), 1);
    std::vector<Symbol> all = Collect();
    ASSERT_EQ(all.size(), statics + 1u);
    EXPECT_EQ(all[0].Index(), 0);
    EXPECT_EQ(manager->CountOf(0), 1);
}

TEST_F(SymbolManagerTest, FreedSlotsAreReusedLastFreedFirst)
{
    auto first = new Symbol(Symbol::FromText("first"));
    auto second = new Symbol(Symbol::FromText("second"));
    uint16_t firstSlot = first->Index();
    uint16_t secondSlot = second->Index();
    delete first;
    delete second;
    EXPECT_EQ(manager->LiveCount(), statics);
    Symbol a = Symbol::FromText("third");
    Symbol b = Symbol::FromText("fourth");
    EXPECT_EQ(a.Index(), secondSlot);
    EXPECT_EQ(b.Index(), firstSlot);
    EXPECT_STREQ(a.CText(), "third");
}

TEST_F(SymbolManagerTest, NamesOfOneBucketStayReachableWhenEitherIsRemoved)
{
    ASSERT_EQ(SymbolManager::Hash("abc"), SymbolManager::Hash("cbb"));
    Symbol earlier = Symbol::FromText("abc");
    Symbol later = Symbol::FromText("cbb");
    std::vector<uint16_t> order;
    for (const Symbol& s : Collect()) {
        if (SymbolManager::Hash(s.CText()) == SymbolManager::Hash("abc"))
            order.push_back(s.Index());
    }
    EXPECT_EQ(order, (std::vector<uint16_t>{later.Index(), earlier.Index()}));

    uint16_t laterIndex = later.Index();
    earlier = Symbol();
    EXPECT_EQ(manager->Intern("cbb"), laterIndex);
    Symbol again = Symbol::FromText("abc");
    later = Symbol();
    EXPECT_EQ(manager->Intern("abc"), again.Index());
    EXPECT_EQ(manager->LiveCount(), statics + 1);
}

TEST_F(SymbolManagerTest, FullTableRefusesNewNamesWithoutHandingOutTheChainEnd)
{
    char name[16];
    uint16_t last = 0;
    const int first = statics + 1;
    for (int i = first; i < SymbolManager::kMaxEntries; ++i) {
        snprintf(name, sizeof name, "n%d", i);
        last = manager->Intern(name);
    }
    EXPECT_EQ(last, 0xFFFE);
    EXPECT_EQ(manager->LiveCount(), 0xFFFE);
    EXPECT_EQ(manager->Intern("one too many"), 0);
    EXPECT_EQ(Symbol::FromText("one too many").Index(), 0);
    EXPECT_EQ(manager->Intern("n77"), 77);

    manager->Remove(77);
    EXPECT_EQ(manager->Intern("fits now"), 77);
    for (int i = first; i <= 0xFFFE; ++i)
        manager->Remove(static_cast<uint16_t>(i));
    EXPECT_EQ(manager->LiveCount(), statics);
}

// Names that differ only in their digits, many to a bucket, removed in a random order while the rest
// are looked up: each name still found at its own slot, each removed one gone, the listing still the
// bucket order of the hash with the newest name first in its chain.
TEST_F(SymbolManagerTest, NamesStayFoundWhileOthersAreRemovedInAnyOrder)
{
    constexpr int kNames = 20000;
    std::vector<std::string> names;
    std::vector<Symbol> held;
    std::vector<uint16_t> slots;
    char name[32];
    for (int i = 0; i < kNames; ++i) {
        snprintf(name, sizeof name, "creature_%d_attack", i);
        names.emplace_back(name);
        held.push_back(Symbol::FromText(name));
        slots.push_back(held.back().Index());
    }
    std::vector<int> order(kNames);
    for (int i = 0; i < kNames; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (int step = 0; step < kNames; ++step) {
        held[size_t(order[size_t(step)])] = Symbol();
        if (step % 997 != 0 && step != kNames / 2)
            continue;
        for (int i = 0; i < kNames; ++i) {
            if (held[size_t(i)].Index() != 0) {
                ASSERT_EQ(manager->Intern(names[size_t(i)].c_str()), slots[size_t(i)]) << names[size_t(i)];
            }
        }
        if (step == kNames / 2) {
            std::vector<uint16_t> buckets;
            for (const Symbol& s : Collect())
                buckets.push_back(SymbolManager::Hash(s.CText()));
            EXPECT_TRUE(std::is_sorted(buckets.begin(), buckets.end()));
            EXPECT_EQ(manager->LiveCount(), statics + kNames - step - 1);
        }
    }
    EXPECT_EQ(manager->LiveCount(), statics);
    Symbol again = Symbol::FromText(names[0].c_str());
    EXPECT_STREQ(again.CText(), names[0].c_str());
}

// Names of one lookup hash are told apart by their text, read no further than the shorter one's end (the
// sanitizer build checks the reads): a longer name whose hash equals a stored shorter name's is a name of
// its own.
TEST_F(SymbolManagerTest, ALongerNameWithAShorterNamesLookupHashIsItsOwnName)
{
    std::unordered_map<uint32_t, std::string> shortNames;
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        snprintf(text, sizeof text, "s%d", i);
        shortNames.emplace(SymbolManager::LookupHash(text, strlen(text)), text);
    }
    std::string shortName, longName;
    for (int i = 0; longName.empty() && i < 10000000; ++i) {
        snprintf(text, sizeof text, "a_name_much_longer_than_any_of_the_short_ones_%d", i);
        auto found = shortNames.find(SymbolManager::LookupHash(text, strlen(text)));
        if (found != shortNames.end()) {
            shortName = found->second;
            longName = text;
        }
    }
    ASSERT_FALSE(longName.empty()) << "no name of a short name's hash among ten million";

    Symbol shortSymbol = Symbol::FromText(shortName.c_str());
    Symbol longSymbol = Symbol::FromText(longName.c_str());
    EXPECT_NE(longSymbol.Index(), shortSymbol.Index());
    EXPECT_STREQ(longSymbol.CText(), longName.c_str());
    EXPECT_EQ(Symbol::FromText(shortName.c_str()).Index(), shortSymbol.Index());
    EXPECT_EQ(Symbol::FromText(longName.c_str()).Index(), longSymbol.Index());
}

// Two names of the given length and one lookup hash that differ only in three bytes at the front or at the
// back (the rest is filler); empty when none is found.
std::pair<std::string, std::string> SameLengthAndHash(size_t length, bool atFront)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.";
    const size_t first = atFront ? 0 : length - 3;
    std::unordered_map<uint32_t, std::string> seen;
    seen.reserve(1 << 18);
    std::string name(length, '-');
    for (int combo = 0; combo < 64 * 64 * 64; ++combo) {
        name[first] = kChars[combo & 63];
        name[first + 1] = kChars[(combo >> 6) & 63];
        name[first + 2] = kChars[combo >> 12];
        const auto [found, added] = seen.emplace(SymbolManager::LookupHash(name.data(), length), name);
        if (!added)
            return {found->second, name};
    }
    return {};
}

// Names of one length and one lookup hash are told apart by their bytes on every path of the compare: up
// to three bytes one by one, up to seven as two 4-byte words and up to sixteen as two 8-byte words (the
// first and the last, which the lengths here keep apart), longer ones whole; the names differ only in the
// first or only in the last word.
TEST_F(SymbolManagerTest, NamesOfOneLengthAndHashAreToldApartOnEveryComparePath)
{
    const struct {
        size_t length;
        bool atFront;
    } cases[] = {{3, true}, {7, true}, {7, false}, {16, true}, {16, false}, {40, true}, {40, false}};
    for (const auto& c : cases) {
        const auto [one, other] = SameLengthAndHash(c.length, c.atFront);
        ASSERT_FALSE(one.empty()) << "no two names of length " << c.length << " share a hash";
        ASSERT_NE(one, other);
        Symbol first = Symbol::FromText(one.c_str());
        Symbol second = Symbol::FromText(other.c_str());
        EXPECT_NE(first.Index(), second.Index()) << one << " " << other;
        EXPECT_STREQ(first.CText(), one.c_str());
        EXPECT_STREQ(second.CText(), other.c_str());
        EXPECT_EQ(Symbol::FromText(one.c_str()).Index(), first.Index());
        EXPECT_EQ(Symbol::FromText(other.c_str()).Index(), second.Index());
        EXPECT_EQ(manager->Intern(other.c_str(), other.size()), second.Index());
    }
}

TEST_F(SymbolManagerTest, CountPastItsRangePinsTheName)
{
    Symbol name = Symbol::FromText("popular");
    uint16_t index = name.Index();
    {
        std::vector<Symbol> copies(65540, name);
        EXPECT_EQ(manager->CountOf(index), SymbolManager::kPinnedCount);
    }
    name = Symbol();
    EXPECT_STREQ(manager->NameText(index), "popular");
    EXPECT_EQ(Symbol::FromText("popular").Index(), index);
    manager->Remove(index);
}

TEST_F(SymbolManagerTest, ShutdownWithALiveNameKeepsTheManager)
{
    Symbol held = Symbol::FromText("held");
    EXPECT_FALSE(SymbolManager::Shutdown());
    EXPECT_EQ(SymbolManager::Instance(), manager);
    vyk::String text;
    held.ToString(text);
    EXPECT_STREQ(text.CText(), "held");
    held = Symbol();
}

TEST_F(SymbolManagerTest, SecondCreateKeepsTheExistingTable)
{
    Symbol kept = Symbol::FromText("kept");
    SymbolManager::Create();
    EXPECT_EQ(SymbolManager::Instance(), manager);
    EXPECT_STREQ(kept.CText(), "kept");
    EXPECT_EQ(manager->CountOf(kept.Index()), 1);
}

} // namespace
