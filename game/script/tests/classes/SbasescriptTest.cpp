/*
 * Tests the natives of the root script class, from scripts that call them and by direct calls from
 * C++. The fixture compiles a test package over the shipped declarations and fixes the state of
 * the global random generator. Later tests follow references: objects kept in another object's
 * scope, the order in which teardown lets them go, and join sequences that have to cope with their
 * object's end.
 */
#include "game/script/classes/Sbasescript.h"
#include "game/script/tests/ShippedScriptClasses.h"

#include "tests/support/DebugFlagScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace sbasescripttest {

// Scripts over the shipped root class: one calls the natives, one sleeps a frame, one only exists.
const char* const kPackage = R"(
script Probe : Basescript
{
    data Basescript me;
    data bool same;
    data bool missing;
    data int stateIndex;
    data Position a;
    data Position b;
    data Rotation turn;
    data float apart;
    data float halfTurn;
    data float oneRadian;
    data int dice;
    data float spread;

    sequence start()
    {
        set me = Self();
        set same = IsSame(me, Self());
        set missing = IsNull(me);
        set stateIndex = GetState();
        set a = MakePosition(1.0, 2.0, 3.0);
        set b = MakePosition(4.0, 6.0, 3.0);
        set turn = MakeRotation(90.0, 0.0, -180.0);
        set apart = Distance(a, b);
        set halfTurn = DegToRad(180.0);
        set oneRadian = RadToDeg(1.0);
        set dice = RandomInt(3, 3);
        set spread = RandomFloat(2.0, 2.0);
        Trace("unseen");
        TraceValue(7);
        Print("probe: done");
        PrintFloat(0.5);
    }
}
script Sleeper : Basescript
{
    sequence start()
    {
        sleep;
    }
}
script Candle : Basescript
{
}
)";

// A root object that tells when it goes.
class Stally final : public Sbasescript {
public:
    explicit Stally(vyk::ScriptType* type) : Sbasescript(type) {}
    ~Stally() override { gone.push_back(this); }

    // Holds addresses of destroyed objects, to be compared but not followed. Being static, it is
    // cleared in SetUp so that no test sees entries of another.
    static inline std::vector<const Stally*> gone;
};

class SbasescriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(shipped.Load("test", kPackage), "");
        // With the seed and both table positions fixed, each test draws the same numbers in
        // whatever order the tests run.
        vyk::GlobalRandom.Seed(vyk::Random::kDefaultSeed);
        vyk::GlobalRandom.i = 24;
        vyk::GlobalRandom.j = 55;
        Stally::gone.clear();
    }
    void TearDown() override
    {
        // The tests write into the generator's table, so a fresh one is put back for whatever runs
        // next.
        vyk::GlobalRandom = vyk::Random();
    }

    // Null when the path gives no object or one that is not an Sbasescript.
    vyk::RefCountPtr<Sbasescript> Make(const char* path)
    {
        return vyk::RefCountPtr<Sbasescript>(dynamic_cast<Sbasescript*>(scripts->CreateObject(vyk::String::FromText(path))));
    }
    vyk::Vec3 Vector(const vyk::ScriptObject& object, const char* name) const
    {
        const vyk::Vec3* value = ScriptMember<const vyk::Vec3*>(object, name);
        // The member holds a pointer to its vector. An unset one reads as -1 in each part, which
        // matches none of the expected values.
        return value ? *value : vyk::Vec3{-1.0f, -1.0f, -1.0f};
    }

    // Declared first because scripts is initialised from it; being destroyed last, it also keeps
    // the script manager alive while the other members go.
    ShippedScriptPackages shipped;
    vyk::ScriptManager* scripts = shipped.scripts;
    vyktest::DebugFlagScope flags;
    vyktest::ScopedService<vyk::DebugMessages> messages;
    LogCapture log;
};

TEST_F(SbasescriptTest, ScriptsReachEveryNativeOfTheRoot)
{
    vyk::RefCountPtr<Sbasescript> probe = Make("test/probe");
    ASSERT_TRUE(probe);
    // The start sequence has no sleep, so it runs to its end within this call and its results can
    // be read at once.
    probe->StartObject();
    const vyk::ScriptHandle* me = ScriptMember<const vyk::ScriptHandle*>(*probe, "me");
    EXPECT_EQ(me ? me->Get() : nullptr, probe.Get());
    EXPECT_TRUE(ScriptMember<bool>(*probe, "same"));
    EXPECT_FALSE(ScriptMember<bool>(*probe, "missing"));
    EXPECT_EQ(ScriptMember<int32_t>(*probe, "stateindex"), 0);
    EXPECT_EQ(Vector(*probe, "a"), (vyk::Vec3{1.0f, 2.0f, 3.0f}));
    const vyk::Vec3 turn = Vector(*probe, "turn");
    // Rotations are given in degrees and kept in radians.
    EXPECT_FLOAT_EQ(turn.x, 90.0f * 0.017453292f);
    EXPECT_EQ(turn.y, 0.0f);
    EXPECT_FLOAT_EQ(turn.z, -180.0f * 0.017453292f);
    // The points differ by 3 in x and 4 in y, hence 5.
    EXPECT_FLOAT_EQ(ScriptMember<float>(*probe, "apart"), 5.0f);
    EXPECT_FLOAT_EQ(ScriptMember<float>(*probe, "halfturn"), 180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(ScriptMember<float>(*probe, "oneradian"), 57.29578f);
    EXPECT_EQ(ScriptMember<int32_t>(*probe, "dice"), 3);
    EXPECT_EQ(ScriptMember<float>(*probe, "spread"), 2.0f);
    // Print and PrintFloat make one message each; Trace and TraceValue add none.
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 2);
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(SbasescriptTest, PrintsAreSilentUnderTheDisableFlag)
{
    vyk::RefCountPtr<Sbasescript> candle = Make("test/candle");
    // The bit is read at each print, so clearing it further down brings the messages back without
    // a new object.
    DebugFlags::Set(kDebugCommon, 25);
    candle->Print(vyk::String::FromText("hidden"));
    candle->PrintFloat(1.0f);
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 0);
    DebugFlags::Clear(kDebugCommon, 25);
    candle->PrintFloat(1.0f);
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 1);
}

TEST_F(SbasescriptTest, ValueBuildersWriteOnlyIntoAnExistingResult)
{
    vyk::RefCountPtr<Sbasescript> candle = Make("test/candle");
    vyk::Vec3 block{9.0f, 9.0f, 9.0f};
    vyk::ScriptWord slot = vyk::ScriptWord(&block);
    scriptwords::Store(&slot, candle->MakePosition(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(block, (vyk::Vec3{1.0f, 2.0f, 3.0f}));
    vyk::ScriptWord empty = 0;
    scriptwords::Store(&empty, candle->MakePosition(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(empty, 0u);
    vyk::Vec4 colour{};
    vyk::ScriptWord colourSlot = vyk::ScriptWord(&colour);
    scriptwords::Store(&colourSlot, candle->MakeColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(colour, (vyk::Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(SbasescriptTest, DistanceIsZeroForAMissingOrEqualPosition)
{
    vyk::RefCountPtr<Sbasescript> candle = Make("test/candle");
    vyk::Vec3 p{1.0f, 2.0f, 3.0f};
    vyk::Vec3 q{1.0f, 2.0f, 3.0f};
    vyk::ScriptWord ps = vyk::ScriptWord(&p), qs = vyk::ScriptWord(&q), none = 0;
    EXPECT_EQ(candle->Distance({&ps}, {&qs}), 0.0f);
    // Two kinds of missing position are covered: a slot whose word is 0 here, and no slot at all
    // in the next check.
    EXPECT_EQ(candle->Distance({&ps}, {&none}), 0.0f);
    EXPECT_EQ(candle->Distance({nullptr}, {&qs}), 0.0f);
    q.z = -1.0f;
    EXPECT_EQ(candle->Distance({&ps}, {&qs}), 4.0f);
}

TEST_F(SbasescriptTest, RandomValuesStayWithinTheirBounds)
{
    vyk::RefCountPtr<Sbasescript> candle = Make("test/candle");
    for (int i = 0; i < 2000; ++i) {
        const int32_t die = candle->RandomInt(1, 6);
        ASSERT_TRUE(die >= 1 && die <= 6) << die;
        const float f = candle->RandomFloat(-1.0f, 1.0f);
        ASSERT_TRUE(f >= -1.0f && f <= 1.0f) << f;
        // The widest span does not wrap.
        const int32_t wide = candle->RandomInt(INT_MIN, INT_MAX);
        (void)wide;
    }
    // A generator value of 2^32 - 1 reads as a fraction of 1.0: high itself, for ints and floats alike.
    struct Case {
        int32_t low, high;
    };
    for (const Case c : {Case{0, 9}, Case{-5, 5}, Case{INT_MIN, INT_MAX}}) {
        // A draw combines the entries at i and j, so a 0 at i lets the value at j through
        // unchanged. Both are written before every draw because the positions move on with each
        // one.
        vyk::GlobalRandom.table[vyk::GlobalRandom.j] = 0xFFFFFFFFu;
        vyk::GlobalRandom.table[vyk::GlobalRandom.i] = 0;
        EXPECT_EQ(candle->RandomInt(c.low, c.high), c.high) << c.low;
    }
    // Value 2^31 is the middle: the widest span lands on 0, not on an overflowed sum.
    vyk::GlobalRandom.table[vyk::GlobalRandom.j] = 0x80000000u;
    vyk::GlobalRandom.table[vyk::GlobalRandom.i] = 0;
    // 2^31 of 2^32 is one half, and half of the full span above INT_MIN is 0.
    EXPECT_EQ(candle->RandomInt(INT_MIN, INT_MAX), 0);
    vyk::GlobalRandom.table[vyk::GlobalRandom.j] = 0x40000000u;
    vyk::GlobalRandom.table[vyk::GlobalRandom.i] = 0;
    // 2^30 of 2^32 is a quarter, and a quarter of the way from 0 to 8 is 2.
    EXPECT_EQ(candle->RandomFloat(0.0f, 8.0f), 2.0f);
}

TEST_F(SbasescriptTest, DelRemovesTheNewestEntryAndComplainsAboutWhatIsNotInScope)
{
    vyk::RefCountPtr<Sbasescript> owner = Make("test/candle");
    vyk::RefCountPtr<Sbasescript> made = Make("test/candle");
    owner->AddToScope(made.Get());
    owner->AddToScope(nullptr);
    owner->AddToScope(made.Get());
    // One reference is the test's and two belong to the scope, which takes the same object twice;
    // the null in between adds no entry.
    EXPECT_EQ(made->GetRefCount(), 3);
    owner->Del(made.Get());
    EXPECT_EQ(made->GetRefCount(), 2);
    owner->Del(made.Get());
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_TRUE(owner->Scope().IsEmpty());
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
    owner->Del(made.Get());
    owner->Del(nullptr);
    EXPECT_EQ(log.Count(Sbasescript::kNotInScope), 2);
    // A Del that finds nothing must not drop a reference, or the test's own would be lost here.
    EXPECT_EQ(made->GetRefCount(), 1);
}

TEST_F(SbasescriptTest, TeardownLetsGoOfTheScopeNewestFirst)
{
    vyk::RefCountPtr<Sbasescript> owner = Make("test/candle");
    // No counted pointer is kept, so each object's only reference is its scope entry and it goes
    // as soon as the entry does.
    auto* first = new Stally(owner->Type());
    auto* second = new Stally(owner->Type());
    owner->AddToScope(first);
    owner->AddToScope(second);
    // Del holds the object while it searches: the entry's reference was the last one.
    owner->AddToScope(new Stally(owner->Type()));
    // New entries go in at the head, so this is the object added last.
    const Stally* third = static_cast<const Stally*>(owner->Scope().Head()->value.Get());
    owner->Del(const_cast<Stally*>(third));
    ASSERT_EQ(Stally::gone, (std::vector<const Stally*>{third}));
    owner = nullptr;
    // Third was removed by hand; the other two follow in the reverse of the order they were added.
    EXPECT_EQ(Stally::gone, (std::vector<const Stally*>{third, second, first}));
}

TEST_F(SbasescriptTest, JoinEndsWithTheThreadWithTheObjectOrAtOnce)
{
    vyk::RefCountPtr<Sbasescript> idle = Make("test/candle");
    // Without a thread to wait for, the result is still a sequence, one that has already ended and
    // needs its Stop like the others.
    vyk::Sequence* atOnce = idle->Join(nullptr);
    EXPECT_FALSE(atOnce->IsRunning());
    atOnce->Stop();

    vyk::RefCountPtr<Sbasescript> sleeper = Make("test/sleeper");
    sleeper->StartObject();
    vyk::Sequence* untilEnd = sleeper->Join(nullptr);
    // Left unstopped when the thread ends, to be stopped at the very end, after the object itself
    // has gone.
    vyk::Sequence* untilGone = sleeper->Join(nullptr);
    EXPECT_TRUE(sleeper->IsRunning());
    EXPECT_TRUE(untilEnd->IsRunning());
    // Resumes the thread past its sleep, with a bound so that a thread that does not end fails the
    // test instead of looping.
    for (int i = 0; i < 3 && sleeper->IsRunning(); ++i)
        sleeper->Resume(0);
    EXPECT_FALSE(untilEnd->IsRunning());
    untilEnd->Stop();

    sleeper->StopObject();
    // A second run gives the next join a living thread, so that the object's deletion is what ends
    // it.
    sleeper->StartObject();
    vyk::Sequence* deleted = sleeper->Join(nullptr);
    EXPECT_TRUE(deleted->IsRunning());
    // This drops the last reference: a join does not keep its object alive, and has to notice that
    // it is gone.
    sleeper = nullptr;
    EXPECT_FALSE(deleted->IsRunning());
    deleted->Stop();
    untilGone->Stop();
}

} // namespace sbasescripttest
