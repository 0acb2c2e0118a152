/*
 * Checks how detector scripts sense creatures: the events a script handles decide which sensor it
 * gets, and what the sensor or the detector volume finds comes back as script events. The fixture
 * registers a player and a monster as sensed creatures, and the tests place them around a detector
 * creature named eye. Time passes only through the process messages a test sends, so the sensor's
 * period can be checked exactly. The script bodies append a digit for each event to an integer,
 * which the tests read to learn both the kind and the order of events.
 */
#include "game/scriptclasses/detector/Sdetectorscript.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "tests/support/CreatureServices.h"
#include "tests/support/GameMsgTypeScope.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sdetectorscripttest {

using vyk::String;

// Detector scripts that log their events as digits, newest last: 2 player in range, 3 creature in range, 4
// into sight, 5 out of sight, 6 detected; "last" is the name the latest event gave.
const char* const kPackage = R"(
script Eye : DetectorScript
{
    data int order;
    data string last;
    data float heard;
    sequence start()
    {
        AddDistanceMark(300.0);
        AddDistanceMark(100.0);
        AddDistanceMark(300.0);
    }
    function void onplayerinrange(Creature c, float d)
    {
        set order = order * 10 + 2;
        set heard = d;
    }
    function void oncreatureinrange(string name, float d)
    {
        set order = order * 10 + 3;
        set last = name;
    }
    function void oncreatureinsight(string name, float d)
    {
        set order = order * 10 + 4;
        set last = name;
    }
    function void oncreatureleftsight(string name, float d)
    {
        set order = order * 10 + 5;
        set last = name;
    }
    function void oncreaturedetected(string name)
    {
        set order = order * 10 + 6;
        set last = name;
    }
}
script PlayerOnly : DetectorScript
{
    function void onplayerinrange(Creature c, float d)
    {
    }
}
script Deaf : DetectorScript
{
    data int order;
    data string last;
    function void oncreaturedetected(string name)
    {
        set order = order * 10 + 6;
        set last = name;
    }
}
script Watchful : DetectorScript
{
Awake:
    function void oncreatureleftsight(string name, float d)
    {
    }
}
)";

class SdetectorscriptTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    SdetectorscriptTest() : scripts(vyk::ScriptManager::Create())
    {
        RegisterShippedGameClasses(*scripts);
    }
    // The creatures leave the sensing registry before they are cleared, so that it keeps no
    // pointers to them. The packages are emptied before the script manager goes, since members
    // would otherwise be destroyed only after this body.
    ~SdetectorscriptTest() override
    {
        for (Creature* creature : {player, monster})
            SensedCreatures::Unregister(creature);
        tick->ClearAllCreatures();
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    void SetUp() override
    {
        ASSERT_TRUE(packages.Add("native", ShippedGameDeclarations()));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        player = Make("malrek");
        monster = Make("ghoul");
        // The types tell the two apart later: a band change of the player raises the creature
        // event and the player event, one of the ghoul only the creature event.
        SensedCreatures::Register(player, Sdetectorscript::kPlayerType);
        SensedCreatures::Register(monster, 1);
    }

    Creature* Make(const char* name, const char* path = nullptr, const std::vector<int32_t>& record = {})
    {
        const String text = String::FromText(name);
        const String scriptName = String::FromText(path ? path : "");
        CreatureCreateInfo info;
        info.name = &text;
        info.scriptName = path ? &scriptName : nullptr;
        void* initData = nullptr;
        if (!record.empty()) {
            // The record is copied into a block of its own, with its size given in bytes. An empty
            // record leaves the init data unset, which is the case of a creature made without any.
            initData = vyk::Alloc(record.size() * sizeof(int32_t), vyk::AllocKind::Creature);
            std::memcpy(initData, record.data(), record.size() * sizeof(int32_t));
            info.initData = initData;
            info.initDataSize = int32_t(record.size() * sizeof(int32_t));
        }
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // ASSERT cannot be used in a function that returns a value, so a wrong script type is only
    // reported here and callers check for null themselves.
    Sdetectorscript* Detector(const char* path, const std::vector<int32_t>& record = {})
    {
        Creature* eye = Make("eye", path, record);
        auto* detector = dynamic_cast<Sdetectorscript*>(eye->Script());
        EXPECT_NE(detector, nullptr) << path;
        return detector;
    }
    // Advances the detector by dt seconds in a single step and expects the message to be handled.
    static void Frame(Sdetectorscript* detector, float dt)
    {
        vyk::ProcessMsg step(dt, 1.0f);
        EXPECT_TRUE(detector->HandleMsg(step));
    }
    // Reading also resets the variable, so each check sees only the events since the last one. The
    // earliest event is the leading digit: 3 followed by 2 reads as 32.
    static int32_t Order(Sdetectorscript* detector)
    {
        const int32_t order = ScriptMember<int32_t>(*detector, "order");
        SetScriptMember<int32_t>(*detector, "order", 0);
        return order;
    }
    static std::string Last(Sdetectorscript* detector)
    {
        const auto* text = ScriptMember<vyk::String*>(*detector, "last");
        // The variable may hold no string before the first event has set it; this then reads as
        // empty text.
        return text ? text->CText() : "";
    }

    GameMsgTypeScope gameMsgTypes;
    vyk::ScriptManager* scripts;
    SourcePackages packages;
    Creature* player = nullptr;
    Creature* monster = nullptr;
};

TEST_F(SdetectorscriptTest, TheHandledSensingEventsChooseTheSensorsKindsAndModes)
{
    // Range events ask for bands and sight events for sight. A script that handles only the
    // player's range event gets a mask for the player alone, and one with no sensing event, such
    // as Deaf, gets no sensor at all.
    const struct {
        const char* path;
        bool sensor;
        uint32_t mask;
        int32_t modes;
    } cases[] = {
        {"test/eye", true, vyk::kTargetTypeMask, CreatureSensor::kBands | CreatureSensor::kSight},
        {"test/playeronly", true, Sdetectorscript::kPlayerOnlyMask, CreatureSensor::kBands},
        {"test/watchful", true, vyk::kTargetTypeMask, CreatureSensor::kSight},
        {"test/deaf", false, 0, 0},
    };
    for (const auto& c : cases) {
        Sdetectorscript* detector = Detector(c.path);
        ASSERT_NE(detector, nullptr);
        const CreatureSensor* sensor = detector->Sensor();
        ASSERT_EQ(sensor != nullptr, c.sensor) << c.path;
        if (sensor) {
            EXPECT_EQ(sensor->TypeMask(), c.mask) << c.path;
            EXPECT_EQ(sensor->Modes(), c.modes) << c.path;
            EXPECT_EQ(sensor->Range(), Sdetectorscript::kSensorRange);
            EXPECT_EQ(sensor->Period(), Sdetectorscript::kSensorPeriod);
        }
    }
    // A body in some state counts; a name that is no method, or a method left native, does not.
    Sdetectorscript* watchful = Detector("test/watchful");
    EXPECT_TRUE(watchful->HasEventHandler("oncreatureleftsight"));
    EXPECT_FALSE(watchful->HasEventHandler("oncreatureinsight"));
    EXPECT_FALSE(watchful->HasEventHandler("nosuchevent"));
}

TEST_F(SdetectorscriptTest, TheInitRecordGivesAllSixteenSettingsOnlyWhenItSaysSoAndHoldsThem)
{
    // The record is one leading word that says settings follow, then the sixteen settings.
    std::vector<int32_t> full{Sdetectorscript::kInitRecordHasSettings};
    for (int32_t i = 0; i < Sdetectorscript::kSenseSettingCount; ++i) {
        const float value = float(i + 1);
        int32_t word = 0;
        // The bits of the float are copied into the word. A plain conversion would store the
        // number instead, and 1.0 would no longer read back as 1.0.
        std::memcpy(&word, &value, sizeof word);
        full.push_back(word);
    }
    std::vector<int32_t> otherKind = full;
    // Only the leading word differs from the full record, so a rejection can only come from it.
    otherKind[0] = 2;
    // Eight words hold the leading word and seven settings, too few, so the defaults have to stay
    // for all sixteen and not just for the missing ones.
    const std::vector<int32_t> shortRecord(full.begin(), full.begin() + 8);
    const struct {
        const char* label;
        std::vector<int32_t> record;
        bool given;
    } cases[] = {
        {"none", {}, false}, {"full", full, true}, {"other kind", otherKind, false}, {"short", shortRecord, false}};
    for (const auto& c : cases) {
        Sdetectorscript* detector = Detector("test/eye", c.record);
        ASSERT_NE(detector, nullptr);
        const auto& settings = detector->SenseSettings();
        for (int32_t i = 0; i < Sdetectorscript::kSenseSettingCount; ++i)
            EXPECT_EQ(settings[size_t(i)], c.given ? float(i + 1) : Sdetectorscript::kDefaultSenseSettings[size_t(i)])
                << c.label << " " << i;
        // The first setting has to reach the sensor as its normal range, whether it came from the
        // record or from the defaults.
        EXPECT_EQ(detector->Sensor()->Settings().normal.range, settings[0]) << c.label;
        // The settings were read by reference from the detector, so the creatures are cleared only
        // after the last comparison.
        tick->ClearAllCreatures();
    }
}

TEST_F(SdetectorscriptTest, BandChangesRaiseTheRangeEventsAtOnceThenAtMostEveryQuarterSecond)
{
    player->SetPosition({500.0f, 0.0f, 0.0f});
    monster->SetPosition({0.0f, 0.0f, 2000.0f});
    Sdetectorscript* detector = Detector("test/eye");
    ASSERT_NE(detector, nullptr);
    const vyk::Array<float>& marks = detector->Sensor()->Marks();
    // The script adds 300, 100 and 300 in its start sequence; the sensor keeps them sorted and
    // without the repeat.
    ASSERT_EQ(marks.Count(), 2) << "a mark added twice is kept once";
    EXPECT_EQ(marks[0], 100.0f);
    EXPECT_EQ(marks[1], 300.0f);
    // Behind the eye: out of its sight, so only the range events.
    player->SetPosition({-500.0f, 0.0f, 0.0f});

    // Even a very short first frame makes the sensor look. The far monster adds no digit.
    Frame(detector, 0.01f);
    EXPECT_EQ(Order(detector), 32) << "the first frame raises the newly tracked player: 23, then 22";
    EXPECT_EQ(Last(detector), "malrek");
    EXPECT_EQ(ScriptMember<float>(*detector, "heard"), 500.0f);

    player->SetPosition({-250.0f, 0.0f, 0.0f});
    // The move from 500 to 250 crosses the mark at 300, but 0.2 seconds is less than the
    // quarter-second period. The next 0.1 brings the sum to 0.3 and the events arrive.
    Frame(detector, 0.2f);
    EXPECT_EQ(Order(detector), 0) << "the sensor has not looked again";
    Frame(detector, 0.1f);
    EXPECT_EQ(Order(detector), 32);
    // This frame is long enough for another look, so the silence is due to the unchanged band.
    Frame(detector, 0.3f);
    EXPECT_EQ(Order(detector), 0) << "the band did not change";

    // The monster's band changes raise its range event alone.
    monster->SetPosition({-50.0f, 0.0f, 0.0f});
    Frame(detector, 0.3f);
    EXPECT_EQ(Order(detector), 3);
    EXPECT_EQ(Last(detector), "ghoul");

    detector->ClearDistanceMarks();
    EXPECT_TRUE(detector->Sensor()->Marks().IsEmpty());
}

TEST_F(SdetectorscriptTest, CreaturesComingIntoAndLeavingSightRaiseTheirEventsBeforeTheRangeEvents)
{
    // Without the player every digit below belongs to the ghoul.
    SensedCreatures::Unregister(player);
    monster->SetPosition({0.0f, 0.0f, 5000.0f});
    Sdetectorscript* detector = Detector("test/eye");
    ASSERT_NE(detector, nullptr);
    Frame(detector, 0.01f);
    EXPECT_EQ(Order(detector), 0);

    monster->SetPosition({200.0f, 0.0f, 0.0f});
    Frame(detector, 0.3f);
    EXPECT_EQ(Order(detector), 43) << "into sight, then newly in range";
    // The distance stays 200, so the band is the same and only the loss of sight is reported.
    monster->SetPosition({-200.0f, 0.0f, 0.0f});
    Frame(detector, 0.3f);
    EXPECT_EQ(Order(detector), 5);
    EXPECT_EQ(Last(detector), "ghoul");
}

TEST_F(SdetectorscriptTest, ADetectorWithoutSensingEventsStillReportsWhatItsVolumeTouches)
{
    Sdetectorscript* detector = Detector("test/deaf");
    ASSERT_NE(detector, nullptr);
    // This detector has no sensor, so both calls have to cope with its absence, and a whole second
    // of time raises nothing.
    detector->AddDistanceMark(10.0f);
    detector->ClearDistanceMarks();
    Frame(detector, 1.0f);
    EXPECT_EQ(Order(detector), 0);

    vyk::ContactReport reports[3];
    // The middle report stays empty on purpose. The two touched creatures give 66, and the player,
    // being last in the array, leaves its name.
    reports[0].other.collideable = monster;
    reports[2].other.collideable = player;
    vyk::DetectorResultsMsg results(3, reports);
    EXPECT_TRUE(detector->HandleMsg(results));
    EXPECT_EQ(Order(detector), 66) << "one event per creature touched, none for the empty contact";
    EXPECT_EQ(Last(detector), "malrek");
    // The message carries a count of 2 but no reports to read, so the count alone must not lead to
    // any event.
    vyk::DetectorResultsMsg counted(2);
    EXPECT_TRUE(detector->HandleMsg(counted));
    EXPECT_EQ(Order(detector), 0) << "a count without contacts reports nothing";
}

} // namespace sdetectorscripttest
