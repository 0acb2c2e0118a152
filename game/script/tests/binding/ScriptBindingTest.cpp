/*
 * Tests the layer that joins C++ member functions to methods declared in script, in both
 * directions. The fixture compiles a test class whose natives are members of Sbeacon, bound
 * through a table of declaration indexes. Scripts then call the natives, and the tests call script
 * and native methods through typed invokers, checking the values, the reference counts and what a
 * refused or missing method leaves behind. The last group works on the result words directly,
 * where it matters whether a value is copied, pointed to or counted.
 */
#include "game/script/binding/NativeAdapter.h"
#include "game/script/binding/ScriptBinding.h"
#include "game/script/binding/ScriptInvoker.h"
#include "game/script/classes/Sbasescript.h"
#include "game/script/natives/ValueTypes.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Named, not anonymous: the tests of this folder build as one unit.
namespace scriptbindingtest {

using scriptwords::NativeSlot;
using vyk::ScriptWord;

// Runs for a number of updates.
class Countdown final : public vyk::Sequence {
public:
    explicit Countdown(int32_t frames) : left(frames) {}
    // A sequence frees itself when stopped, so it has to come from new and must not be touched
    // after Stop.
    void Stop() override { delete this; }
    bool IsRunning() override { return left > 0; }
    // Counts down once per update whatever the argument: a Countdown of 2 still runs after the
    // first update and has ended after the second.
    void Update(uintptr_t) override { --left; }
    int32_t left;
};

// The engine side of the test class "beacon": each native records what it was given.
class Sbeacon : public Sbasescript {
public:
    explicit Sbeacon(vyk::ScriptType* type) : Sbasescript(type) {}

    // Each argument lands in a different part of the sum, so a swapped or badly decoded one shows:
    // (1, 0.5, false) gives 1 + 5 + 0 = 6, and a true flag adds 1000.
    int32_t Sum(int32_t a, float b, bool c) { return a + int32_t(b * 10.0f) + (c ? 1000 : 0); }
    vyk::String Echo(const vyk::String& text)
    {
        // The added bar makes an empty argument visible: it is recorded as "|", while a call that
        // never came leaves echoed empty.
        echoed = std::string(text.CText()) + "|";
        return vyk::String::FromText(echoed.c_str());
    }
    Sbeacon* Find(bool none) { return none ? nullptr : this; }
    // Writes through the slot into the caller's own position, so the change is seen on the
    // script's side and not in a copy.
    void Mark(NativeSlot<vyk::Vec3> at, float x) { NTposition::SetX(at, x); }
    float Half(float value) { return value / 2.0f; }
    vyk::Sequence* Hold(vyk::ScriptObject* caller, int32_t frames)
    {
        // The caller is recorded to show which object a latent native is given. The returned
        // sequence passes to whoever waits on it, who ends it with Stop.
        owner = caller;
        return new Countdown(frames);
    }

    std::string echoed;
    vyk::ScriptObject* owner = nullptr;
};

// The values are positions among the class's declarations, so the order matters. The first six are
// natives, the rest are written in script, and kWait has to stay last because a test below takes
// kWait + 1 as out of range.
enum BeaconDeclaration : int32_t { kSum, kEcho, kFind, kMark, kHalf, kHold, kTwice, kPing, kRun, kWait };

// Handed to the factory in SetUp; once the package is compiled it holds the class's type and maps
// declaration indexes to method indexes. It is shared by all tests here and outlives each one's
// script manager.
BoundType beaconType;

// The rows follow the order of the enum, since the tests also pick rows by it, as in
// kBeaconNatives[kEcho].
constexpr ClassNative kBeaconNatives[] = {
    scriptbind::Native<&Sbeacon::Sum>(kSum),   scriptbind::Native<&Sbeacon::Echo>(kEcho),
    scriptbind::Native<&Sbeacon::Find>(kFind), scriptbind::Native<&Sbeacon::Mark>(kMark),
    scriptbind::Native<&Sbeacon::Half>(kHalf), scriptbind::Native<&Sbeacon::Hold>(kHold),
};

class ScriptBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyk::ScriptManager::Create();
        vyk::ScriptManager::Instance()->RegisterNativeType(new NTposition);
        vyk::ScriptManager::Instance()->RegisterFactory(new BoundFactory<Sbeacon>("Beacon", beaconType, kBeaconNatives));
        ASSERT_TRUE(packages.Add("native", ReadGameDataFile(VYK_TEST_DATA, "beacon.vys")));
        ASSERT_EQ(packages.Compile(), "");
        // The cast gives null if the object was not made by the Sbeacon factory, which the check
        // below turns into a failed setup.
        beacon = vyk::RefCountPtr<Sbeacon>(
            dynamic_cast<Sbeacon*>(vyk::ScriptManager::Instance()->CreateObject(vyk::String::FromText("native/beacon"))));
        ASSERT_TRUE(beacon);
    }
    void TearDown() override
    {
        // The object is let go first, while its type and the script manager still exist.
        beacon.Release();
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }

    // Copies the member's bytes out of the object's data block; T has to have the size and layout
    // of the member as the script declares it.
    template <typename T>
    T Member(const char* name) const
    {
        uint32_t offset = 0;
        const int32_t key = vyk::ScriptManager::Instance()->Names().Find(name, uint32_t(std::strlen(name)));
        EXPECT_TRUE(key >= 0 && beacon->FindDataOffset(uint16_t(key), offset)) << name;
        T value{};
        std::memcpy(&value, beacon->Data() + offset, sizeof value);
        return value;
    }
    // The method's index as DispatchedMethod takes it, found by name, unlike the declaration
    // indexes that go through beaconType.
    int32_t Column(const char* name) const
    {
        int32_t column = -1;
        const int32_t key = vyk::ScriptManager::Instance()->Names().Find(name, uint32_t(std::strlen(name)));
        EXPECT_TRUE(key >= 0 && beacon->FindMethodIndex(uint16_t(key), column)) << name;
        return column;
    }

    SourcePackages packages;
    vyk::RefCountPtr<Sbeacon> beacon;
    LogCapture log;
};

TEST_F(ScriptBindingTest, ScriptCallsReachTheMembersThroughTheWordEncodings)
{
    EXPECT_EQ(beaconType.Type(), beacon->Type());
    // The class name is interned without regard to case: "BEACON" gives the key of "beacon".
    EXPECT_EQ(vyk::ScriptManager::Instance()->Names().Find("beacon", 6), InternClassName("BEACON"));

    // Taken before the call, since the handle already has references of its own and the test is
    // about the difference.
    const int32_t handles = beacon->GetHandle()->GetRefCount();
    scriptbind::Invoke<void>(*beacon, scriptbind::DirectMethod(beaconType, kRun));
    EXPECT_EQ(Member<int32_t>("total"), 2 + 35 + 1000);
    // The empty string literal arrives as an empty string.
    EXPECT_EQ(beacon->echoed, "|");
    EXPECT_STREQ(Member<vyk::String*>("heard")->CText(), "|");
    EXPECT_EQ(Member<float>("halved"), 2.5f);
    // The class result holds one more reference to the object's handle.
    EXPECT_EQ(Member<vyk::ScriptHandle*>("found"), beacon->GetHandle());
    EXPECT_EQ(beacon->GetHandle()->GetRefCount(), handles + 1);
    // The member is a word that points to the position, so a copy of the word still leads to the
    // script's own block.
    ScriptWord spot = Member<ScriptWord>("spot");
    EXPECT_EQ(NTposition::GetX({&spot}), 4.0f);
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(ScriptBindingTest, InvokersEncodeTheirArgumentsAndDecodeTheResult)
{
    // The same call form serves a method written in script, such as this one, and the natives that
    // follow.
    EXPECT_EQ(scriptbind::Invoke<int32_t>(*beacon, scriptbind::DirectMethod(beaconType, kTwice), 21), 42);
    EXPECT_EQ(scriptbind::Invoke<int32_t>(*beacon, scriptbind::DirectMethod(beaconType, kSum), 1, 0.5f, false), 6);
    EXPECT_EQ(scriptbind::Invoke<float>(*beacon, scriptbind::DirectMethod(beaconType, kHalf), 3.0f), 1.5f);
    const vyk::String text = vyk::String::FromText("hi");
    EXPECT_STREQ(scriptbind::Invoke<vyk::String>(*beacon, scriptbind::DirectMethod(beaconType, kEcho), text).CText(),
                 "hi|");

    // A class result: the object, and the handle's reference the call took is given back.
    const int32_t handles = beacon->GetHandle()->GetRefCount();
    EXPECT_EQ(scriptbind::Invoke<Sbeacon*>(*beacon, scriptbind::DirectMethod(beaconType, kFind), false), beacon.Get());
    EXPECT_EQ(scriptbind::Invoke<Sbeacon*>(*beacon, scriptbind::DirectMethod(beaconType, kFind), true), nullptr);
    EXPECT_EQ(beacon->GetHandle()->GetRefCount(), handles);

    // State-dispatched: the event as the current state has it.
    const int32_t ping = Column("ping");
    scriptbind::Invoke<void>(*beacon, scriptbind::DispatchedMethod(*beacon, ping), 5);
    // Total goes from 5 to 5 - 2 = 3, so the second call ran the version of the state "dark". The
    // method is looked up again after GotoState because the lookup depends on the state the object
    // is in.
    EXPECT_EQ(Member<int32_t>("total"), 5);
    int32_t dark = -1;
    ASSERT_TRUE(beacon->FindState(uint16_t(vyk::ScriptManager::Instance()->Names().Find("dark", 4)), dark));
    beacon->GotoState(dark);
    scriptbind::Invoke<void>(*beacon, scriptbind::DispatchedMethod(*beacon, ping), 2);
    EXPECT_EQ(Member<int32_t>("total"), 3);
}

TEST_F(ScriptBindingTest, WithoutAMethodNothingRunsAndTheResultIsEmpty)
{
    const int32_t handles = beacon->GetHandle()->GetRefCount();
    EXPECT_EQ(scriptbind::DispatchedMethod(*beacon, 999), nullptr);
    EXPECT_EQ(scriptbind::DirectMethod(beaconType, 999), nullptr);
    // A null method is a valid argument: the call does nothing and the result is the empty value
    // of its type, be it 0, false, an empty string or null.
    EXPECT_EQ(scriptbind::Invoke<int32_t>(*beacon, nullptr, 1), 0);
    EXPECT_EQ(scriptbind::Invoke<float>(*beacon, nullptr), 0.0f);
    EXPECT_FALSE(scriptbind::Invoke<bool>(*beacon, nullptr));
    EXPECT_STREQ(scriptbind::Invoke<vyk::String>(*beacon, nullptr).CText(), "");
    EXPECT_EQ(scriptbind::Invoke<Sbeacon*>(*beacon, nullptr), nullptr);
    EXPECT_EQ(scriptbind::Start(*beacon, nullptr, beacon.Get()), nullptr);
    EXPECT_EQ(beacon->GetHandle()->GetRefCount(), handles);
    EXPECT_EQ(Member<int32_t>("total"), 0);
}

TEST_F(ScriptBindingTest, ALatentNativeGetsTheOwnerAndItsSequenceIsWaitedOn)
{
    vyk::Sequence* wait = scriptbind::Start(*beacon, scriptbind::DirectMethod(beaconType, kWait), beacon.Get());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(beacon->owner, beacon.Get());
    EXPECT_FALSE(Member<bool>("flipped"));
    // The bound of four updates makes a wait that does not end fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 4 && wait->IsRunning(); ++i)
        wait->Update(0);
    EXPECT_FALSE(wait->IsRunning());
    // The script sets this after its wait, so it shows that the method went on once the native's
    // sequence had ended.
    EXPECT_TRUE(Member<bool>("flipped"));
    wait->Stop();
}

TEST_F(ScriptBindingTest, BindingStopsAtTheFirstRefusal)
{
    vyk::ScriptType* type = beacon->Type();
    // Looks the method up through beaconType, whose index map is complete, and not through the one
    // being filled, which a refusal may leave partial.
    const auto bound = [&](int32_t declaration) {
        return type->Methods()[beaconType.MethodIndex(declaration)].nativeFunction != nullptr;
    };
    // Unbind, then bind a table whose second row names a method written in script.
    for (vyk::ScriptMethod& method : type->Methods())
        method.nativeFunction = nullptr;
    // The middle row borrows a real function, so its declaration index is the only thing wrong
    // with it. The good rows on either side show what happens before and after a refusal.
    const ClassNative refused[] = {kBeaconNatives[kSum], {kTwice, kBeaconNatives[kEcho].function, nullptr},
                                   kBeaconNatives[kEcho]};
    BoundType other;
    EXPECT_FALSE(BindClassNatives(type, other, refused));
    EXPECT_EQ(other.Type(), type);
    // Rows bound before the refusal stay bound; there is no rollback, and the rows after it are
    // not reached.
    EXPECT_TRUE(bound(kSum));
    EXPECT_FALSE(bound(kEcho));
    EXPECT_EQ(type->Methods()[beaconType.MethodIndex(kTwice)].nativeFunction, nullptr);

    // Indexes outside the declarations are refused alike; no natives: the type is stored, nothing else.
    for (const int32_t index : {-1, kWait + 1, 1000}) {
        const ClassNative beyond[] = {{index, kBeaconNatives[kSum].function, nullptr}};
        EXPECT_FALSE(BindClassNatives(type, other, beyond)) << index;
    }
    BoundType none;
    EXPECT_TRUE(BindClassNatives(type, none, {}));
    EXPECT_EQ(none.Type(), type);
}

TEST(ScriptWordsTest, ResultPlacesTakeTheirValuesAndDropWhatHasNoDestination)
{
    // A string result without a destination is dropped.
    ScriptWord place = 0;
    scriptwords::StoreText(&place, vyk::String::FromText("lost"));
    EXPECT_EQ(place, 0u);
    vyk::String text;
    // For a string result the place holds the address of the destination string, which is assigned
    // through it.
    place = ScriptWord(&text);
    scriptwords::StoreText(&place, vyk::String::FromText("kept"));
    EXPECT_STREQ(text.CText(), "kept");

    // A bool is one byte; the bytes after it are left alone.
    uint8_t bytes[4] = {0, 7, 7, 7};
    scriptwords::StoreBool(bytes, true);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 7);

    // An owned result is written into the destination's block, nothing into an empty slot.
    vyk::Vec3 block;
    ScriptWord slot = ScriptWord(&block);
    scriptwords::Store(&slot, scriptwords::Owned<vyk::Vec3>{{1.0f, 2.0f, 3.0f}});
    EXPECT_EQ(block.y, 2.0f);
    ScriptWord empty = 0;
    scriptwords::Store(&empty, scriptwords::Owned<vyk::Vec3>{{1.0f, 2.0f, 3.0f}});
    EXPECT_EQ(empty, 0u);
    int marker = 0;
    // In contrast to an owned value, a reference is stored as the pointer itself, so an empty slot
    // is filled by it.
    scriptwords::Store(&empty, scriptwords::Reference<int>{&marker});
    EXPECT_EQ(empty, ScriptWord(&marker));
}

TEST_F(ScriptBindingTest, AnObjectResultSwapsTheHandlesReferences)
{
    vyk::RefCountPtr<Sbeacon> other(
        dynamic_cast<Sbeacon*>(vyk::ScriptManager::Instance()->CreateObject(vyk::String::FromText("native/beacon"))));
    ASSERT_TRUE(other);
    vyk::ScriptHandle* first = beacon->GetHandle();
    vyk::ScriptHandle* second = other->GetHandle();
    const int32_t firstCount = first->GetRefCount();
    const int32_t secondCount = second->GetRefCount();
    // The place has to start as 0 or as a handle it holds a reference to, because storing releases
    // what was there before.
    ScriptWord place = 0;
    scriptwords::StoreObject(&place, beacon.Get());
    EXPECT_EQ(first->GetRefCount(), firstCount + 1);
    scriptwords::StoreObject(&place, other.Get());
    EXPECT_EQ(first->GetRefCount(), firstCount);
    EXPECT_EQ(second->GetRefCount(), secondCount + 1);
    // Storing null still gives back the reference of the handle that was in the place.
    scriptwords::StoreObject(&place, nullptr);
    EXPECT_EQ(place, 0u);
    EXPECT_EQ(second->GetRefCount(), secondCount);
}

TEST_F(ScriptBindingTest, StoppingTheObjectsSequenceGivesBackOnlyItsHoldersReference)
{
    const int32_t references = beacon->GetRefCount();
    vyk::Sequence* sequence = beacon->TakeSequence();
    EXPECT_EQ(beacon->GetRefCount(), references + 1);
    // No thread and no state change pending: not running.
    EXPECT_FALSE(sequence->IsRunning());
    // The object must outlive this call, so the count can be read afterwards; without the
    // fixture's reference the sequence would have held the last one.
    sequence->Stop();
    // The test's reference keeps the object.
    EXPECT_EQ(beacon->GetRefCount(), references);
}

} // namespace scriptbindingtest
