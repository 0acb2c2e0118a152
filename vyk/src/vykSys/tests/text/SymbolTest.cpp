/*
 * Checks how symbols take and give back references to interned names, and how static symbols
 * follow the manager through its creation and shutdown. Tests on the fixture run inside a
 * SymbolScope and read reference counts straight from the manager. The StaticSymbolTest cases
 * create and shut down the manager as they need it and share g_early. Two of them begin by
 * asserting that no manager exists, so a test that left one behind would make them fail.
 */
#include "vykSys/containers/Map.h"

#include "tests/support/SymbolScope.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyk::StaticSymbol;
using vyk::String;
using vyk::Symbol;
using vyk::SymbolManager;

// Made before main, long before any manager exists.
StaticSymbol g_early("early name");

class SymbolTest : public testing::Test {
protected:
    SymbolScope symbols;
    SymbolManager* manager = SymbolManager::Instance();
};

TEST_F(SymbolTest, EmptyTextsGiveTheEmptySymbolWithoutCounting)
{
    Symbol fromText = Symbol::FromText("");
    Symbol fromString = Symbol::FromString(String());
    EXPECT_EQ(fromText.Index(), 0);
    EXPECT_EQ(fromString.Index(), 0);
    EXPECT_EQ(manager->CountOf(0), 1);
    // Starts with text in it, so the empty result shows that ToString replaces the old contents.
    String text = String::FromText("not empty");
    fromText.ToString(text);
    EXPECT_STREQ(text.CText(), "");
}

TEST_F(SymbolTest, EveryHolderAddsOneReference)
{
    Symbol a = Symbol::FromText("name");
    Symbol b = Symbol::FromString(String::FromText("name"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager->CountOf(a.Index()), 2);
    Symbol c = a;
    // Assigning a symbol of the same name gives up one reference and takes one, so the count stays
    // at 3 for a, b and c.
    c = b;
    EXPECT_EQ(manager->CountOf(a.Index()), 3);
    Symbol moved = std::move(c);
    EXPECT_EQ(manager->CountOf(a.Index()), 3);
    EXPECT_NE(Symbol::FromText("Name"), a);
    uint16_t index = a.Index();
    a = Symbol();
    b = Symbol();
    moved = Symbol();
    EXPECT_STREQ(manager->NameText(index), "");
}

TEST_F(SymbolTest, SymbolsOrderByInterningOrder)
{
    // Alphabetical order would put apple first; zebra leads because it was interned first and
    // symbols do not compare by text.
    vyk::Map<Symbol, int> map;
    map.Insert(Symbol::FromText("zebra"), 1);
    map.Insert(Symbol::FromText("apple"), 2);
    EXPECT_STREQ(map.begin()->first.CText(), "zebra");
    EXPECT_EQ(map[Symbol::FromText("apple")], 2);
}

TEST_F(SymbolTest, JoinsWithTextsAndConvertsToStrings)
{
    Symbol first = Symbol::FromText("first");
    Symbol second = Symbol::FromText("second");
    EXPECT_STREQ((first + ".ext").CText(), "first.ext");
    EXPECT_STREQ(("dir/" + second).CText(), "dir/second");
    EXPECT_STREQ((first + second).CText(), "firstsecond");
    EXPECT_STREQ(String::FromSymbol(first).CText(), "first");
    String text;
    text.AssignSymbol(second);
    EXPECT_STREQ(text.CText(), "second");
}

TEST_F(SymbolTest, LoweredLowersOnlyTheAsciiCapitals)
{
    // The \xC4 literals are split because a hex escape takes in as many hex digits as follow, and
    // B and C are hex digits.
    const struct {
        const char* name;
        const char* lowered;
    } cases[] = {
        {"Sound/Boom_2.WAV", "sound/boom_2.wav"}, {"quiet", "quiet"}, {"\xC4" "BC", "\xC4" "bc"}, {"", ""},
    };
    for (const auto& c : cases) {
        const Symbol name = Symbol::FromText(c.name);
        EXPECT_EQ(name.Lowered(), Symbol::FromText(c.lowered)) << c.name;
    }
}

TEST(StaticSymbolTest, ResolvedWhenTheManagerIsCreatedAndEmptiedAtShutdown)
{
    ASSERT_EQ(SymbolManager::Instance(), nullptr);
    EXPECT_EQ(g_early.Get().Index(), 0);
    SymbolManager::Create();
    EXPECT_NE(g_early.Get().Index(), 0);
    EXPECT_STREQ(g_early.Get().CText(), "early name");
    {
        static StaticSymbol late("late name");
        EXPECT_STREQ(late.Get().CText(), "late name");
        const Symbol& asSymbol = late;
        EXPECT_EQ(asSymbol, Symbol::FromText("late name"));
    }
    // Succeeds although both static symbols still exist: unlike an ordinary Symbol, they do not
    // keep the table alive.
    EXPECT_TRUE(SymbolManager::Shutdown());
    EXPECT_EQ(g_early.Get().Index(), 0);
}

TEST(StaticSymbolTest, DestroyingStaticSymbolsInAnyOrderKeepsTheListWhole)
{
    SymbolManager::Create();
    auto* a = new StaticSymbol("a");
    auto* b = new StaticSymbol("b");
    auto* c = new StaticSymbol("c");
    auto* d = new StaticSymbol("d");
    // b was made between two others and d last, so these removals cover an inner and an end
    // position; the next Create must still reach a and c.
    delete b;
    delete d;
    EXPECT_TRUE(SymbolManager::Shutdown());
    SymbolManager::Create();
    EXPECT_STREQ(a->Get().CText(), "a");
    EXPECT_STREQ(c->Get().CText(), "c");
    delete a;
    delete c;
    EXPECT_STREQ(g_early.Get().CText(), "early name");
    EXPECT_TRUE(SymbolManager::Shutdown());
}

TEST(StaticSymbolTest, ACreateAfterAShutdownThatKeptTheTableResolvesThemAgain)
{
    SymbolManager::Create();
    Symbol held = Symbol::FromText("held");
    EXPECT_FALSE(SymbolManager::Shutdown()) << "a name still held keeps the table";
    // The static symbols are emptied even when the shutdown is refused, so the second Create has
    // to resolve them although the table already exists.
    EXPECT_EQ(g_early.Get().Index(), 0);
    SymbolManager::Create();
    EXPECT_STREQ(g_early.Get().CText(), "early name");
    held = Symbol();
    EXPECT_TRUE(SymbolManager::Shutdown());
}

TEST(StaticSymbolTest, SymbolWithoutAManagerIsEmpty)
{
    ASSERT_EQ(SymbolManager::Instance(), nullptr);
    EXPECT_EQ(Symbol::FromText("too early").Index(), 0);
}

} // namespace
