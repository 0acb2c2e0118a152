/*
 * Checks how an anim-server script finds, loads and gives back the cinematic named after its
 * creature's class, and how a string-table script looks up text. The load tests compile the native
 * declarations, make a creature running the script, then call load and unload and watch the
 * creature's animation instance, the reel's reference count and the log. The factory and the idle
 * reel have to exist before a creature is made, and the creatures go first when a test ends.
 */
#include "game/script/classes/Sanimserverscript.h"
#include "game/script/classes/Sstringtable.h"
#include "game/script/tests/ShippedScriptClasses.h"

#include "tests/support/CreatureServices.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What precedes the first separator is replaced by "levels" and the separator is kept, slash or
// backslash: "a/b/c" is cut at its first slash and gives "levels/b/c". A name without a separator
// is taken whole behind an added slash, so the empty name gives "levels/".
TEST(SanimserverscriptTest, TheCinematicLivesUnderLevelsFromTheClassNamesFirstSeparatorOn)
{
    SymbolScope symbols;
    const struct {
        const char* className;
        const char* path;
    } cases[] = {
        {"crypt_gate", "levels/crypt_gate"},
        {"testcrypt/crypt_gate", "levels/crypt_gate"},
        {"testcrypt\\crypt_gate", "levels\\crypt_gate"},
        {"a/b/c", "levels/b/c"},
        {"/x", "levels/x"},
        {"", "levels/"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Sanimserverscript::CinematicPath(vyk::String::FromText(c.className)).CText(), c.path)
            << c.className;
}

// Anim-server creatures of the class "testcrypt/crypt_gate", whose cinematic is "levels/crypt_gate", two
// seconds long. Animated ones get a light-weight instance that loops a one-second idle until told
// otherwise.
class SanimserverscriptLoadTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shipped.packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/server.vys"})));
        ASSERT_EQ(shipped.packages.Compile(), "");
        vyk::AnimLite::ReelList reels(vyk::AllocKind::Animation);
        // 31 samples at 30 a second span 30 intervals, which makes the idle's one second.
        reels.Add(reeltest::PackedReel(31).Uncompressed(0, 1, 0, std::vector<float>(31, 1.0f)).Reel("idle"));
        idle = new vyk::AnimLite(reels);
        gateClass = vyk::RefCountPtr<CreatureFactory>(new CreatureFactory(
            vyk::String::FromText("testcrypt/crypt_gate"), nullptr, nullptr, vyk::String(), nullptr, vyk::String(),
            vyk::String(), CreatureFactory::ReelList(), nullptr, CreatureFactory::ResourceList()));
    }
    // The creatures go while their scripts' classes and their reels are there.
    void TearDown() override
    {
        tick->ClearAllCreatures();
        gateClass.Release();
        RemoveAllCreatureFactories();
    }

    // The cinematic, found by the animation system under its name from then on.
    void ExportCinematic()
    {
        // 61 samples at 30 a second.
        cinematic = reeltest::PackedReel(61)
                        .Uncompressed(0, 1, 0, std::vector<float>(61, 2.0f))
                        .Reel("levels/crypt_gate", animations.Get());
    }
    // A gate running the anim-server script; its animation instance, when animated, in *instance.
    Sanimserverscript* MakeGate(bool animated, vyk::AnimLiteInst** instance = nullptr)
    {
        // info holds the address of this string, which therefore has to live until the creature's
        // constructor returns.
        const vyk::String path = vyk::String::FromText("native/animserverscript");
        CreatureCreateInfo info;
        info.creatureClass = gateClass.Get();
        info.animation = animated ? idle.Get() : nullptr;
        info.scriptName = &path;
        auto* gate = ::new (vyk::AllocKind::Creature) Creature(info);
        if (instance)
            *instance = dynamic_cast<vyk::AnimLiteInst*>(gate->GetAnimationInst());
        return dynamic_cast<Sanimserverscript*>(gate->Script());
    }

    // Members are destroyed in reverse order, so the reels and the factory below are let go while
    // the animation system still exists.
    vyktest::ScopedService<vyk::AnimationSystem> animations;
    ShippedScriptPackages shipped;
    vyk::RefCountPtr<vyk::AnimLite> idle;
    vyk::RefCountPtr<vyk::AnimReel> cinematic;
    vyk::RefCountPtr<CreatureFactory> gateClass;
};

TEST_F(SanimserverscriptLoadTest, ALightWeightInstancePlaysTheCinematicFromItsStartAndASecondLoadHandsNothingOver)
{
    ExportCinematic();
    vyk::AnimLiteInst* instance = nullptr;
    Sanimserverscript* server = MakeGate(true, &instance);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(instance, nullptr);
    ASSERT_STREQ(instance->GetStateName(0), "idle");
    // A time other than zero, so that the zero expected after the load shows a restart.
    instance->SetReelTime(0.4f);

    server->LoadCinematic(0);
    EXPECT_EQ(server->Cinematic(), cinematic.Get());
    EXPECT_EQ(instance->GetReel(), cinematic.Get());
    EXPECT_EQ(instance->GetReelTime(), 0.0f);
    EXPECT_FLOAT_EQ(instance->GetReel()->GetDuration(), 2.0f);
    EXPECT_EQ(log.Count("AnimServer needs to have AnimInst"), 0) << log.All();

    // Marks the playing position: a second hand-over would put it back to 0, as the first did with
    // 0.4.
    instance->SetReelTime(0.5f);
    server->LoadCinematic(0);
    EXPECT_TRUE(log.Has({"AnimCinematic testcrypt/crypt_gate already loaded"})) << log.All();
    EXPECT_EQ(instance->GetReelTime(), 0.5f) << "the playing cinematic was not started again";
    EXPECT_EQ(server->Cinematic(), cinematic.Get());
}

TEST_F(SanimserverscriptLoadTest, UnloadCinematicGivesTheReelBackAndTheNextLoadHandsItOverAgain)
{
    ExportCinematic();
    vyk::AnimLiteInst* instance = nullptr;
    Sanimserverscript* server = MakeGate(true, &instance);
    ASSERT_NE(instance, nullptr);
    server->LoadCinematic(0);
    // Taken after the load, so the count includes the server's reference. The first unload has to
    // lower it by exactly one and the second by nothing, since the server then holds no cinematic.
    const int32_t held = cinematic->GetRefCount();

    server->UnloadCinematic();
    EXPECT_EQ(server->Cinematic(), nullptr);
    EXPECT_EQ(cinematic->GetRefCount(), held - 1);
    server->UnloadCinematic();
    EXPECT_EQ(cinematic->GetRefCount(), held - 1) << "nothing more to give back";

    // 1.5 lies inside the two-second cinematic; the return to 0 shows the reel being handed over
    // again, now that the server has none to report as already loaded.
    instance->SetReelTime(1.5f);
    server->LoadCinematic(0);
    EXPECT_EQ(server->Cinematic(), cinematic.Get());
    EXPECT_EQ(instance->GetReelTime(), 0.0f);
    EXPECT_EQ(log.Count("already loaded"), 0) << log.All();
}

TEST_F(SanimserverscriptLoadTest, WithoutAnInstanceTheServerSaysSoAndKeepsTheCinematic)
{
    ExportCinematic();
    Sanimserverscript* server = MakeGate(false);
    ASSERT_NE(server, nullptr);
    // Finding the cinematic doesn't depend on the creature's animation: the reel is kept although
    // there is nothing to play it on, and the lack is logged.
    server->LoadCinematic(0);
    EXPECT_TRUE(log.Has({"AnimServer needs to have AnimInst"})) << log.All();
    EXPECT_EQ(server->Cinematic(), cinematic.Get());
}

TEST_F(SanimserverscriptLoadTest, AMissingCinematicLeavesTheInstancePlayingAndALaterLoadTriesAgain)
{
    vyk::AnimLiteInst* instance = nullptr;
    Sanimserverscript* server = MakeGate(true, &instance);
    ASSERT_NE(instance, nullptr);
    // No cinematic is exported yet, so the lookup fails under the derived name
    // "levels/crypt_gate". With nothing to hand over, the instance stays on its idle.
    server->LoadCinematic(0);
    EXPECT_EQ(server->Cinematic(), nullptr);
    EXPECT_TRUE(log.Has({"can't open the reel file", "levels/crypt_gate"})) << log.All();
    EXPECT_STREQ(instance->GetStateName(0), "idle");
    EXPECT_EQ(log.Count("AnimServer needs to have AnimInst"), 0) << log.All();

    // A failed load leaves no mark on the server, so the same call succeeds once the animation
    // system knows the reel.
    ExportCinematic();
    server->LoadCinematic(0);
    EXPECT_EQ(instance->GetReel(), cinematic.Get());
    EXPECT_EQ(log.Count("already loaded"), 0) << log.All();
}

TEST(SstringtableTest, GetStringAnswersTheTablesTextAndEmptyForAnUnknownKeyOrNoTable)
{
    SymbolScope symbols;
    ShippedScriptPackages shipped;
    ASSERT_TRUE(shipped.packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/server.vys"})));
    ASSERT_EQ(shipped.packages.Compile(), "");
    vyk::RefCountPtr<vyk::ScriptObject> object(
        shipped.scripts->CreateObject(vyk::String::FromText("native/stringtable")));
    auto* script = dynamic_cast<Sstringtable*>(object.Get());
    ASSERT_NE(script, nullptr);
    // No table is set yet, and the lookup answers an empty string instead of failing.
    EXPECT_TRUE(script->GetString(vyk::String::FromText("hint_door")).IsEmpty());

    const std::string source = "KeywordTable { string hint_door = \"The door is barred.\"; }";
    vyk::KeywordTable keywords;
    vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(source.data()), uint32_t(source.size()),
                                S("hints.txt"), keywords);
    vyk::RefCountPtr<vyk::StringTable> table(new vyk::StringTable(keywords, Sym("crypt_hints"), nullptr));
    script->SetTable(table.Get());
    EXPECT_STREQ(script->GetString(vyk::String::FromText("hint_door")).CText(), "The door is barred.");
    // A missing key gives the same empty string as a missing table, so a caller can't tell the two
    // apart.
    EXPECT_TRUE(script->GetString(vyk::String::FromText("hint_none")).IsEmpty());
    EXPECT_TRUE(script->GetString(vyk::String()).IsEmpty());
}

} // namespace
