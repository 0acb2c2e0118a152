/*
 * Drives a script compiler by hand with the calls a script parser would make, then reads back the
 * tables it filled. Most tests run on a fixture that gives the compiler three short reels, a small
 * skeleton and a function lookup. A typical path declares functions in a table, makes a call, lets
 * the next step take that finished call, and checks the stored result. The tables refer to each
 * other by odd numbers, 2n + 1 for entry n, so zero stays free for none. Script mistakes do not
 * stop the compiler: they show in the captured log and often in Failed().
 */
#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/EventFuncNameMap.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykRender/renderdata/AnimationInst.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::AnimScriptCompiler;
using vyk::ArgData;
using vyk::RefIndex;

// A skeleton of joints 1 (children 2, with child 3, and 4) and 5, alone. Children are linked last first,
// so 4 comes before 2 in the table.
struct TreeRecords {
    // The second number is the parent's place in this list, not its joint number: {4, 0} hangs
    // joint 4 under record 0, which is joint 1.
    vyk::Array<vyk::BoneData> records = skeletontest::JointRecords({{1}, {4, 0}, {2, 0}, {3, 2}, {5}});
};
// The records are the first base on purpose. Bases are built in order, so the array exists when
// Skeleton is given its address, and it is destroyed after Skeleton.
class TreeSkeleton : private TreeRecords, public vyk::Skeleton {
public:
    TreeSkeleton() : vyk::Skeleton(&records) {}
};

// Gives each test a fresh compiler over the same small inputs. Labels and tables therefore start
// empty, and numbers in the tests count from zero.
class AnimScriptCompilerTest : public reeltest::ReelTest {
protected:
    void SetUp() override
    {
        ReelTest::SetUp();
        // The order matters: animations take reels by position, so the first one a test adds gets
        // walk, the second run and the third wave.
        for (const char* name : {"walk", "run", "wave"})
            reels.Add(Reel(name, 31));
        compiler = std::make_unique<AnimScriptCompiler>(&reels, &skeleton, &lookup);
        compiler->SetPosition(vyk::String::FromText("test.aniscr"), 7);
    }
    void TearDown() override
    {
        // The compiler holds pointers to the reel list, the skeleton and the lookup, so it goes
        // first. The reels are then released before the base fixture tears down.
        compiler.reset();
        reels.Clear();
        ReelTest::TearDown();
    }

    static vyk::RefCountPtr<vyk::AnimReel> Reel(const char* name, int32_t frames)
    {
        // Samples that change every frame, so that the channel keeps them all.
        std::vector<float> samples;
        // Squares grow by 1, 3, 5 and so on, so no inner frame lies on a straight line between its
        // neighbours.
        for (int32_t i = 0; i < frames; ++i)
            samples.push_back(float(i * i));
        auto chunk = reeltest::SourceChunk({{1, 1, 0, samples}}, frames);
        return vyk::RefCountPtr<vyk::AnimReel>(new vyk::AnimReel(*chunk, reeltest::S(name), nullptr));
    }
    // Declares a function of the arguments in the table.
    void Declare(AnimScriptCompiler::TableKind table, const char* name, std::vector<uint8_t> args = {})
    {
        // The table stays selected afterwards. Tests rely on this when they follow Declare or Call
        // with a bare BeginCall.
        compiler->SelectTable(table);
        compiler->BeginDeclaration(name);
        for (uint8_t arg : args)
            compiler->AddDeclarationArg(arg);
        // A failed ASSERT in a helper returns from the helper only, so the test body would still
        // run on.
        ASSERT_TRUE(compiler->EndDeclaration());
    }
    // A call without arguments of a function declared in the table.
    void Call(AnimScriptCompiler::TableKind table, const char* name)
    {
        // Leaves the finished call in compiler->Call(), where PushCallTest, AddEvent, SetUserData
        // or SetFuncStateFunction picks it up. The next call overwrites it.
        compiler->SelectTable(table);
        compiler->BeginCall(name);
        ASSERT_TRUE(compiler->EndCall());
    }
    // Turns a reference into a place in the argument table: 1 is entry 0, 3 is entry 1. n steps
    // along the same list, which ends with a kEnd entry.
    const ArgData& Arg(int32_t reference, int32_t n = 0) const { return compiler->Args()[(reference - 1) / 2 + n]; }
    // While compiling, a name field holds a reference into the string pool and not an address.
    // Reading it directly as text would be wrong.
    const char* PoolText(const void* reference) const { return compiler->StringPool().begin() + RefIndex(reference); }

    // The compiler works on this very list and may add to it: a registered joined reel is put at
    // its end.
    vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
    TreeSkeleton skeleton;
    vyk::AnimFuncLookup lookup;
    std::unique_ptr<AnimScriptCompiler> compiler;
};

// The compile context.

TEST_F(AnimScriptCompilerTest, VariablesKeepOrReplaceTheirValues)
{
    LogCapture log;
    compiler->SetFloatVar("$a", 1.0f, false);
    // The last argument true means keep a value that is already there, so $a stays 1. With false
    // the new value wins, as %n shows by ending at 4.
    compiler->SetFloatVar("$a", 2.0f, true);
    compiler->SetIntVar("%n", 3, false);
    compiler->SetIntVar("%n", 4, false);
    compiler->SetStringVar("`s", "x", true);
    compiler->SetStringVar("`s", "y", true);
    EXPECT_EQ(compiler->GetFloatVar("$a"), 1.0f);
    EXPECT_EQ(compiler->GetIntVar("%n"), 4);
    EXPECT_STREQ(compiler->GetStringVar("`s"), "x");
    EXPECT_TRUE(log.lines.empty());
    // Reading an unknown variable is reported but still gives a usable value, zero or an empty
    // text.
    EXPECT_EQ(compiler->GetFloatVar("$none"), 0.0f);
    EXPECT_STREQ(compiler->GetStringVar("`none"), "");
    EXPECT_TRUE(log.Has({"Variable $none not defined in file test.aniscr at line 7"}));
}

// Follows one nested element from its declaration down to its word in the structure data, then
// checks that bad accesses leave the data alone.
TEST_F(AnimScriptCompilerTest, StructuresRoundTheirSizeAndReachNestedElements)
{
    LogCapture log;
    compiler->BeginStruct("tp_five");
    for (const char* name : {"a", "b", "c", "d"})
        compiler->AddStructElement(vyk::kArgInt, name);
    compiler->AddStructElement(vyk::kArgFloat, "e");
    // The repeated name is dropped with a warning, and the first e keeps its place.
    compiler->AddStructElement(vyk::kArgFloat, "e");
    compiler->EndStruct();
    EXPECT_TRUE(log.Has({"Warning::Structure element e already defined"}));
    // Five words are 20 bytes, rounded up to the next multiple of 16.
    EXPECT_EQ(compiler->StructTypes()[0].size, 32);

    compiler->BeginStruct("tp_outer");
    compiler->AddStructElement(vyk::kArgInt, "x");
    compiler->AddStructElement(compiler->StructTypeCode("tp_five"), "inner");
    compiler->EndStruct();
    compiler->DeclareStructVar("tp_outer", "?v");
    // x sits at byte 0 and inner starts at byte 16, so the whole is 16 + 32 = 48 bytes, or 12
    // words.
    EXPECT_EQ(compiler->StructData().Count(), 12);

    vyk::AnimStructAccess access = compiler->BeginAccess("?v");
    compiler->AccessElement(access, "inner");
    compiler->AccessElement(access, "e");
    compiler->AssignFloat(access, 2.5f);
    float stored;
    // inner is at byte 16 and e, after four ints, is 16 bytes into it: byte 32, word 8. The copy
    // avoids reading an int as a float through a cast.
    std::memcpy(&stored, &compiler->StructData()[(16 + 16) / 4], sizeof(stored));
    EXPECT_EQ(stored, 2.5f);

    vyk::AnimStructAccess plain = compiler->BeginAccess("?v");
    compiler->AccessElement(plain, "x");
    compiler->AccessElement(plain, "y");
    EXPECT_TRUE(log.Has({"Warning::StructVar element y outside scope for ?v"}));
    // The failed step to y spoils the access. Without that, the 9 would land on x, the last
    // element reached.
    compiler->AssignInt(plain, 9);
    // The access to a whole structure is not a word: nothing is written through it.
    vyk::AnimStructAccess whole = compiler->BeginAccess("?v");
    compiler->AccessElement(whole, "inner");
    compiler->AssignInt(whole, 9);
    // Looks through the whole storage, since a stray write could land in any word.
    for (int32_t word : compiler->StructData())
        EXPECT_NE(word, 9);
}

// Checks a call against its declaration and then its stored arguments, including sounds and
// effects that cannot be found.
TEST_F(AnimScriptCompilerTest, CallsMatchTheirDeclarationAndMakeArgData)
{
    LogCapture log;
    Declare(AnimScriptCompiler::kStateFncs, "f", {vyk::kArgInt, vyk::kArgSound, vyk::kArgString});
    // The same name in another table is another function with its own number.
    Declare(AnimScriptCompiler::kEventFncs, "g");
    Declare(AnimScriptCompiler::kEventFncs, "f", {vyk::kArgFloat});
    // Numbers count from 0 in each table in order of declaration. Here g took 0, so f is 1,
    // whatever number the other f has.
    EXPECT_EQ(compiler->Table(AnimScriptCompiler::kEventFncs).functions.Find(reeltest::S("f"))->second.index, 1);

    compiler->SelectTable(AnimScriptCompiler::kStateFncs);
    compiler->BeginCall("f");
    compiler->AddIntArg(5);
    compiler->AddStringArg("boom");
    compiler->AddStringArg("txt");
    ASSERT_TRUE(compiler->EndCall());
    // Both texts were added as strings. EndCall gave this one the type its declaration asks for,
    // which is how MakeArgData knows to look up a sound.
    EXPECT_EQ(compiler->Call().argTypes[1], vyk::kArgSound);
    const int32_t args = compiler->MakeArgData(compiler->Call());
    EXPECT_EQ(Arg(args, 0).type, ArgData::kInteger);
    EXPECT_EQ(Arg(args, 0).value.integer, 5);
    // No sound manager: the sound is not found, and says so.
    EXPECT_EQ(Arg(args, 1).type, ArgData::kSound);
    // A missing sound still fills its place with a null pointer, so the arguments after it keep
    // their positions.
    EXPECT_EQ(Arg(args, 1).value.pointer, nullptr);
    EXPECT_TRUE(log.Has({"Unable to find sound boom in file test.aniscr at line 7"}));
    EXPECT_EQ(Arg(args, 2).type, ArgData::kString);
    EXPECT_STREQ(PoolText(Arg(args, 2).value.pointer), "txt");
    EXPECT_EQ(Arg(args, 3).type, ArgData::kEnd);

    compiler->BeginCall("f");
    compiler->AddIntArg(5);
    compiler->AddIntArg(6);
    compiler->AddStringArg("txt");
    // The second argument is an int where the declaration wants a sound. The call is refused and
    // its function number becomes -1.
    EXPECT_FALSE(compiler->EndCall());
    EXPECT_EQ(compiler->Call().function, -1);
    EXPECT_TRUE(log.Has({"Error: Argument miss-match in function call in file test.aniscr at line 7"}));

    // An effect found by the finder is held in its argument.
    static const int effect = 0;
    // The effect is static, so the lambda can use it without a capture.
    compiler->SetEffectFinder([](const vyk::Symbol& name) -> const void* {
        return name == reeltest::S("spark") ? &effect : nullptr;
    });
    Declare(AnimScriptCompiler::kStateFncs, "fx", {vyk::kArgEffect, vyk::kArgEffect});
    compiler->BeginCall("fx");
    compiler->AddStringArg("spark");
    compiler->AddStringArg("smoke");
    ASSERT_TRUE(compiler->EndCall());
    const int32_t effects = compiler->MakeArgData(compiler->Call());
    EXPECT_EQ(Arg(effects, 0).type, ArgData::kEffect);
    EXPECT_EQ(Arg(effects, 0).value.pointer, &effect);
    EXPECT_EQ(Arg(effects, 1).value.pointer, nullptr);
    EXPECT_TRUE(log.Has({"Unable to find effect smoke in file test.aniscr at line 7"}));

    // A call without arguments still gets a list, made of the end marker alone.
    const int32_t none = compiler->MakeArgData(vyk::FuncCall());
    EXPECT_EQ(Arg(none).type, ArgData::kEnd);
    // The marker is the last entry of the table, so exactly one entry was added for the empty
    // call.
    EXPECT_EQ(compiler->Args().Count(), (none - 1) / 2 + 1);
}

// A lookup with two event functions of its own, for the names of the eventfncs table.
class StepAndHitEvents : public vyk::AnimFuncLookup {
public:
    // The bodies are empty because the functions are never run here: their addresses are the keys
    // of the name map.
    static void Step(const ArgData*, void*) {}
    static void Hit(const ArgData*, void*) {}
    vyk::AnimEventFunc GetEvent(int32_t index) const override
    {
        // The index is the function's number in the eventfncs table, so this order must match the
        // order in which the test declares step and hit.
        return index == 0 ? &Step : index == 1 ? &Hit : nullptr;
    }
};

// Names are found by going from the declared number to the function in the lookup, and from its
// address to the name.
TEST_F(AnimScriptCompilerTest, EventNamesFollowTheEventTable)
{
    StepAndHitEvents events;
    AnimScriptCompiler local(&reels, nullptr, &events);
    local.SelectTable(AnimScriptCompiler::kEventFncs);
    for (const char* name : {"step", "hit"}) {
        local.BeginDeclaration(name);
        local.EndDeclaration();
    }
    vyk::EventFuncNameMap names;
    names.Set(&StepAndHitEvents::Hit, reeltest::S("old"));
    local.FillEventNames(names);
    // Two and not three: the name "old" for Hit gave way to the declared one.
    EXPECT_EQ(names.Count(), 2);
    ASSERT_NE(names.Find(&StepAndHitEvents::Hit), nullptr);
    EXPECT_STREQ(names.Find(&StepAndHitEvents::Hit)->CText(), "hit");
    EXPECT_STREQ(names.Find(&StepAndHitEvents::Step)->CText(), "step");
}

// Limits are enforced while a call or a name is being built, and going over them marks the compile
// as failed without ending it.
TEST_F(AnimScriptCompilerTest, OverlongCallsAndNamesAreCompileErrors)
{
    LogCapture log;
    // f is not declared. That does not matter, as the limit acts when an argument is added and not
    // at EndCall.
    compiler->BeginCall("f");
    for (int32_t i = 0; i < 25; ++i)
        compiler->AddIntArg(i);
    // Arguments past the limit are dropped, so the count stops at kMaxArgs.
    EXPECT_EQ(compiler->Call().argCount, vyk::FuncDecl::kMaxArgs);
    EXPECT_TRUE(compiler->Failed());
    compiler->BeginDeclaration(std::string(300, 'n').c_str());
    // The declaration still ends well, so parsing could go on. Failed() was already true from the
    // call above, so the message is what shows this second error.
    EXPECT_TRUE(compiler->EndDeclaration());
    EXPECT_TRUE(log.Has({"longer than 255"}));
}

// Each push joins its name to the current one with a colon, and each pop goes back to the outer
// name. With nothing left the current name is null and not an empty text.
TEST_F(AnimScriptCompilerTest, ExternNamesNestWithColonsAndAreBounded)
{
    compiler->PushExternName("a");
    compiler->PushExternName("b");
    EXPECT_STREQ(compiler->CurrentExternName(), "a:b");
    compiler->PopExternName();
    EXPECT_STREQ(compiler->CurrentExternName(), "a");
    compiler->PopExternName();
    EXPECT_EQ(compiler->CurrentExternName(), nullptr);
    LogCapture log;
    for (int32_t i = 0; i < 7; ++i)
        compiler->PushExternName("x");
    // Five names are kept. The sixth and seventh pushes are refused and fail the compile.
    EXPECT_STREQ(compiler->CurrentExternName(), "x:x:x:x:x");
    EXPECT_TRUE(compiler->Failed());
}

// Animations, clips, sequences, events and blends.

TEST_F(AnimScriptCompilerTest, AnimationListTakesPositionsInOrder)
{
    compiler->AddAnimation("an_a");
    // an_end takes no position, which is why an_b below is 1 and not 2.
    compiler->AddAnimation("an_end");
    compiler->AddAnimation("an_b");
    compiler->AddAnimation("an_c");
    EXPECT_EQ(compiler->AnimReelNumber("an_a"), 0);
    EXPECT_EQ(compiler->AnimReelNumber("an_b"), 1);
    EXPECT_EQ(compiler->AnimReelNumber("an_c"), 2);
    LogCapture log;
    // The three reels are used up by an_a, an_b and an_c, so this one asks for position 3, past
    // the end.
    compiler->AddAnimation("an_d");
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"anim an_d index 3 is not in etp in file test.aniscr at line 7"}));
}

TEST_F(AnimScriptCompilerTest, MultiReelIsMadeOnceAndReused)
{
    // walk, run, walk, run: the second "#" joins the same two reels again.
    vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> list;
    for (int32_t i : {0, 1, 0, 1})
        list.Add(reels[i]);
    AnimScriptCompiler twice(&list, nullptr, nullptr);
    // An animation takes the next reel of the list, and its multi form takes the one after and
    // joins the two. So an_a uses 0 and 1, and an_b uses 2 and 3.
    twice.AddAnimation("an_a");
    twice.AddMultiAnimation("an_a");
    twice.AddAnimation("an_b");
    twice.AddMultiAnimation("an_b");
    // Numbers from kUniqueReelBase up count in UniqueReels() instead of the reel list. Both labels
    // get base + 0 because they share one joined reel.
    EXPECT_EQ(twice.AnimReelNumber("an_a"), int32_t(vyk::AnimClip::kUniqueReelBase));
    EXPECT_EQ(twice.AnimReelNumber("an_b"), int32_t(vyk::AnimClip::kUniqueReelBase));
    ASSERT_EQ(twice.UniqueReels().Count(), 1);
    EXPECT_STREQ(twice.UniqueReels()[0]->GetName().CText(), "walk+run");
    // Joined reels made by the compiler stay out of the caller's list.
    EXPECT_EQ(list.Count(), 4);

    // A reel of that name registered with the animation system is used instead, at the end of the list.
    vyk::AnimationSystem* system = vyk::AnimationSystem::Create(nullptr);
    vyk::RefCountPtr<vyk::AnimReel> registered = Reel("walk+run", 4);
    system->RegisterReel(registered.Get());
    compiler->AddAnimation("an_a");
    compiler->AddMultiAnimation("an_a");
    // The fixture's list held three reels, so the registered one is added as number 3.
    EXPECT_EQ(compiler->AnimReelNumber("an_a"), 3);
    ASSERT_EQ(reels.Count(), 4);
    EXPECT_EQ(reels[3].Get(), registered.Get());
    EXPECT_TRUE(compiler->UniqueReels().IsEmpty());
    // The reel is also held by the fixture's list and outlives the system, so it is unregistered
    // before the system is destroyed.
    system->UnregisterReel(registered.Get());
    vyk::AnimationSystem::Destroy();

    LogCapture log;
    compiler->AddMultiAnimation("an_none");
    EXPECT_TRUE(log.Has({"anim an_none multi not defined test.aniscr at line 7"}));
    // an_a used positions 0 and 1. an_b now takes 2 and an_c takes 3, the reel added above, so the
    // multi form of an_b asks for 4 and fails.
    compiler->AddAnimation("an_b");
    compiler->AddAnimation("an_c");
    compiler->AddMultiAnimation("an_b");
    EXPECT_TRUE(log.Has({"anim an_b# index 4 is not in etp"}));
    EXPECT_TRUE(compiler->Failed());
}

// Shows how the two flags of DefineClip decide whether an existing clip is kept, quietly reset or
// reset with a complaint.
TEST_F(AnimScriptCompilerTest, ClipModesKeepOrResetTheClip)
{
    LogCapture log;
    compiler->AddAnimation("an_walk");
    compiler->DefineClip("cl_a", false, false);
    compiler->SetClipAnimation("an_walk");
    compiler->SetClipIn(0.25f);
    compiler->SetClipMotion(AnimScriptCompiler::kTranslation, {1, 2, 3});
    compiler->EndClip();
    // The last flag is the "+" form: it opens the existing clip again and keeps what was set, so
    // only the out time changes below.
    compiler->DefineClip("cl_a", true, true);
    EXPECT_EQ(compiler->CurrentReel(), reels[0].Get());
    compiler->SetClipOut(0.5f);
    compiler->EndClip();
    const vyk::AnimClip& kept = compiler->Clips()[0];
    EXPECT_EQ(kept.in, 0.25f);
    EXPECT_EQ(kept.out, 0.5f);
    EXPECT_EQ(compiler->Motions()[RefIndex(kept.motion)].translation.y, 2.0f);
    // A motion record starts with a scale of one, so setting a translation alone does not shrink
    // the figure to nothing.
    EXPECT_EQ(compiler->Motions()[RefIndex(kept.motion)].scale.x, 1.0f);
    EXPECT_TRUE(log.lines.empty());

    // Without the "+" the clip is reset. The first flag only silences the "already defined"
    // message, as the next call shows.
    compiler->DefineClip("cl_a", true, false);
    EXPECT_TRUE(log.lines.empty());
    compiler->DefineClip("cl_a", false, false);
    EXPECT_TRUE(log.Has({"Clip cl_a already defined"}));
    // A redefined clip reuses its entry, so its number stays valid. Its in time goes back to -1,
    // which stands for not set.
    EXPECT_EQ(compiler->Clips().Count(), 1);
    EXPECT_EQ(compiler->Clips()[0].in, -1.0f);
    EXPECT_EQ(compiler->Clips()[0].reel, nullptr);
    EXPECT_STREQ(PoolText(compiler->Clips()[0].name), "cl_a");

    // After a failed "+" there is no clip: what follows writes nothing.
    compiler->DefineClip("cl_none", false, true);
    EXPECT_TRUE(log.Has({"Clip cl_none not defined for cl_none +"}));
    compiler->SetClipIn(9.0f);
    compiler->SetClipMotion(AnimScriptCompiler::kScale, {2, 2, 2});
    compiler->BeginEvents();
    // With no clip to belong to, the events get a list of their own, and 1 is the reference to
    // list 0.
    EXPECT_EQ(compiler->EndEvents(false), 1);
    EXPECT_EQ(compiler->Clips().Count(), 1);
    EXPECT_EQ(compiler->Clips()[0].in, -1.0f);
    // The one record dates from the first definition. The scale set after the failed "+" made no
    // other.
    EXPECT_EQ(compiler->Motions().Count(), 1);
}

TEST_F(AnimScriptCompilerTest, EventsAppendOrReplaceAndKeepTheLastCall)
{
    LogCapture log;
    Declare(AnimScriptCompiler::kEventFncs, "e1");
    Declare(AnimScriptCompiler::kEventFncs, "e2", {vyk::kArgInt});
    compiler->AddAnimation("an_walk");
    compiler->DefineClip("cl_a", false, false);
    compiler->BeginEvents();
    Call(AnimScriptCompiler::kEventFncs, "e1");
    compiler->BeginCall("e2");
    compiler->AddIntArg(4);
    ASSERT_TRUE(compiler->EndCall());
    // An event takes whatever call was finished last, here e2 with its 4. The call of e1 before it
    // leaves no event behind.
    compiler->AddEvent(true, 0.5f);
    const int32_t events = compiler->EndEvents(false);
    // Ending the events switches to the expression table, so a later event call must have its
    // table selected again.
    EXPECT_EQ(compiler->CurrentTableKind(), AnimScriptCompiler::kExprFncs);
    ASSERT_EQ(compiler->EventLists()[(events - 1) / 2].events.Count(), 1);
    const vyk::EventChannel& event = compiler->EventLists()[(events - 1) / 2].events[0];
    EXPECT_EQ(event.flags, uint32_t(vyk::EventChannel::kBy));
    EXPECT_EQ(event.time, 0.5f);
    EXPECT_EQ(compiler->Args()[RefIndex(event.args)].value.integer, 4);
}

TEST_F(AnimScriptCompilerTest, ClipEventsAppendOrReplaceButBlocksKeepTheirOwn)
{
    compiler->AddAnimation("an_walk");
    compiler->DefineClip("cl_a", false, false);
    // Adds the given number of events at times 0, 1, 2 and so on, and returns the reference of the
    // list they ended up in.
    auto list = [&](int32_t count, bool replace) {
        compiler->BeginEvents();
        for (int32_t i = 0; i < count; ++i)
            compiler->AddEvent(false, float(i));
        return compiler->EndEvents(replace);
    };
    LogCapture log;
    const int32_t events = list(1, false);
    compiler->SetClipEvents(events);
    // Once the clip owns a list, further events go into it and the same reference comes back: 1 +
    // 2 = 3 events.
    EXPECT_EQ(list(2, false), events);
    EXPECT_EQ(compiler->EventLists()[(events - 1) / 2].events.Count(), 3);
    compiler->BeginTransition();
    // Inside a transition the clip is still open, yet its list must not be touched, so a new one
    // is made.
    const int32_t blockEvents = list(1, false);
    compiler->SetTransitionEvents(blockEvents);
    compiler->EndTransition();
    EXPECT_NE(blockEvents, events);
    // Replacing empties the clip's list and fills it again in place, so references to it stay
    // valid.
    EXPECT_EQ(list(1, true), events);
    EXPECT_EQ(compiler->EventLists()[(events - 1) / 2].events.Count(), 1);
    // No lookup entry for the declared number: the event keeps no function, with an error.
    EXPECT_TRUE(log.Has({"Error: fncIdx out of range of vyk and game"}));
}

// Walks through what a sequence stores: a clip number and a transition for each entry, closed by
// an entry with clip -1.
TEST_F(AnimScriptCompilerTest, SequencesTakeDefaultTransitionsCopiesAndAutoClips)
{
    LogCapture log;
    compiler->AddAnimation("an_walk");
    compiler->AddAnimation("an_run");
    compiler->BeginTransition();
    compiler->SetBlendCurve(2, 0.25f);
    const int32_t blend = compiler->EndTransition();
    compiler->SetDefaultTransition(blend);
    // Curve 2 is stored as 3. The shift by one keeps curve 0 apart from a null curve.
    EXPECT_EQ(vyk::CurveNumber(compiler->Transitions()[0].blendCurve), 3);

    compiler->DefineSeq("sq_a", false);
    // cl_walk was never defined. It is made on the spot from the animation with the same ending,
    // an_walk, with its times left unset.
    compiler->AddSeqClip("cl_walk", false, 0);
    compiler->AddSeqClip("cl_run", false, 0);
    compiler->EndSeq();
    const vyk::AnimClip& walk = compiler->Clips()[compiler->ClipIndex("cl_walk")];
    EXPECT_EQ(walk.in, -1.0f);
    EXPECT_EQ(walk.speed, 1.0f);
    EXPECT_EQ(RefIndex(walk.reel), 0);

    compiler->DefineSeq("sq_b", false);
    compiler->AddSeqSeq("sq_a", false, 0);
    compiler->AddSeqClip("cl_walk", false, 0);
    // A sequence may not copy itself. The line is reported and adds nothing.
    compiler->AddSeqSeq("sq_b", false, 0);
    compiler->EndSeq();
    EXPECT_TRUE(log.Has({"SeqLabel sq_b trying to use itself"}));
    const auto& a = compiler->Sequences()[0].entries;
    const auto& b = compiler->Sequences()[1].entries;
    ASSERT_EQ(a.Count(), 3);
    // The default transition leads from walk to run. The last clip has nothing to lead to, so its
    // transition is null.
    EXPECT_EQ(RefIndex(a[0].transition), 0);
    EXPECT_EQ(a[1].transition, nullptr);
    EXPECT_EQ(a[2].clip, -1);
    // Two entries copied from sq_a without its end marker, then cl_walk, then one marker of its
    // own.
    ASSERT_EQ(b.Count(), 4);
    EXPECT_EQ(b[0].clip, a[0].clip);
    EXPECT_EQ(b[1].clip, a[1].clip);
    EXPECT_EQ(b[2].clip, compiler->ClipIndex("cl_walk"));
    EXPECT_EQ(b[3].clip, -1);

    compiler->DefineSeq("sq_c", false);
    compiler->AddSeqClip("cl_none", false, 0);
    EXPECT_TRUE(log.Has({"ClipLabel cl_none couldn't be defined"}));
    // Zero means success here and is not the new sequence's number, since place 0 belongs to sq_a.
    EXPECT_EQ(compiler->AutoDefineSeq("sq_run"), 0);
    EXPECT_EQ(compiler->AutoDefineSeq("sq_none"), -1);
}

// Valid curves are 0 to 6. A bad one leaves the curve null and fails the compile, but the blend
// time and the motion are still stored.
TEST_F(AnimScriptCompilerTest, BlendCurveOutsideTheSevenIsAnError)
{
    LogCapture log;
    compiler->BeginTransition();
    compiler->SetBlendCurve(7, 0.5f);
    compiler->SetTransitionMotion(AnimScriptCompiler::kRotation, {0, 1, 0});
    const int32_t blend = compiler->EndTransition();
    const vyk::AnimTransition& transition = compiler->Transitions()[(blend - 1) / 2];
    EXPECT_EQ(transition.blendCurve, nullptr);
    EXPECT_EQ(transition.blendTime, 0.5f);
    EXPECT_EQ(compiler->Motions()[RefIndex(transition.motion)].rotation.y, 1.0f);
    EXPECT_TRUE(log.Has({"Blend curve 7"}));
    EXPECT_TRUE(compiler->Failed());
}

TEST_F(AnimScriptCompilerTest, ClipRangeIsCheckedAgainstTheReel)
{
    // One row: the range a script sets, the range the check must leave, and part of the expected
    // message, or null if the check must stay silent. A tiny overshoot such as -0.0005 is
    // corrected silently, while -0.002 is corrected and reported. An out time before the in time
    // is raised to it, so 0.6 to 0.4 becomes 0.6 to 0.6.
    struct Case {
        float in, out;
        float wantIn, wantOut;
        const char* message;
    };
    // The reels are 31 frames: one second.
    const Case cases[] = {
        {-0.0005f, 1.0f, 0.0f, 1.0f, nullptr},
        {-0.002f, 1.0f, 0.0f, 1.0f, "has bad in"},
        {0.0f, 1.0005f, 0.0f, 1.0f, nullptr},
        {0.0f, 1.5f, 0.0f, 1.0f, "has bad out"},
        {0.6f, 0.4f, 0.6f, 0.6f, "has out < in"},
        {2.0f, 1.0f, 1.0f, 1.0f, "has in > out"},
        {0.5f, -0.01f, 0.5f, 0.5f, "has out < in"},
    };
    compiler->AddAnimation("an_walk");
    for (const Case& c : cases) {
        // A new compiler for each row, so that the clip and its event list are again number 0.
        compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
        {
            // Swallows messages from the setup, such as the one for an event without a function.
            // The log opened after this block then holds those of the range check alone.
            LogCapture quiet;
            compiler->AddAnimation("an_walk");
            compiler->DefineClip("cl_a", false, false);
            compiler->SetClipAnimation("an_walk");
            compiler->SetClipIn(c.in);
            compiler->SetClipOut(c.out);
            compiler->BeginEvents();
            // The time lies far outside the one-second reel, so that the check has to pull it in.
            compiler->AddEvent(false, 5.0f);
            compiler->SetClipEvents(compiler->EndEvents(false));
        }
        LogCapture log;
        compiler->CheckClipRange();
        const vyk::AnimClip& clip = compiler->Clips()[0];
        EXPECT_FLOAT_EQ(clip.in, c.wantIn) << c.in;
        EXPECT_FLOAT_EQ(clip.out, c.wantOut) << c.in;
        // Works both ways: a row without a message must log nothing, and a row with one must log
        // something.
        EXPECT_EQ(log.lines.empty(), c.message == nullptr) << c.in;
        if (c.message) {
            EXPECT_TRUE(log.Has({"clip cl_a", c.message})) << c.in;
        }
        // Events past the end move to the corrected out time: in the row ending at 0.6, the event
        // goes from 5.0 to 0.6.
        EXPECT_EQ(compiler->EventLists()[0].events[0].time, clip.out) << c.in;
    }
    LogCapture log;
    compiler->DefineClip("cl_none", false, false);
    compiler->CheckClipRange();
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"clip cl_none has no animation"}));
}

// States, transitions and tests.

TEST_F(AnimScriptCompilerTest, StateListNumbersStatesOnce)
{
    LogCapture log;
    for (const char* label : {"st_a", "st_b", "st_a", "st_end", "st_c"})
        compiler->AddState(label, false);
    // The second st_a is reported and ignored, and st_end takes no number, so st_c gets 2.
    EXPECT_EQ(compiler->StateIndex("st_a"), 0);
    EXPECT_EQ(compiler->StateIndex("st_b"), 1);
    EXPECT_EQ(compiler->StateIndex("st_c"), 2);
    EXPECT_EQ(compiler->StateDefs().Count(), 3);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Has({"State st_a multiply defined in file test.aniscr at line 7"}));
    compiler->SetStartState("st_b");
    // An unknown label leaves the start state as it was, st_b.
    compiler->SetStartState("st_none");
    EXPECT_EQ(compiler->StartState(), 1);
}

// Tests are kept on a stack until their transition ends. A join takes the two on top and puts back
// one test that refers to them by number.
TEST_F(AnimScriptCompilerTest, CompositeTestBuildsOperandsInOrder)
{
    Declare(AnimScriptCompiler::kStateFncs, "a");
    Declare(AnimScriptCompiler::kStateFncs, "b");
    Declare(AnimScriptCompiler::kStateFncs, "c");
    compiler->AddState("st_x", false);
    compiler->BeginStateDef("st_x");
    // a & (b | ~c), in the order an LALR parser reduces it.
    Call(AnimScriptCompiler::kStateFncs, "a");
    compiler->PushCallTest();
    Call(AnimScriptCompiler::kStateFncs, "b");
    compiler->PushCallTest();
    Call(AnimScriptCompiler::kStateFncs, "c");
    compiler->PushCallTest();
    compiler->NegateTest();
    compiler->JoinTests(AnimScriptCompiler::kJoinOr);
    compiler->JoinTests(AnimScriptCompiler::kJoinAnd);
    compiler->AddStateTarget("st_x");
    compiler->EndStateTransition();
    compiler->EndStateDef();

    const auto& tests = compiler->Tests();
    ASSERT_EQ(tests.Count(), 5);
    // Tests are written as they are joined, the top of the stack first: c, then Not, b, Or and a.
    // The And at the root is not in this table, because the transition itself holds it.
    EXPECT_EQ(tests[0].test, lookup.GetTest(2));
    EXPECT_EQ(tests[1].test, &vyk::AnimFuncLookup::Not);
    EXPECT_EQ(tests[2].test, lookup.GetTest(1));
    EXPECT_EQ(tests[3].test, &vyk::AnimFuncLookup::Or);
    EXPECT_EQ(tests[4].test, lookup.GetTest(0));
    const vyk::AnimTransTest& transition = compiler->StateDefs()[0].transitions[0];
    EXPECT_EQ(transition.test, &vyk::AnimFuncLookup::And);
    const ArgData* operands = &compiler->Args()[RefIndex(transition.args)];
    EXPECT_EQ(operands[0].type, ArgData::kTest);
    // The operands still read left to right: first a, written last as number 4, then the Or,
    // number 3.
    EXPECT_EQ(RefIndex(operands[0].value.test), 4);
    EXPECT_EQ(RefIndex(operands[1].value.test), 3);
    ASSERT_EQ(transition.targets.Count(), 1);
    EXPECT_EQ(transition.targets[0].kind, vyk::AnimStateEntry::kGoToState);
    EXPECT_EQ(compiler->TestStackDepth(), 0);
}

// Adds one target of each kind to a single transition, and then two with unknown labels.
TEST_F(AnimScriptCompilerTest, TargetsOfEveryKind)
{
    LogCapture log;
    Declare(AnimScriptCompiler::kStateFncs, "t");
    Declare(AnimScriptCompiler::kActionFncs, "act", {vyk::kArgInt});
    compiler->AddAnimation("an_walk");
    compiler->AddState("st_a", false);
    compiler->AddState("st_b", false);
    compiler->BeginPriority("pr_p");
    compiler->EndPriority();
    compiler->DefineFuncState("fs_f");
    compiler->BeginStateDef("st_a");
    Call(AnimScriptCompiler::kStateFncs, "t");
    compiler->PushCallTest();
    // Neither the sequence nor its clip has been defined. Both are derived from an_walk.
    compiler->AddSequenceTarget("sq_walk", false, 0);
    compiler->AddStateTarget("st_b");
    compiler->AddSpawnStateTarget(3, "st_b");
    compiler->AddSpawnSequenceTarget(4, "sq_walk", false, 0);
    compiler->BeginFuncStateCall("fs_f");
    compiler->AddIntArg(1);
    compiler->AddFuncStateTarget("fs_f", false, 0);
    compiler->SelectTable(AnimScriptCompiler::kActionFncs);
    compiler->BeginCall("act");
    compiler->AddIntArg(2);
    ASSERT_TRUE(compiler->EndCall());
    compiler->AddActionTarget();
    compiler->AddStateTarget("st_none");
    compiler->AddSpawnSequenceTarget(1, "sq_none", false, 0);
    compiler->EndStateTransition();

    const auto& targets = compiler->StateDefs()[0].transitions[0].targets;
    // Eight targets were asked for. The two with unknown labels are reported and left out.
    ASSERT_EQ(targets.Count(), 6);
    const int32_t kinds[] = {1, 2, 3, 4, 5, 6};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(targets[i].kind, kinds[i]);
    EXPECT_EQ(targets[0].index, compiler->SeqIndex("sq_walk"));
    // What this field holds depends on the kind: the number given to a spawn, a reference to a
    // function state, or the address of an action function.
    EXPECT_EQ(targets[2].last, 3u);
    EXPECT_EQ(targets[3].last, 4u);
    EXPECT_EQ(targets[4].last, 1u) << "a reference to function state 0";
    EXPECT_EQ(compiler->Args()[RefIndex(targets[4].args)].value.integer, 1);
    EXPECT_EQ(targets[5].last, reinterpret_cast<uintptr_t>(lookup.GetAction(0)));
    EXPECT_TRUE(log.Has({"State st_none not defined"}));
    EXPECT_TRUE(log.Has({":Sequence sq_none not defined"}));
}

TEST_F(AnimScriptCompilerTest, DerivedStatesGetTheirOwnIndexAndInStateTest)
{
    compiler->AddState("st_a", false);
    compiler->AddState("st_b", false);
    // Named in an argument before its header: a state of its own, which the header then continues.
    compiler->BeginCall("f");
    // f need not be declared, as the call is never ended. Only the state number put into its
    // argument matters.
    compiler->AddDerivedStateArg("st_b", 3);
    EXPECT_EQ(compiler->Call().values[0].integer, 2);
    compiler->BeginDerivedStateDef("st_b", 3);
    compiler->BeginDerivedStateDef("st_a", 10);
    EXPECT_EQ(compiler->StateIndex("st_b#3"), 2);
    // The suffix is the character '0' plus the number, so 10 gives ':', the character after '9'.
    EXPECT_EQ(compiler->StateIndex("st_a#:"), 3);
    const vyk::AnimStateDef& derived = compiler->StateDefs()[2];
    EXPECT_EQ(derived.continueTest, lookup.GetTest(5));
    const ArgData* args = &compiler->Args()[RefIndex(derived.continueArgs)];
    EXPECT_EQ(args[0].value.integer, 0);
    // The second argument is the number of st_b, the state this one is derived from.
    EXPECT_EQ(args[1].value.integer, 1);
    EXPECT_STREQ(PoolText(derived.name), "st_b#3");

    LogCapture log;
    // '0' is 48, so -49 would give the character -1. The number is refused and no state is added.
    compiler->BeginDerivedStateDef("st_a", -49);
    EXPECT_TRUE(compiler->Failed());
    EXPECT_EQ(compiler->StateDefs().Count(), 4);
}

// Flagging a state in the list gives it the last finished call as its user data. A later
// SetUserData for the same state replaces both the function and the arguments.
TEST_F(AnimScriptCompilerTest, UserDataOfTheStateListIsReplacedByALaterOne)
{
    Declare(AnimScriptCompiler::kUserDataFncs, "first");
    Declare(AnimScriptCompiler::kUserDataFncs, "second", {vyk::kArgInt});
    Call(AnimScriptCompiler::kUserDataFncs, "first");
    compiler->AddState("st_a", true);
    EXPECT_EQ(compiler->UserData()[0].function, lookup.GetUserDataFunc(0));
    // No table is selected here, because Call above left the user data table selected.
    compiler->BeginCall("second");
    compiler->AddIntArg(8);
    ASSERT_TRUE(compiler->EndCall());
    compiler->SetUserData("st_a");
    const AnimScriptCompiler::StateUserData& data = compiler->UserData()[0];
    EXPECT_EQ(data.function, lookup.GetUserDataFunc(1));
    EXPECT_EQ(Arg(data.args).value.integer, 8);
    LogCapture log;
    compiler->SetUserData("st_end");
    EXPECT_TRUE(log.Has({"State st_end not defined"}));
}

TEST_F(AnimScriptCompilerTest, UnknownStateHeaderExtendsNoState)
{
    Declare(AnimScriptCompiler::kStateFncs, "t");
    compiler->AddState("st_a", false);
    LogCapture log;
    // The body of a bad header is still read to its end. Its transitions must not land in st_a,
    // the one state there is.
    for (const char* header : {"st_none", "st_end"}) {
        compiler->BeginStateDef(header);
        Call(AnimScriptCompiler::kStateFncs, "t");
        compiler->PushCallTest();
        compiler->AddStateTarget("st_a");
        compiler->EndStateTransition();
        compiler->EndStateDef();
    }
    EXPECT_TRUE(compiler->StateDefs()[0].transitions.IsEmpty());
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"State st_none not defined in file test.aniscr at line 7"}));
}

TEST_F(AnimScriptCompilerTest, EmptyTestStackDropsTheTargetsOfItsTransition)
{
    LogCapture log;
    compiler->AddState("st_a", false);
    compiler->BeginStateDef("st_a");
    // A join needs two tests, so an empty stack is reported once for each of them.
    compiler->JoinTests(AnimScriptCompiler::kJoinAnd);
    EXPECT_TRUE(log.Has({"And 1 Transition stack empty"}));
    EXPECT_TRUE(log.Has({"And 2 Transition stack empty"}));
    compiler->EndStateTransition();
    // This target waits for a transition that cannot be made for lack of a test. If it were kept,
    // it would slip into the next transition.
    compiler->AddStateTarget("st_a");
    compiler->EndStateTransition();
    EXPECT_TRUE(log.Has({"Transition stack empty in file"}));
    // The targets went with the transition that could not be made; the next one starts with none.
    EXPECT_EQ(compiler->PendingTargets().Count(), 0);
}

// Joints, bones, groups, priorities, function states and LOD.

TEST_F(AnimScriptCompilerTest, JointsCountOnFromAGivenNumber)
{
    // With the flag false the number is ignored and the count goes on from the last joint, which
    // is how jn_c becomes 6.
    compiler->AddJoint("jn_a", false, 0);
    compiler->AddJoint("jn_b", true, 5);
    compiler->AddJoint("jn_c", false, 0);
    EXPECT_EQ(compiler->JointNumber("jn_a"), 0);
    EXPECT_EQ(compiler->JointNumber("jn_b"), 5);
    EXPECT_EQ(compiler->JointNumber("jn_c"), 6);
    // The count is the highest number plus one and not how many joints were named.
    EXPECT_EQ(compiler->JointCount(), 7);
    LogCapture log;
    // 70000 does not fit in 16 bits.
    compiler->AddBone("bn_x", true, 70000);
    EXPECT_TRUE(compiler->Failed());
}

// Checks which bones a group ends up with when bones, whole trees and other groups are mixed.
TEST_F(AnimScriptCompilerTest, GroupsListBonesTreesAndGroups)
{
    LogCapture log;
    compiler->AddBone("bn_root", true, 1);
    compiler->AddBone("bn_x", true, 2);
    compiler->AddBone("bn_lone", true, 5);
    compiler->BeginGroup("gr_a");
    compiler->AddGroupBoneTree("bn_root");
    // Adding the same tree again changes nothing, while the single bone added twice below is
    // listed twice.
    compiler->AddGroupBoneTree("bn_root");
    compiler->AddGroupBone("bn_lone");
    compiler->AddGroupBone("bn_lone");
    // A group that copied itself would grow while it is being read, so this is refused and fails
    // the compile.
    compiler->AddGroupGroup("gr_a");
    compiler->EndGroup();
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"Group gr_a names itself"}));
    const vyk::Array<int32_t>& group = *compiler->Group("gr_a");
    EXPECT_EQ(std::vector<int32_t>(group.begin(), group.end()), (std::vector<int32_t>{1, 2, 3, 4, 5, 5}));

    compiler->BeginGroup("gr_b");
    compiler->AddGroupGroup("gr_a");
    compiler->AddGroupBone("bn_none");
    compiler->PushExternName("rider");
    compiler->AddGroupBoneTree("bn_root");
    compiler->AddGroupBoneRange("bn_root", "bn_x");
    // The six come from gr_a alone. The unknown bone added nothing, and neither did the tree or
    // the range, which are refused while an extern name is set.
    EXPECT_EQ(compiler->Group("gr_b")->Count(), 6);
    EXPECT_TRUE(log.Has({"Bone bn_none not defined when used"}));
    EXPECT_TRUE(log.Has({"Bone bn_root + not allowed when using externname"}));
    EXPECT_TRUE(log.Has({"Bone bn_root - bn_x not allowed when using externname"}));
}

// A priority stores one byte for each joint up to the highest one it names, and the default fills
// the gaps.
TEST_F(AnimScriptCompilerTest, PriorityBytesFillFromTheDefault)
{
    compiler->AddBone("bn_1", true, 1);
    compiler->AddBone("bn_3", true, 3);
    compiler->BeginPriority("pr_a");
    compiler->SetPriorityDefault(2);
    compiler->AddPriorityBone("bn_3", 7);
    compiler->AddPriorityBone("bn_1", 9);
    compiler->EndPriority();
    compiler->BeginPriority("pr_b");
    compiler->SetPriorityDefault(4);
    compiler->EndPriority();
    compiler->BeginPriority("pr_c");
    compiler->AddPriorityCopy("pr_a");
    compiler->AddPriorityBone("bn_1", 1);
    compiler->SetPriorityUseAnimReel();
    compiler->EndPriority();

    const auto& priorities = compiler->Priorities();
    const auto& bytes = compiler->PriorityBytes();
    EXPECT_EQ(priorities[0].count, 4);
    // Bone 3 is the highest, so there are four bytes: bones 0 and 2 get the default 2, bone 1 gets
    // 9 and bone 3 gets 7. The order of adding does not matter.
    EXPECT_EQ(std::vector<int8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<int8_t>{2, 9, 2, 7}));
    // No bones were named, so no bytes are stored and the default says it all.
    EXPECT_EQ(priorities[1].count, 0);
    EXPECT_EQ(priorities[1].defaultValue, 4);
    EXPECT_EQ(priorities[2].useAnimReel, 1);
    EXPECT_EQ(priorities[2].defaultValue, 2);
    const int32_t offset = vyk::RefNumber(priorities[2].bytes);
    // The copy has bytes of its own: changing bone 1 to 1 here left the 9 of pr_a as it was. The
    // default came along with the copy.
    EXPECT_EQ(std::vector<int8_t>(bytes.begin() + offset, bytes.begin() + offset + 4), (std::vector<int8_t>{2, 1, 2, 7}));
}

TEST_F(AnimScriptCompilerTest, FuncStateParametersAfterARedefinitionWriteNothing)
{
    LogCapture log;
    Declare(AnimScriptCompiler::kFncState, "world");
    compiler->BeginPriority("pr_p");
    compiler->EndPriority();
    compiler->DefineFuncState("fs_a");
    Call(AnimScriptCompiler::kFncState, "world");
    compiler->SetFuncStateFunction();
    compiler->SetFuncStatePriority("pr_p");
    compiler->DefineFuncState("fs_a");
    EXPECT_TRUE(log.Has({"Error::fslabel fs_a already defined"}));
    // After the refused redefinition no function state is open, so this must not reach the first
    // fs_a, whose factory and priority are checked below.
    compiler->SetFuncStatePriority("pr_none");
    ASSERT_EQ(compiler->FuncStates().Count(), 1);
    EXPECT_EQ(compiler->FuncStates()[0].factory, lookup.GetFuncStateFactory(0));
    EXPECT_EQ(RefIndex(compiler->FuncStates()[0].priority), 0);
}

// Distances are stored squared, so they can be compared without taking a square root.
TEST_F(AnimScriptCompilerTest, LodKeepsEightSquaredDistances)
{
    LogCapture log;
    compiler->BeginLod();
    for (float d : {10.0f, 20.0f, 30.0f})
        compiler->AddLod(d);
    EXPECT_EQ(compiler->LodTests()[0], 100.0f);
    EXPECT_EQ(compiler->LodTests()[2], 900.0f);
    // Slots that no distance fills hold the far value.
    EXPECT_EQ(compiler->LodTests()[3], AnimScriptCompiler::kFarDistance);
    // Starts the list again. The ninth distance is refused with an error and the eight before it
    // are kept.
    compiler->BeginLod();
    for (int32_t i = 1; i <= 9; ++i)
        compiler->AddLod(float(i));
    EXPECT_EQ(compiler->LodCount(), 8);
    EXPECT_TRUE(log.Has({"Error::Only 8 LODs supported"}));
    compiler->SetCheapLinkDist(3.0f);
    EXPECT_EQ(compiler->CheapLinkDistSqr(), 9.0f);
}

} // namespace
