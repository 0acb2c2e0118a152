/*
 * Drives the animation system end to end over in-memory files and checks what it hands out, what
 * it keeps registered and what it logs. Reels, animations and streams are requested by name,
 * requested again to see whether the registry answers, then released or closed to see the entry
 * go. Compiled animations also pass through the compiler and reader hooks that a test installs on
 * the system. Registered reels and animations live only as long as somebody holds a counted
 * reference, so the order in which handles are dropped is part of each check.
 */
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykAnim/tests/StreamTestSupport.h"
#include "vykAnim/tests/SystemTestSupport.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include "tests/support/DebugTables.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace {

using reeltest::S;
using vyk::AnimReel;
using vyk::Animation;
using vyk::AnimationSystem;
using vyk::RefCountPtr;
using systemtest::Compiles;
using systemtest::NumberAnimation;

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class AnimationSystemTest : public systemtest::SystemTest {};

TEST_F(AnimationSystemTest, ReelsAreServedByCanonicalNameAndReadOncePerLife)
{
    WriteReel("hero/walk/fast", 2.0f);
    // Upper case, dots and backslashes are folded before the lookup, so "Hero.Walk\Fast" reaches
    // the file written as "hero/walk/fast".
    RefCountPtr<AnimReel> reel = system->GetReel(S("Hero.Walk\\Fast"));
    ASSERT_TRUE(reel);
    EXPECT_STREQ(reel->GetName().CText(), "hero/walk/fast");
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, 0.0f, nullptr), 2.0f, 1e-3f);

    // Held: the second request is served from the registry, even with the file gone.
    files.backEnd->files.clear();
    // A trailing ".ani" is dropped as well, so this spelling ends at the same registry entry.
    EXPECT_EQ(system->GetReel(S("hero.walk/fast.ani")), reel);
    EXPECT_EQ(system->FindReel(S("hero/walk/fast")), reel);

    // Released: the next request reads the file again, and finds it missing now.
    reel = RefCountPtr<AnimReel>();
    // This is the last reference. The count falling to zero shows that the registry itself holds
    // none.
    EXPECT_EQ(system->GetReelCount(), 0);
    LogCapture log;
    EXPECT_FALSE(system->GetReel(S("hero.walk/fast")));
    EXPECT_TRUE(log.Has({"hero/walk/fast"})) << log.All();
    // The value differs from the first 2.0, so reading 3.0 below proves that the file was read
    // again and no old data was reused.
    WriteReel("hero/walk/fast", 3.0f);
    reel = system->GetReel(S("hero.walk/fast"));
    ASSERT_TRUE(reel);
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, 0.0f, nullptr), 3.0f, 1e-3f);
}

TEST_F(AnimationSystemTest, LoadReelTakesTheNameAsItIs)
{
    WriteReel("a/b/c", 1.0f);
    LogCapture log;
    // No folding happens here: "a.b/c" is looked for literally, and only "a/b/c" exists.
    EXPECT_FALSE(system->LoadReel(S("a.b/c")));
    RefCountPtr<AnimReel> reel = system->LoadReel(S("a/b/c"));
    ASSERT_TRUE(reel);
    // GetReel folds "A.B/C" to "a/b/c" and finds the reel that LoadReel has already registered.
    EXPECT_EQ(system->GetReel(S("A.B/C")), reel);
}

TEST_F(AnimationSystemTest, DamagedReelFilesAreReportedByName)
{
    File(vyk::kResourceAnimation, "bad") = "not a reel file at all";
    LogCapture log;
    EXPECT_FALSE(system->GetReel(S("bad")));
    // The request was for plain "bad"; the message must carry the file name with its extension.
    EXPECT_TRUE(log.Has({"bad.ani"})) << log.All();
}

// A reel whose file stores another name keeps that name and is also known by its file's name, so that
// the next request does not read the file again.
TEST_F(AnimationSystemTest, AReelStoredUnderAnotherNameIsKeptUnderItsFileNameToo)
{
    // The first argument is the file's name, the second the name stored inside it.
    WriteNamedReel("cine/jump", "jump_v2");
    LogCapture log;
    RefCountPtr<AnimReel> reel = system->GetReel(S("cine/jump"));
    ASSERT_TRUE(reel);
    EXPECT_STREQ(reel->GetName().CText(), "jump_v2");
    EXPECT_TRUE(log.Has({"Name in .ani", "jump_v2", "cine/jump"})) << log.All();
    EXPECT_EQ(system->FindReel(S("jump_v2")), reel);

    files.backEnd->files.clear();
    EXPECT_EQ(system->GetReel(S("cine/jump")), reel) << "served without the file";
    // One handle served both names. If either entry held a counted reference, the reel would
    // survive this and the count would not reach zero.
    reel = RefCountPtr<AnimReel>();
    EXPECT_EQ(system->GetReelCount(), 0) << "both entries go with the reel";
}

TEST_F(AnimationSystemTest, CompiledAnimationsAreWrittenReadBackAndRegistered)
{
    // Both hooks are needed: the compiler makes the animation that gets written, and the reader
    // turns the written form back into the one that is returned. The exact counts below rely on
    // the static counters starting at zero.
    system->SetAnimationCompiler(Compiles::Compile);
    system->SetAnimationReader(NumberAnimation::Read);
    WriteReel("idle", 1.0f);
    AnimationSystem::ReelList reels = Reels({"idle"});

    RefCountPtr<Animation> animation = system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"),
                                                            S("box"), nullptr);
    ASSERT_TRUE(animation);
    EXPECT_EQ(Compiles::count, 1);
    EXPECT_EQ(Compiles::lastPath, std::string(kRoot) + "assets/etypes/creatures/box.aniscr");
    // What plays is the copy read back; the compiled one is gone.
    EXPECT_EQ(NumberAnimation::made, 2);
    EXPECT_EQ(NumberAnimation::destroyed, 1);
    EXPECT_EQ(NumberAnimation::resolved, 1) << "the compiled one, after writing it";
    EXPECT_EQ(static_cast<NumberAnimation*>(animation.Get())->number, 101);
    // FindAnimation gives a plain pointer and adds no reference, so looking an animation up does
    // not keep it alive.
    EXPECT_EQ(system->FindAnimation(S("box")), animation.Get());

    // Registered: not compiled again.
    EXPECT_EQ(system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"), S("box"), nullptr), animation);
    EXPECT_EQ(Compiles::count, 1);

    // An animation leaves the registry when it dies.
    animation = RefCountPtr<Animation>();
    EXPECT_EQ(system->FindAnimation(S("box")), nullptr);
}

TEST_F(AnimationSystemTest, AnimationsThatCannotBeMadeAreNull)
{
    // The empty reel list shows that the failures below come from the script side.
    AnimationSystem::ReelList none(vyk::AllocKind::Animation);
    {
        LogCapture log;
        EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("box"), S("box"), nullptr));
        EXPECT_TRUE(log.Has({"no animation-script compiler", "box"}));
    }
    // From here on a compiler is present but still no reader, which moves the failure from
    // compiling to loading.
    system->SetAnimationCompiler(Compiles::Compile);
    EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("broken"), S("broken"), nullptr));
    EXPECT_EQ(system->FindAnimation(S("broken")), nullptr);
    {
        // Compiled, but the standard form cannot be read without its reader.
        LogCapture log;
        EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("box"), S("box"), nullptr));
        EXPECT_TRUE(log.Has({"AnimationLoader::Load", "box"}));
        // Compared with each other instead of a fixed number: whatever was made on the failing
        // path must also have been destroyed.
        EXPECT_EQ(NumberAnimation::destroyed, NumberAnimation::made);
    }
}

TEST_F(AnimationSystemTest, AnEmptyScriptGivesAnAnimationOfTheReelsAlone)
{
    WriteReel("walk", 1.0f);
    WriteReel("run", 2.0f);
    AnimationSystem::ReelList reels = Reels({"walk", "run"});
    // No compiler is installed in this test. An empty script name needs none, while a named script
    // without one gives null.
    RefCountPtr<Animation> created = system->CreateAnimation(reels, nullptr, vyk::String(), nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(system->FindAnimation(S("crate")), nullptr) << "CreateAnimation registers nothing";

    RefCountPtr<Animation> animation = system->GetAnimation(reels, nullptr, vyk::String(), S("crate"), nullptr);
    // The cast proves the concrete type; the assertion after it stops the test before a null
    // pointer is used.
    auto* lite = dynamic_cast<vyk::AnimLite*>(animation.Get());
    ASSERT_NE(lite, nullptr);
    EXPECT_NE(animation.Get(), created.Get());
    ASSERT_EQ(lite->GetReels().Count(), 2);
    EXPECT_EQ(lite->GetReels()[0], reels[0]);
    EXPECT_EQ(lite->GetReels()[1], reels[1]);
    EXPECT_EQ(system->FindAnimation(S("crate")), animation.Get());
    // Holds only while `created` is still alive, since it accounts for one of the three
    // references.
    EXPECT_EQ(reels[0]->GetRefCount(), 3) << "the list, the created animation and the registered one";
}

// The written light form read back from damaged bytes: another version or kind reads nothing further;
// a count past the data is reported with the animation's name.
TEST_F(AnimationSystemTest, DamagedLightFormsAreRefused)
{
    // A null message marks the cases where reading must stop early; the last case has a valid
    // header but claims 1000 entries with no bytes behind it.
    const struct {
        const char* what;
        int32_t version;
        int32_t kind;
        int32_t count;
        const char* message;
    } cases[] = {{"other version", 1, 1, 0, nullptr},
                 {"other kind", 0, 2, 0, nullptr},
                 {"count beyond the data", 0, 1, 1000, "AnimLite::Read"}};
    for (const auto& entry : cases) {
        reeltest::Written written;
        written.Out().WriteInt32(entry.version).WriteInt32(entry.kind).WriteInt32(entry.count);
        std::vector<uint8_t> bytes = written.Bytes();
        LogCapture log;
        vyk::MemResourceInput* input = written.Input(bytes);
        EXPECT_EQ(system->GetAnimationLoader().Load(*input, S("lite")), nullptr) << entry.what;
        EXPECT_TRUE(log.Has({"AnimationLoader::Load", "lite"})) << entry.what;
        // Each input is three 4-byte integers, 12 bytes in all. A wrong version stops after the
        // first and leaves 8; a right version with a wrong kind stops after the second and leaves
        // 4.
        if (entry.message)
            EXPECT_TRUE(log.Has({entry.message, "lite"})) << entry.what;
        else
            EXPECT_EQ(input->BytesLeft(), entry.version == 0 ? 4u : 8u) << entry.what << ": read no further";
    }
}

TEST_F(AnimationSystemTest, StreamsAreOpenedByNameAdvancedEachFrameAndClosed)
{
    streamtest::SanFile file(4);
    // The first value is 1.0 and record n holds 1.0 + n, so the value read back tells which frame
    // the stream has reached.
    file.Raw(0, 1.0f);
    for (int32_t frame = 1; frame <= 10; ++frame)
        file.Record().Float(0, 1.0f + float(frame));
    File(vyk::kResourceStreamedAnimation, "cine/intro") = Text(file.Bytes());

    vyk::AnimStream* stream = system->OpenStream(S("cine/intro"));
    ASSERT_TRUE(stream->IsOpen());
    EXPECT_EQ(system->OpenStream(S("cine/intro")), stream);
    FakeAnimationInst instance;
    // Setting a time for the instance also ties it to the stream, which is why closing the stream
    // later reaches it.
    stream->SetInstanceTime(&instance, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
        system->Update(1.0f / 30.0f);
    // Three updates of 1/30 second bring the stream to frame 3, whose value is 1 + 3 = 4.
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 4.0f, 1e-2f);

    LogCapture log;
    vyk::AnimStream* missing = system->OpenStream(S("cine/none"));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_TRUE(log.Has({"Unable to open AnimStream", "cine/none.san"})) << log.All();
    EXPECT_EQ(system->FindStream(S("cine/none")), missing) << "registered all the same";
    // A registered stream that never opened must get through an update too.
    system->Update(1.0f / 30.0f);

    system->CloseStream(stream);
    EXPECT_EQ(system->FindStream(S("cine/intro")), nullptr);
    // Closing leaves exactly one request on the attached instance.
    ASSERT_EQ(instance.requests.size(), 1u);

    // A stream still open when the system goes is closed with it.
    FakeAnimationInst late;
    missing->AddInstance(&late);
    // The fixture's `system` pointer is dead after this, so the checks below use only the static
    // accessor and the local instance.
    AnimationSystem::Destroy();
    EXPECT_EQ(AnimationSystem::Instance(), nullptr);
    EXPECT_EQ(late.requests.size(), 1u);
}

TEST_F(AnimationSystemTest, TheFunctionLookupIsForwarded)
{
    EXPECT_EQ(system->GetTest(1025), vyk::AnimFuncLookup::Or);
    EXPECT_EQ(system->GetAction(0), system->GetLookup().GetAction(0));
    EXPECT_NE(system->GetFuncStateFactory(3), nullptr);
    EXPECT_EQ(system->GetUserDataFunc(0)(nullptr, 0, nullptr), nullptr);
    // FuncIndex is the reverse lookup: given a function and the kind of table to search, it
    // returns the index the function was fetched with. GetTest(6) gives 6 under kind 3, but -1
    // under kinds 6 and -1, and a null function gives -1 as well.
    const struct {
        const void* function;
        int32_t kind;
        int32_t expected;
    } cases[] = {
        {reinterpret_cast<const void*>(system->GetAction(3)), 0, 3},
        {system->GetFuncStateFactory(8), 1, 8},
        {reinterpret_cast<const void*>(system->GetTest(1026)), 3, 1026},
        {reinterpret_cast<const void*>(system->GetTest(6)), 3, 6},
        {reinterpret_cast<const void*>(system->GetUserDataReader(0)), 5, 0},
        {reinterpret_cast<const void*>(system->GetTest(6)), 6, -1},
        {reinterpret_cast<const void*>(system->GetTest(6)), -1, -1},
        {nullptr, 2, -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(system->FuncIndex(entry.function, entry.kind), entry.expected) << "kind " << entry.kind;
}

// Uses no fixture, because the system is built directly on the stack and its destruction at the
// end of the scope is what is being observed.
TEST(AnimationSystemLookupTest, TheSystemOwnsTheLookupItIsGiven)
{
    // Raises the caller's flag when destroyed. The flag is declared outside the system's scope, so
    // it is still valid when the destructor writes to it.
    struct CountingLookup : vyk::AnimFuncLookup {
        explicit CountingLookup(bool* gone) : gone(gone) {}
        ~CountingLookup() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        AnimationSystem system(new CountingLookup(&gone));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

TEST_F(AnimationSystemTest, TheAnimReelsTableListsEveryRegisteredReel)
{
    vyk::DebugManager::Startup();
    // The fixture's system was created before the debug manager started, so it is replaced by one
    // created while the manager is running.
    AnimationSystem::Destroy();
    system = AnimationSystem::Create(nullptr);
    WriteReel("walk", 1.0f, 4);
    // The handle has to stay alive until the table is formatted, or the reel would leave the
    // registry and have no row.
    RefCountPtr<AnimReel> walk = system->GetReel(S("walk"));
    vyk::Debug::Table* table = vyktest::FindDebugTable("AnimReels");
    ASSERT_NE(table, nullptr);
    const std::string text = vyk::DebugManager::FormatTable(*table).CText();
    EXPECT_NE(text.find("Name\tNum Channels\tNum Frames\tSize"), std::string::npos) << text;
    // One channel of four frames: 1 * (4 + 3) * 4 + 16 bytes.
    EXPECT_NE(text.find("walk\t1\t4\t44"), std::string::npos) << text;
    // Teardown runs in reverse: the reel first, then the system, then the debug manager. The
    // fixture's pointer is cleared so that it does not refer to the destroyed system.
    walk = RefCountPtr<AnimReel>();
    AnimationSystem::Destroy();
    system = nullptr;
    vyk::DebugManager::Shutdown();
}

} // namespace
