/*
 * Tests how an engine object loads, owns and lets go of its script object. A small package is
 * compiled against a factory for the class "lantern"; the tests then load by path through the
 * holder, or create the object directly and run it as a sequence. A counter of living engine-side
 * objects shows when the last reference has gone.
 */
#include "game/script/Scripted.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/Scripting.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptFactory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Declared ahead because Slantern names Lantern as a template argument, while Lantern in turn
// needs the complete Slantern.
class Lantern;

// The engine side of the test class "lantern".
class Slantern : public Sbasescript, public Scripting<Lantern> {
public:
    explicit Slantern(vyk::ScriptType* type) : Sbasescript(type) { ++alive; }
    ~Slantern() override { --alive; }

    // Goes up in the constructor and down in the destructor, so the tests can tell a released
    // object from one that something still holds.
    static inline int alive = 0;
};

class SlanternFactory : public vyk::ScriptFactory {
public:
    int32_t ClassIndex() override { return vyk::ScriptManager::Instance()->Names().Intern("lantern", 7); }
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new Slantern(type); }
};

// An engine object with a script object of the class "lantern".
class Lantern : public Scripted<Slantern> {};

// A class of its own, whose "lit" member its start sets, and a class without an engine side.
const char* const kNative = R"(
native script Lantern
{
    data bool lit;
    sequence start()
    {
        set lit = true;
        sleep;
    }
}
script Candle
{
    data int wax = 5;
}
)";

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyk::ScriptManager::Create();
        // The manager has to exist by now, since the factory's ClassIndex interns its name through
        // the manager's instance.
        vyk::ScriptManager::Instance()->RegisterFactory(new SlanternFactory);
        ASSERT_TRUE(packages.Add("native", kNative));
        ASSERT_EQ(packages.Compile(), "");
    }
    void TearDown() override
    {
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
        // Checked after the manager is gone: an object still counted here was left with a
        // reference by the test.
        EXPECT_EQ(Slantern::alive, 0);
    }

    static bool Lit(const Slantern& script)
    {
        uint32_t offset = 0;
        const int32_t key = vyk::ScriptManager::Instance()->Names().Find("lit", 3);
        // The key is tested first because a negative one, for a name that is not known, would turn
        // into some other index when cast to 16 bits.
        return key >= 0 && script.FindDataOffset(uint16_t(key), offset) && script.Data()[offset] != 0;
    }

    SourcePackages packages;
    LogCapture log;
};

TEST_F(ScriptedTest, LoadMakesTheObjectOfThePathPointsItBackAndStartsIt)
{
    Lantern lantern;
    // The path is spelled in another case than the package and the class, and must find them all
    // the same.
    ASSERT_TRUE(lantern.Load("Native/LANTERN", &lantern));
    Slantern* script = lantern.GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetOwner(), &lantern);
    EXPECT_EQ(script->GetRefCount(), 1);
    EXPECT_TRUE(Lit(*script));
    EXPECT_EQ(log.lines.size(), 0u) << log.All();

    // An object that outlives its holder no longer points at it.
    vyk::RefCountPtr<Slantern> kept(script);
    lantern.Unload();
    EXPECT_EQ(lantern.GetScript(), nullptr);
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(Slantern::alive, 1);
    kept.Release();
    EXPECT_EQ(Slantern::alive, 0);
}

TEST_F(ScriptedTest, APathWithoutAnObjectOfTheClassLeavesTheHolderEmptyWithItsMessage)
{
    struct Case {
        const char* path;
        const char* message;
    };
    // In turn: a class the package lacks, a package that does not exist, and a class that loads
    // but has no Slantern behind it.
    const Case cases[] = {
        {"native/Lamp", "Scripted: cannot load script 'native/Lamp'; the code will probably crash\n"},
        {"other/Lantern", "Scripted: cannot load script 'other/Lantern'; the code will probably crash\n"},
        {"native/Candle", "Scripted: the loaded script 'native/Candle' is of the type 'Candle', but not of the "
                          "expected type 'native/Candle'; the code will probably crash\n"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        Lantern lantern;
        EXPECT_FALSE(lantern.Load(c.path, &lantern)) << c.path;
        EXPECT_EQ(lantern.GetScript(), nullptr) << c.path;
        // Each failure logs exactly one message, which is why the lines are cleared at the start
        // of every round.
        ASSERT_EQ(log.lines.size(), 1u) << log.All();
        EXPECT_EQ(log.lines[0], c.message);
    }
}

TEST_F(ScriptedTest, TheObjectAsASequenceLivesWhileItsHolderKeepsIt)
{
    vyk::RefCountPtr<Slantern> script(static_cast<Slantern*>(vyk::ScriptManager::Instance()->CreateObject(
        vyk::String::FromText("native/lantern"))));
    ASSERT_NE(script.Get(), nullptr);
    vyk::Sequence* sequence = script->TakeSequence();
    // One reference is the test's, the other belongs to the sequence.
    EXPECT_EQ(script->GetRefCount(), 2);
    // Not started: no thread, nothing pending.
    EXPECT_FALSE(sequence->IsRunning());
    script->StartObject();
    EXPECT_TRUE(sequence->IsRunning());
    // The start ran up to its sleep; the next update ends it.
    sequence->Update(0);
    EXPECT_FALSE(sequence->IsRunning());

    Slantern* raw = script.Get();
    script = nullptr;
    EXPECT_EQ(Slantern::alive, 1);
    EXPECT_EQ(raw->GetRefCount(), 1);
    // The sequence holds the last reference by now, so stopping it destroys the object; neither
    // raw nor sequence may be used afterwards.
    sequence->Stop();
    EXPECT_EQ(Slantern::alive, 0);
}

} // namespace
