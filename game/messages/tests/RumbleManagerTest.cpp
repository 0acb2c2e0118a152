/*
 * Drives the rumble manager through its static calls and compares its two playlists, game and UI,
 * and the recorded output with expected text. Most tests build a manager from a small data image
 * for the length of a block; the last one loads the shipped data instead. Effects are made once
 * from the records, then play and stop calls move them in and out of the lists, and Update counts
 * each list down by its own time step. Entries and Lists turn a playlist into one string, so a
 * single comparison covers membership, order and time left.
 */
#include "game/messages/RumbleManager.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleData.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ShippedClassFixture.h"
#include "tests/support/TestRumble.h"
#include "tests/support/TestText.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace rumblemanagertest {

using vyktest::RecordingRumbleManager;
using vyktest::RumbleDataImage;
using vyktest::RumbleScope;

// Makes no effect of a record with a negative length, as a platform may refuse a record it cannot play.
class RefusingRumbleManager : public RecordingRumbleManager {
protected:
    std::unique_ptr<RumbleEffect> CreateEffect(const vyk::Symbol& name, const RumbleEffectRecord& record) override
    {
        // A length of 0 is let through, since it marks an effect that runs until stopped.
        return record.length < 0.0f ? nullptr : RecordingRumbleManager::CreateEffect(name, record);
    }
};

// "name seconds " for each entry of the playlist, "name inf " for an effect of length 0.
std::string Entries(const RumblePlaylist& playlist)
{
    std::string text;
    for (const RumblePlayEntry& entry : playlist) {
        char seconds[32];
        // %g drops trailing zeros, so 1.0 prints as 1. The steps used with this text are binary
        // fractions such as 0.125, so the times stay exact.
        std::snprintf(seconds, sizeof seconds, "%g", double(entry.remaining));
        // The choice goes by the effect's length and not by the time left, so a timed entry stuck
        // at 0 would show as 0 and not as inf.
        text += Cat(entry.effect->Name().CText(), " ", entry.effect->Length() == 0.0f ? "inf" : seconds, " ");
    }
    return text;
}

// The game playlist, then the UI playlist.
std::string Lists()
{
    // Two empty lists give "| ", the bar and its space alone.
    return Cat(Entries(RumbleManager::GamePlaylist()), "| ", Entries(RumbleManager::UIPlaylist()));
}

class RumbleManagerTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // Chosen before the base SetUp runs, so that it finds the list filled in.
        services = {EngineService::Symbols};
        EngineFixture::SetUp();
    }

    LogCapture messages;
};

TEST_F(RumbleManagerTest, CreatesAnEffectForEachNamedRecordAndReportsEveryRecordItSkips)
{
    // A record's name slot set to an offset of its own.
    const auto withName = [](std::vector<uint8_t> image, int32_t record, int32_t offset) {
        // The image starts with one RumbleDataRecord, followed by the effect records in a row,
        // each beginning with its name offset. For record 1 the write lands one effect record past
        // the header. The image is a plain byte vector, hence the memcpy.
        std::memcpy(image.data() + sizeof(RumbleDataRecord) + size_t(record) * sizeof(RumbleEffectRecord), &offset,
                    sizeof offset);
        return image;
    };
    const std::vector<uint8_t> two = RumbleDataImage({{"far", 1.0f}, {"near", 2.0f}});
    std::vector<uint8_t> unended = RumbleDataImage({{"a", 1.0f}, {"bc", 2.0f}});
    // The last byte of the image is the zero that ends "bc". Without it the name runs up to the
    // end of the image, and only that record may be lost.
    unended.back() = 'x';
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        std::vector<std::pair<const char*, float>> effects;
        const char* message;
    };
    // A bad record costs only itself: the others still load, and the message names the bad one by
    // index or name. An offset of size + 100 points past the last byte and -8 before the first,
    // and both count as having no name. A count of 1000 is cut down to the 2 records the image
    // really holds.
    const Case cases[] = {
        {"every record named", RumbleDataImage({{"Thud", 1.0f}, {"buzz", 0.0f}}), {{"thud", 1.0f}, {"buzz", 0.0f}},
         nullptr},
        {"no image", {}, {}, nullptr},
        {"a later record of a name in another case wins", RumbleDataImage({{"Thud", 1.0f}, {"THUD", 3.0f}}),
         {{"thud", 3.0f}}, "RumbleManager::CreateEffects : effect 'thud' multiply defined"},
        {"a record without a name", RumbleDataImage({{nullptr, 1.0f}, {"buzz", 2.0f}}), {{"buzz", 2.0f}},
         "RumbleManager::CreateEffects : effect[0] has no name"},
        {"a name beyond the image", withName(two, 0, int32_t(two.size()) + 100), {{"near", 2.0f}},
         "RumbleManager::CreateEffects : effect[0] has no name"},
        {"a name before the image", withName(two, 1, -8), {{"far", 1.0f}},
         "RumbleManager::CreateEffects : effect[1] has no name"},
        {"a name not ended inside the image", unended, {{"a", 1.0f}},
         "RumbleManager::CreateEffects : effect[1] has no name"},
        {"a record the platform refuses", RumbleDataImage({{"bad", -1.0f}, {"buzz", 2.0f}}), {{"buzz", 2.0f}},
         "RumbleManager::CreateEffects : failed to create effect 'bad'"},
        {"a count past the image", RumbleDataImage({{"a", 1.0f}, {"b", 2.0f}}, 1000), {{"a", 1.0f}, {"b", 2.0f}},
         "RumbleData: class 'rumbleDataBase' lists 1000 rumble effects but holds 2; the rest are ignored"},
    };
    for (const Case& c : cases) {
        // The log capture lives for the whole test, so it is emptied to count the lines of this
        // case alone.
        messages.lines.clear();
        RumbleScope<RefusingRumbleManager> rumble(c.image);
        // Comparing the count as well catches an effect that should have been skipped; the lookups
        // below only find missing ones.
        EXPECT_EQ(rumble->EffectCount(), int32_t(c.effects.size())) << c.what;
        for (const auto& [name, length] : c.effects) {
            const RumbleEffect* effect = RumbleManager::FindEffect(vyk::String::FromText(name));
            ASSERT_NE(effect, nullptr) << c.what << ": " << name;
            EXPECT_STREQ(effect->Name().CText(), name) << c.what;
            EXPECT_EQ(effect->Length(), length) << c.what << ": " << name;
        }
        // Exactly one line is allowed for a faulty image, so a record must not be reported twice.
        EXPECT_EQ(messages.lines.size(), c.message ? 1u : 0u) << c.what << ": " << messages.All();
        if (c.message) {
            EXPECT_EQ(messages.Count(c.message), 1) << c.what << ": " << messages.All();
        }
    }
}

TEST_F(RumbleManagerTest, PlayingRestartsAnEffectAtTheEndOfTheChosenListAndStoppingEndsIt)
{
    RumbleScope<> rumble{{"thud", 1.0f}, {"buzz", 0.5f}};
    EXPECT_TRUE(RumbleManager::PlayEffect(S("thud")));
    EXPECT_TRUE(RumbleManager::PlayEffect(S("buzz")));
    // Only the game step is given: thud goes from 1 to 0.75 and buzz from 0.5 to 0.25.
    RumbleManager::Update(0.25f, 0.0f);
    EXPECT_EQ(Lists(), "thud 0.75 buzz 0.25 | ");
    // Names match regardless of case. An effect sits in at most one list, so playing it here takes
    // it out of the game list and resets its 0.75 to the full 1.
    EXPECT_TRUE(RumbleManager::PlayUIEffect(S("THUD")));
    EXPECT_EQ(Lists(), "buzz 0.25 | thud 1 ") << "from the game list to the UI list, from the start";
    EXPECT_TRUE(RumbleManager::PlayEffect(S("Thud")));
    EXPECT_EQ(Lists(), "buzz 0.25 thud 1 | ") << "and back, at the end";
    EXPECT_TRUE(RumbleManager::StopEffect(S("BUZZ")));
    EXPECT_EQ(Lists(), "thud 1 | ");

    EXPECT_FALSE(RumbleManager::PlayEffect(S("rattle")));
    EXPECT_FALSE(RumbleManager::PlayUIEffect(S("rattle")));
    EXPECT_FALSE(RumbleManager::StopEffect(S("rattle")));
    // One line for each of the three failed calls above.
    EXPECT_EQ(messages.Count("Failed to find Rumble Effect 'rattle'... be sure that spelling is correct"), 3);
    EXPECT_EQ(Lists(), "thud 1 | ") << "an unknown name changes nothing";

    EXPECT_TRUE(RumbleManager::PlayUIEffect(S("buzz")));
    // Forgets the output recorded so far, so that what remains below comes from StopAll alone.
    rumble->outputs.clear();
    RumbleManager::StopAll();
    EXPECT_EQ(Lists(), "| ");
    // StopAll silences the output at once, without waiting for the next Update.
    EXPECT_EQ(rumble->outputs, std::vector<std::string>{"silence"});
}

TEST_F(RumbleManagerTest, UpdateOutputsTheUIListFirstAndTheGameListOnlyWhileTheGameRuns)
{
    RumbleScope<> rumble{{"thud", 1.0f}, {"buzz", 0.5f}};
    struct Case {
        const char* what;
        bool ui;
        float gameStep;
        bool enabled;
        const char* output;
        const char* after;
    };
    // Each case starts with thud at 1 and, if asked for, buzz at 0.5. The UI step is fixed at
    // 0.25, so buzz always ends at 0.25, while thud ends at 0.875 after a game step of 0.125 and
    // stays at 1 when the step is 0. Which list is heard does not affect the countdown.
    const Case cases[] = {
        {"the UI list wins", true, 0.125f, true, "buzz ", "thud 0.875 | buzz 0.25 "},
        {"the game list while the game runs", false, 0.125f, true, "thud ", "thud 0.875 | "},
        {"a paused game is silenced and keeps its time", false, 0.0f, true, "silence", "thud 1 | "},
        {"the UI list while the game is paused", true, 0.0f, true, "buzz ", "thud 1 | buzz 0.25 "},
        {"a disabled manager is silenced but counts down", true, 0.125f, false, "silence", "thud 0.875 | buzz 0.25 "},
    };
    for (const Case& c : cases) {
        // The manager is shared by the cases, so the lists are emptied and both effects start from
        // their full length.
        RumbleManager::StopAll();
        RumbleManager::PlayEffect(S("thud"));
        if (c.ui)
            RumbleManager::PlayUIEffect(S("buzz"));
        // Set in every case, because the switch would otherwise carry over from the one before.
        if (c.enabled)
            RumbleManager::Enable();
        else
            RumbleManager::Disable();
        EXPECT_EQ(RumbleManager::IsEnabled(), c.enabled) << c.what;
        // Cleared after the setup, since StopAll has already recorded an output of its own.
        rumble->outputs.clear();
        RumbleManager::Update(c.gameStep, 0.25f);
        EXPECT_EQ(rumble->outputs, std::vector<std::string>{c.output}) << c.what;
        EXPECT_EQ(Lists(), c.after) << c.what;
    }
}

TEST_F(RumbleManagerTest, AnEntryEndsWhenItsTimeRunsOutButAnEffectOfLengthZeroRunsUntilStopped)
{
    RumbleScope<> rumble{{"thud", 0.5f}, {"hold", 0.0f}, {"buzz", 0.25f}};
    RumbleManager::PlayEffect(S("thud"));
    RumbleManager::PlayEffect(S("hold"));
    RumbleManager::PlayUIEffect(S("buzz"));
    // thud drops from 0.5 to 0.25 and buzz from 0.25 to 0.125, each by the step of its own list.
    RumbleManager::Update(0.25f, 0.125f);
    EXPECT_EQ(Lists(), "thud 0.25 hold inf | buzz 0.125 ");
    // The same step again brings both to exactly 0, with no rounding, since all the numbers are
    // binary fractions.
    RumbleManager::Update(0.25f, 0.125f);
    EXPECT_EQ(Lists(), "hold inf | ") << "at exactly 0 an entry ends";
    // Even a huge step on both clocks leaves hold in place; only the stop below removes it.
    RumbleManager::Update(1000.0f, 1000.0f);
    EXPECT_EQ(Lists(), "hold inf | ");
    EXPECT_TRUE(RumbleManager::StopEffect(S("hold")));
    EXPECT_EQ(Lists(), "| ");
}

TEST_F(RumbleManagerTest, TheDebugListingShowsBothListsOnTheDebugTextColumnWhileItsFlagIsSet)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    vyk::MemoryOptionStore options;
    vyk::OptionStore* previous = Args::SetStore(&options);
    // The manager's Update looks up a flag of the game group, which can be set only once the group
    // is registered.
    for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature})
        DebugFlags::Register(group, GameFlagGroup(group));
    // Hands back the lines printed since the last call and clears the record, so each expectation
    // sees only its own output.
    const auto lines = [&device] {
        std::vector<std::string> texts;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
            texts.push_back(call->text.CText());
        device.ClearCalls();
        return texts;
    };
    {
        // The block ends the manager while the render device, the option store and the flag groups
        // are still in place.
        RumbleScope<> rumble{{"thud", 1.0f}, {"hold", 0.0f}, {"buzz", 0.5f}};
        RumbleManager::PlayEffect(S("thud"));
        RumbleManager::PlayEffect(S("hold"));
        // thud is left with 1 - 0.3 = 0.7. buzz is played only afterwards, so it is listed with
        // its full 0.5.
        RumbleManager::Update(0.3f, 0.0f);
        RumbleManager::PlayUIEffect(S("buzz"));
        // Called directly, the listing prints even though the debug flag is off.
        RumbleManager::DumpPlaylist();
        EXPECT_EQ(lines(), (std::vector<std::string>{"--rumble-playlist-start-\n", "thud 0.7\n", "hold inf\n",
                                                     "--rumble-playlist-UI----\n", "buzz 0.5\n",
                                                     "--rumble-playlist-end---\n"}));

        // With the UI list empty its heading disappears from the listing below, and disabling the
        // manager adds the muted line.
        RumbleManager::StopEffect(S("buzz"));
        RumbleManager::Disable();
        RumbleManager::Update(0.0f, 0.0f);
        EXPECT_TRUE(lines().empty()) << "only while the flag is set";
        DebugFlags::Set(kDebugGame, GameDebugFlag::DebugRumbleEffects);
        // Both steps are 0, so thud still shows 0.7 from before.
        RumbleManager::Update(0.0f, 0.0f);
        EXPECT_EQ(lines(), (std::vector<std::string>{"--rumble-playlist-start-\n", "----------muted---------\n",
                                                     "thud 0.7\n", "hold inf\n", "--rumble-playlist-end---\n"}));
    }
    const DebugFlagGroup empty;
    for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature})
        DebugFlags::Register(group, &empty);
    Args::SetStore(previous);
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST_F(RumbleManagerTest, OutsideTheManagersSpanEveryCallDoesNothingAndAnswersFalse)
{
    // Installed so that anything printed would be recorded and counted.
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // Run once before a manager exists and once after it is gone, with the same expectations. Even
    // Lists must work then, so both playlists have to read as empty.
    const auto nothingHappens = [&](const char* when) {
        RumbleManager::Enable();
        // The switch belongs to the manager, so Enable has nothing to turn on.
        EXPECT_FALSE(RumbleManager::IsEnabled()) << when;
        EXPECT_FALSE(RumbleManager::PlayEffect(S("thud"))) << when;
        EXPECT_FALSE(RumbleManager::PlayUIEffect(S("thud"))) << when;
        EXPECT_FALSE(RumbleManager::StopEffect(S("thud"))) << when;
        EXPECT_EQ(RumbleManager::FindEffect(S("thud")), nullptr) << when;
        RumbleManager::StopAll();
        RumbleManager::Update(1.0f, 1.0f);
        RumbleManager::DumpPlaylist();
        EXPECT_EQ(Lists(), "| ") << when;
        EXPECT_EQ(device.Calls().Count(), 0) << when;
        // With a manager an unknown name is logged; without one even that message is absent.
        EXPECT_TRUE(messages.lines.empty()) << when << ": " << messages.All();
    };
    nothingHappens("before the manager is made");
    {
        RumbleScope<> rumble{{"thud", 1.0f}, {"buzz", 0.5f}};
        // Both lists are left filled when the block ends, so the second round shows that no entry
        // outlives the manager.
        RumbleManager::PlayEffect(S("thud"));
        RumbleManager::PlayUIEffect(S("buzz"));
    }
    nothingHappens("after it is destroyed");
    vyk::RenderDevice::SetInstance(nullptr);
}

// The rumble data base class built as the game builds it, from the shipped template, tune values and
// header, with the box creature's model standing in for the one in the data.
class RumbleDataBaseClassTest : public ShippedClassFixture {};

TEST_F(RumbleDataBaseClassTest, TheShippedDataBaseHoldsEveryEffectTheGameNamesAndOneRunsUntilStopped)
{
    UseShippedClass({"rumbledatabase.etp", "rumbledatabase.tun", "list.txt"}, "rumbleDataBaseTune.h",
                    "rumbledatabaseTune.h");
    LogCapture messages;
    // No image is passed here: the manager finds its records through the shipped class set up
    // above.
    RumbleManager::Create();

    const char* const played[] = {
        "UI_rumble_option",
        "GN_burnt",
        "GN_death_water",
        "CM_attack_combo",
        "CM_attack_combo_blocked",
        "CM_attack_knockdown_small",
        "CM_attack_knockdown_small_blocked",
        "CM_attack_knockdown_large",
        "CM_attack_knockdown_large_blocked",
        "CM_attack_knockdown_huge",
        "CM_attack_knockdown_huge_blocked",
        "CM_block_normal",
        "CM_block_knocked_back",
        "CM_attack_fury",
        "CM_attack_fury_blocked",
        "CM_attack_speed_combo",
        "CM_attack_speed_combo_blocked",
        "CM_attack_speed_knockdown",
        "CM_attack_speed_knockdown_blocked",
        "CM_attack_superjump",
    };
    // Stops the test if no manager was made, because the next line dereferences it.
    ASSERT_NE(RumbleManager::Instance(), nullptr);
    // The names are all different, so an equal count together with a successful lookup of each one
    // proves that the data holds these effects and no others.
    EXPECT_EQ(RumbleManager::Instance()->EffectCount(), int32_t(std::size(played))) << messages.All();
    std::vector<std::string> untilStopped;
    for (const char* name : played) {
        const RumbleEffect* effect = RumbleManager::FindEffect(S(name));
        ASSERT_NE(effect, nullptr) << name << "\n" << messages.All();
        EXPECT_NE(dynamic_cast<const DebugRumbleEffect*>(effect), nullptr) << "the PC's effect";
        EXPECT_GE(effect->Length(), 0.0f) << name;
        EXPECT_LE(effect->Length(), 2.0f) << name;
        if (effect->Length() == 0.0f)
            untilStopped.emplace_back(name);
    }
    // Collecting the names first makes a failure list every effect of length 0, not just the
    // first.
    EXPECT_EQ(untilStopped, std::vector<std::string>{"GN_death_water"});
    // No line from the manager or the data means that no record was skipped, doubled or cut off
    // while loading.
    EXPECT_EQ(messages.Count("RumbleManager"), 0) << messages.All();
    EXPECT_EQ(messages.Count("RumbleData"), 0) << messages.All();

    // The class's behaviour is known and makes nothing: its creatures only carry the data.
    vyk::BehaviorCreator creator = vyk::BehaviorManager::Instance()->FindName(RumbleManager::kDataBaseClass);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator(), nullptr);
    // This manager was made by hand and not by a RumbleScope, so it has to be destroyed by hand as
    // well.
    RumbleManager::Destroy();
}

} // namespace rumblemanagertest
