/*
 * Exercises the creature queries: view volumes and hearing ranges, list filters, type and state
 * questions, cached line of sight, region keepers, joint heading and push sides. The view volume
 * tests work on plain values, while the others create creatures through a fixture. That fixture
 * installs callbacks which look up answers in a table each test fills, and a clock the tests set
 * by hand. Collision results are likewise set on the fixture, so a test decides what a probe hits
 * and then counts the probes. The callbacks, clock and player creator are global, so the fixture
 * clears them when it goes.
 */
#include "vykScene/query/CreatureQueries.h"

#include "vykScene/creature/LineOfSight.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <string>
#include <vector>

namespace {

using vyk::SenseSettings;
using vyk::Vec3;
using vyk::ViewVolume;
using vyk::ViewVolumeList;

using vyk::kPi;

// What each creature answers to the game's questions; creatures not listed answer nothing.
struct Answers {
    std::map<const Creature*, int32_t> types;
    std::map<const Creature*, vyk::CreatureStateAnswer> states;
    std::map<const Creature*, bool> attackable;
};
// The question callbacks are plain functions and cannot capture a fixture, so they reach the
// running test's table through this pointer. They dereference it unchecked, so they may be called
// only while a fixture is alive.
Answers* s_answers = nullptr;

// Returning false means the question went unanswered, and the output is left as the caller set it.
bool AnswerState(Creature* creature, vyk::CreatureStateAnswer* answer)
{
    auto found = s_answers->states.find(creature);
    if (found == s_answers->states.end())
        return false;
    *answer = found->second;
    return true;
}

bool AnswerType(Creature* creature, int32_t* type)
{
    auto found = s_answers->types.find(creature);
    if (found == s_answers->types.end())
        return false;
    *type = found->second;
    return true;
}

// An answer of false differs from no answer: the return value says whether there is an entry, and
// the output carries what it holds.
bool AnswerAttackable(Creature* creature, bool* attackable)
{
    auto found = s_answers->attackable.find(creature);
    if (found == s_answers->attackable.end())
        return false;
    *attackable = found->second;
    return true;
}

// The line of sight database is given this variable's address, so assigning to it moves the time
// for later queries without another SetClock call.
float s_now = 0.0f;

// Players are recognised by the function that created their top behavior, so a function of its own
// lets a test mark some creatures as players.
vyk::Behavior* CreatePlayerBehavior()
{
    return creaturetest::CreateRecordingBehavior();
}

class CreatureQueriesTest : public creaturetest::CreatureFixture {
protected:
    CreatureQueriesTest()
    {
        s_answers = &answers;
        vyk::SetCreatureQuestions({AnswerState, AnswerType, AnswerAttackable});
        s_now = 0.0f;
        vyk::LosDatabase::SetClock(&s_now);
        collision.hasGround = false;
    }
    // This body runs before the members and the base fixture are destroyed, so the callbacks are
    // withdrawn while the table they read still exists.
    ~CreatureQueriesTest() override
    {
        vyk::SetCreatureQuestions({});
        vyk::SetPlayerTopCreator(nullptr);
        vyk::LosDatabase::SetClock(nullptr);
        s_answers = nullptr;
    }

    Creature* At(const Vec3& position, const char* name = "grunt", vyk::BehaviorCreator top = nullptr)
    {
        CreatureCreateInfo info;
        // Only the address is stored, which is enough because a temporary passed by the caller
        // lives until the whole At call has finished.
        info.position = &position;
        info.topCreator = top;
        return Make(info, name);
    }

    static std::vector<Creature*> Items(const vyk::CreatureListOut& list)
    {
        return {list.begin(), list.end()};
    }

    static vyk::CreatureListOut ListOf(std::initializer_list<Creature*> creatures)
    {
        vyk::CreatureListOut list;
        for (Creature* creature : creatures)
            list.PushBack(creature);
        return list;
    }

    Answers answers;
    vyktest::DebugFlagScope flags;
};

TEST(ViewVolumeTest, TheSixTestsYawWrapAndPitchAgainstTheFullDistance)
{
    vyktest::DebugFlagScope flags;
    // The arguments are minimum and maximum range, yaw limits to the positive and negative side,
    // then pitch limits up and down. The unequal limits make a swapped pair show up in the cases
    // below.
    const ViewVolume forward(10.0f, 100.0f, 0.5f, 0.25f, 0.5f, 0.1f);
    // Both range ends are inclusive. In the wrap case the target lies at yaw -3.12 and the heading
    // is 3.13; the raw difference of -6.25 becomes about 0.03 after wrapping, well inside the
    // limit.
    const struct {
        const char* name;
        Vec3 target;
        float heading;
        bool inside;
    } cases[] = {
        {"ahead", {50, 0, 0}, 0.0f, true},
        {"nearer than the minimum", {5, 0, 0}, 0.0f, false},
        {"at the minimum", {10, 0, 0}, 0.0f, true},
        {"at the maximum", {100, 0, 0}, 0.0f, true},
        {"beyond the maximum", {100.5f, 0, 0}, 0.0f, false},
        {"positive side within", {50, 25, 0}, 0.0f, true},     // yaw 0.46
        {"positive side beyond", {50, 30, 0}, 0.0f, false},    // yaw 0.54
        {"negative side beyond", {50, -15, 0}, 0.0f, false},   // yaw -0.29
        {"negative side within", {50, -12, 0}, 0.0f, true},    // yaw -0.24
        {"heading wraps across pi", {-50, -1, 0}, kPi - 0.01f, true},
        {"behind", {-50, 0, 0}, 0.0f, false},
        {"below the downward limit", {50, 0, -6}, 0.0f, false}, // pitch -0.119
        {"above within", {50, 0, 25}, 0.0f, true},              // pitch 0.42
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyk::IsInViewVolume({0, 0, 0}, c.heading, c.target, forward), c.inside) << c.name;

    // Straight above at 10 units the pitch is pi/4 against the full distance, not pi/2.
    const ViewVolume up(0.0f, 100.0f, kPi, kPi, kPi / 4.0f + 1e-4f, 0.0f);
    // The two volumes differ only by 1e-4 on either side of pi/4, so together they pin the pitch:
    // atan2(10, 10), with the distance of 10 as the second argument.
    EXPECT_TRUE(vyk::IsInViewVolume({0, 0, 0}, 0.0f, {0, 0, 10}, up));
    const ViewVolume justBelow(0.0f, 100.0f, kPi, kPi, kPi / 4.0f - 1e-4f, 0.0f);
    EXPECT_FALSE(vyk::IsInViewVolume({0, 0, 0}, 0.0f, {0, 0, 10}, justBelow));

    // The target is the one that passed as "ahead" above, so only the flag can turn the answer to
    // false.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::CharactersAreBlind);
    EXPECT_FALSE(vyk::IsInViewVolume({0, 0, 0}, 0.0f, {50, 0, 0}, forward));
}

TEST(ViewVolumeTest, SightVolumesByLevelAndMode)
{
    SenseSettings settings{};
    // Each entry holds a range, one yaw limit used for both sides, and the pitch limits up and
    // down, with angles in degrees. Here that becomes range 100, yaw 30 both ways, pitch 20 up and
    // 10 down.
    settings.normal = {100.0f, 30.0f, 20.0f, 10.0f};
    settings.lowLevel = {40.0f, 120.0f, 45.0f, 45.0f};
    settings.highLevel = {300.0f, 60.0f, 30.0f, 30.0f};
    const float deg = 0.017453292f;
    const ViewVolume normal(0, 100, 30 * deg, 30 * deg, 20 * deg, 10 * deg);
    const ViewVolume low(0, 40, 120 * deg, 120 * deg, 45 * deg, 45 * deg);
    const ViewVolume high(0, 300, 60 * deg, 60 * deg, 30 * deg, 30 * deg);
    const ViewVolume hemisphere(0, 100, kPi / 2, kPi / 2, kPi / 2, kPi / 2);
    const ViewVolume sphere(0, 105, kPi, kPi, kPi / 2, kPi / 2);
    // The level picks the entries and the mode reshapes the normal one. Level 1 yields the high
    // entry unchanged even in mode 2. At 0.5 the low entry is added, and mode 2 stretches the
    // normal range from 100 to 105 while leaving the low one at 40.
    const struct {
        const char* name;
        int32_t mode;
        float level;
        std::vector<ViewVolume> expected;
    } cases[] = {
        {"conspicuous: the high entry alone", 2, 1.0f, {high}},
        {"exactly 0.75: one volume", 0, 0.75f, {normal}},
        {"default level: the low entry besides", 0, 0.5f, {normal, low}},
        {"mode 1 widens to a hemisphere", 1, 0.75f, {hemisphere}},
        {"mode 2 a sphere 5 % farther", 2, 0.5f, {sphere, low}},
        {"other modes leave it", 7, 0.75f, {normal}},
    };
    for (const auto& c : cases) {
        ViewVolumeList volumes;
        vyk::BuildSightVolumes(&volumes, nullptr, settings, c.mode, c.level);
        // This has to be an ASSERT: the loop below indexes the expected list once per volume and
        // would run past its end if the counts differed.
        ASSERT_EQ(volumes.Count(), int32_t(c.expected.size())) << c.name;
        size_t i = 0;
        for (const ViewVolume& v : volumes) {
            const ViewVolume& e = c.expected[i++];
            EXPECT_FLOAT_EQ(v.minRange, e.minRange) << c.name;
            EXPECT_FLOAT_EQ(v.maxRange, e.maxRange) << c.name;
            EXPECT_FLOAT_EQ(v.yawLimitPositive, e.yawLimitPositive) << c.name;
            EXPECT_FLOAT_EQ(v.yawLimitNegative, e.yawLimitNegative) << c.name;
            EXPECT_FLOAT_EQ(v.pitchLimitUp, e.pitchLimitUp) << c.name;
            EXPECT_FLOAT_EQ(v.pitchLimitDown, e.pitchLimitDown) << c.name;
        }
    }
}

// Three outcomes are told apart: some kinds are not heard at all, some carry the full range of
// 200, and the other kinds tried get the range times the factor, 200 * 0.5 = 100.
TEST(ViewVolumeTest, NoiseHearingRangeByKind)
{
    SenseSettings settings{};
    settings.hearingRange = 200.0f;
    settings.hearingFactor = 0.5f;
    for (int32_t kind : {2, 8, 9, 11, 13, 19})
        EXPECT_EQ(vyk::NoiseHearingRange(kind, settings), 0.0f) << kind;
    for (int32_t kind : {21, 22, 23})
        EXPECT_EQ(vyk::NoiseHearingRange(kind, settings), 200.0f) << kind;
    for (int32_t kind : {0, 1, 20, 24})
        EXPECT_EQ(vyk::NoiseHearingRange(kind, settings), 100.0f) << kind;
}

TEST(ViewVolumeTest, MasksAndCategories)
{
    EXPECT_EQ(vyk::kAttackableTypeMask, 0x407Fu);
    // Indexed by creature type. The nonzero values are separate bits, and 0 means the type belongs
    // to no category, which is also the answer for the out-of-range types tried below.
    const uint32_t expected[15] = {0, 1, 1, 1, 1, 1, 1, 0, 2, 2, 0, 4, 8, 16, 0};
    for (int32_t type = 0; type < 15; ++type)
        EXPECT_EQ(vyk::CreatureTypeCategory(type), expected[type]) << type;
    for (int32_t type : {-1, 15, 32, 1000})
        EXPECT_EQ(vyk::CreatureTypeCategory(type), 0u) << type;
    // The 7s are markers: an unknown side must leave the outputs alone, while side 3 overwrites
    // both with a step of (0, -1).
    int32_t x = 7;
    int32_t y = 7;
    vyk::GridStepFromSide(4, &x, &y);
    EXPECT_EQ(x, 7);
    vyk::GridStepFromSide(3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -1);
}

// A filter that accepts the creatures of a set and writes the score it is given for each.
class ScoreFilter final : public vyk::Filter {
public:
    bool Test(Creature* creature, float* score) override
    {
        auto found = scores.find(creature);
        if (found == scores.end())
            return false;
        // Here -FLT_MAX stands for accepting a creature without writing a score, so the value the
        // caller put there stays in force.
        if (found->second != -FLT_MAX)
            *score = found->second;
        return true;
    }
    std::map<const Creature*, float> scores;
};

TEST_F(CreatureQueriesTest, FilterCreaturesOrdersHighestFirstBeforeTheOldContents)
{
    Creature* a = At({0, 0, 0}, "a");
    Creature* b = At({0, 0, 0}, "b");
    Creature* c = At({0, 0, 0}, "c");
    Creature* d = At({0, 0, 0}, "d");
    Creature* old = At({0, 0, 0}, "old");
    const vyk::CreatureListOut in = ListOf({a, b, c, d});
    // Among equal scores the creature later in the input comes first. With a and c at 5 and b and
    // d at 1, the input a, b, c, d becomes c, a, d, b. What the list already held stays behind the
    // new entries.
    const struct {
        const char* name;
        std::map<const Creature*, float> scores;
        std::vector<Creature*> expected;
    } cases[] = {
        {"untouched scores reverse", {{a, -FLT_MAX}, {b, -FLT_MAX}, {d, -FLT_MAX}}, {d, b, a, old}},
        {"scores descending", {{a, 1.0f}, {b, 3.0f}, {c, 2.0f}}, {b, c, a, old}},
        {"equal scores in reverse input order", {{a, 5.0f}, {b, 1.0f}, {c, 5.0f}, {d, 1.0f}}, {c, a, d, b, old}},
        {"none accepted", {}, {old}},
    };
    for (const auto& cs : cases) {
        ScoreFilter filter;
        filter.scores = cs.scores;
        vyk::CreatureListOut out = ListOf({old});
        vyk::FilterCreatures(&out, filter, in);
        EXPECT_EQ(Items(out), cs.expected) << cs.name;
    }
}

TEST_F(CreatureQueriesTest, DistanceFiltersPutTheNearestFirstAndSkipTheViewer)
{
    Creature* viewer = At({0, 0, 0}, "viewer");
    Creature* far = At({80, 0, 0}, "far");
    Creature* near = At({20, 0, 0}, "near");
    Creature* behind = At({-20, 0, 0}, "behind");
    // The far creature is listed before the near one, so getting the near one first must come from
    // the distance and not from the input order.
    const vyk::CreatureListOut in = ListOf({viewer, far, near, behind});
    const ViewVolume ahead(0, 100, 0.5f, 0.5f, 0.5f, 0.5f);

    vyk::CreatureListOut seen;
    vyk::FilterInViewVolume(&seen, viewer, &ahead, in);
    // The viewer is left out of its own result, and the creature behind fails the yaw limit of
    // 0.5.
    EXPECT_EQ(Items(seen), (std::vector<Creature*>{near, far}));

    // With no volumes there is nothing to be inside of, so the filter accepts nobody.
    ViewVolumeList none;
    vyk::InViewVolumesFilter empty(viewer, &none);
    vyk::CreatureListOut out;
    vyk::FilterCreatures(&out, empty, in);
    EXPECT_TRUE(out.IsEmpty());

    // Nothing blocks: every other creature is in sight, nearest first.
    vyk::CreatureListOut inSight;
    vyk::FilterInLOS(&inSight, viewer, in);
    // The creatures behind and near are both 20 units away; the tie goes to the one later in the
    // input.
    EXPECT_EQ(Items(inSight), (std::vector<Creature*>{behind, near, far}));

    // The cylinder from the viewer along +x: its ends cut it off; scored along the axis from A.
    vyk::CreatureListOut inCylinder;
    vyk::FilterInCylinder(&inCylinder, viewer, {0, 0, 0}, {50, 0, 0}, 5.0f, in);
    // The axis runs from x = 0 to x = 50, so the creature at 80 lies past one end and the one at
    // -20 before the other.
    EXPECT_EQ(Items(inCylinder), (std::vector<Creature*>{near}));

    vyk::CreatureListOut nearPoint;
    vyk::CollectCreaturesNearPoint(&nearPoint, {0, 0, 0}, 20.0f, in);
    // The radius is exclusive: creatures exactly 20 away are missed at 20 and found at 20.01.
    // There is no viewer to skip here, so the creature at the point itself counts.
    EXPECT_EQ(Items(nearPoint), (std::vector<Creature*>{viewer}));
    vyk::CollectCreaturesNearPoint(&nearPoint, {0, 0, 0}, 20.01f, in);
    // The second call appends to the uncleared list, which is why the viewer appears twice.
    // Matches stay in input order, not by distance.
    EXPECT_EQ(Items(nearPoint), (std::vector<Creature*>{viewer, viewer, near, behind}));
}

TEST_F(CreatureQueriesTest, TypeAndStateQuestionsFailWhenUnanswered)
{
    Creature* soldier = At({0, 0, 0}, "soldier");
    Creature* corpse = At({0, 0, 0}, "corpse");
    Creature* crate = At({0, 0, 0}, "crate");
    Creature* silent = At({0, 0, 0}, "silent");
    Creature* odd = At({0, 0, 0}, "odd");
    // The silent creature has no entry in the tables, the odd one has a type but no state, and
    // only the corpse has an attackable answer.
    answers.types = {{soldier, 3}, {corpse, 5}, {crate, 10}, {odd, 34}};
    answers.states = {{soldier, {4, 0, 0.5f}}, {corpse, {25, 0, 0.5f}}, {crate, {0, 0, 0.5f}}};
    answers.attackable = {{corpse, false}};

    // Without an attackable answer the type mask decides, so the soldier's type 3 passes and the
    // crate's type 10 does not. The corpse's explicit false overrides its type 5, which still
    // makes it a target.
    const struct {
        Creature* creature;
        bool attackable;
        bool target;
        bool living;
        bool category1;
    } cases[] = {
        {soldier, true, true, true, true},
        {corpse, false, true, false, true},
        {crate, false, false, false, false},
        {silent, false, false, false, false},
        // Type 34 is bit 2 of the masks (mod 32), but it falls in no category.
        {odd, true, true, false, false},
    };
    for (const auto& c : cases) {
        const char* name = c.creature->Name().CText();
        EXPECT_EQ(vyk::IsAttackableCreature(c.creature), c.attackable) << name;
        EXPECT_EQ(vyk::IsTargetTypeCreature(c.creature), c.target) << name;
        EXPECT_EQ(vyk::IsLivingCreatureInTypeMask(c.creature), c.living) << name;
        EXPECT_EQ(vyk::CreatureTypeIsCategory1(c.creature), c.category1) << name;
    }

    vyk::CreatureListOut list = ListOf({soldier, corpse, crate, silent});
    vyk::RemoveDeadCreatures(&list);
    // Only the corpse, in state 25, is dropped. The silent creature stays: a creature whose state
    // is unknown is not treated as dead.
    EXPECT_EQ(Items(list), (std::vector<Creature*>{soldier, crate, silent}));
    vyk::CreatureListOut states;
    // The mask has one bit per state number. The soldier matches bit 4 and the crate bit 0, and
    // they come out in reverse input order because this filter leaves the scores equal.
    vyk::FilterMatchState(&states, 1u << 4 | 1u << 0 | 1u << 27, list);
    EXPECT_EQ(Items(states), (std::vector<Creature*>{crate, soldier})); // the silent one is unanswered
}

TEST_F(CreatureQueriesTest, PlayerListFilledFromTheRegisteredCreatorWhenEmpty)
{
    At({0, 0, 0}, "grunt");
    // No creator is registered yet, so there is nothing to search by. This failed lookup must not
    // stick, since the same call succeeds below.
    EXPECT_EQ(vyk::FindPlayerCreature(), nullptr);
    vyk::SetPlayerTopCreator(CreatePlayerBehavior);
    Creature* player = At({0, 0, 0}, "malrek", CreatePlayerBehavior);
    Creature* second = At({0, 0, 0}, "malrek2", CreatePlayerBehavior);
    // The lookup fills the cache with both players and returns the one created first, whereas the
    // search by creator below returns the last.
    EXPECT_EQ(vyk::FindPlayerCreature(), player);
    EXPECT_EQ(Tick().PlayerCache().Count(), 2);
    // The matching creature nearest the end of the live list.
    EXPECT_EQ(vyk::FindCreatureWithTopBehavior(CreatePlayerBehavior), second);
}

TEST_F(CreatureQueriesTest, SightNeedsTheVolumeOfTheTargetsLevelAndALineOfSight)
{
    Creature* viewer = At({0, 0, 0}, "viewer");
    Creature* target = At({150, 0, 0}, "target");
    SenseSettings settings{};
    // The target stands 150 away, so only the high entry with its range of 300 can reach it;
    // normal reaches 100 and low 40.
    settings.normal = {100.0f, 30.0f, 20.0f, 20.0f};
    settings.lowLevel = {40.0f, 120.0f, 45.0f, 45.0f};
    settings.highLevel = {300.0f, 60.0f, 30.0f, 30.0f};
    // One unit more than the distance, so the proximity check passes for the target; the viewer
    // against itself must still fail.
    settings.proximityRange = 151.0f;

    // Unanswered: level 0.5, the normal and low views, both short of 150; a sphere 5 % farther is too.
    EXPECT_FALSE(vyk::CreatureCanSeeCreature(viewer, target, settings, 0));
    EXPECT_FALSE(vyk::CreatureCanSeeCreature(viewer, target, settings, 2));
    // A conspicuous target is looked for with the far view.
    answers.states = {{target, {4, 0, 1.0f}}};
    EXPECT_TRUE(vyk::CreatureCanSeeCreature(viewer, target, settings, 0));
    EXPECT_FALSE(vyk::CreatureCanSeeCreature(viewer, viewer, settings, 0));
    EXPECT_TRUE(vyk::CreatureCanSeeCreatureAtLevel(viewer, target, settings, 1.0f, 0));
    // At level 0.75 the normal volume is used alone, and mode 1 widens its angles but keeps the
    // range of 100, short of the target.
    EXPECT_FALSE(vyk::CreatureCanSeeCreatureAtLevel(viewer, target, settings, 0.75f, 1));
    EXPECT_TRUE(vyk::IsWithinProximityRange(viewer, target, settings));
    EXPECT_FALSE(vyk::IsWithinProximityRange(viewer, viewer, settings));
    // A viewer turned away sees nothing.
    viewer->SetRotation({0, 0, kPi});
    // With the heading at pi the target is half a turn away, beyond the 60 degree yaw limit of the
    // high entry.
    EXPECT_FALSE(vyk::CreatureCanSeeCreature(viewer, target, settings, 0));
    viewer->SetRotation({0, 0, 0});
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::CharactersAreBlind);
    EXPECT_FALSE(vyk::CreatureCanSeeCreature(viewer, target, settings, 0));
    EXPECT_TRUE(vyk::HasLineOfSight(viewer, target)); // blindness leaves the probe alone
}

TEST_F(CreatureQueriesTest, LineOfSightIsCachedPerOrderedPairForAQuarterSecond)
{
    Creature* a = At({0, 0, 0}, "a");
    Creature* b = At({100, 0, 0}, "b");
    vyk::LosDatabase& database = vyk::LosDatabase::Global();
    const auto probes = [&] { return collision.probes.size(); };

    s_now = 10.0f;
    EXPECT_TRUE(vyk::HasLineOfSight(a, b)); // the first query probes
    ASSERT_EQ(probes(), 1u);
    // The line starts 60 above the first creature's position and ends 50 above the second's, so
    // the two directions of a pair are different lines.
    EXPECT_EQ(collision.probes[0].start.z, 60.0f);
    EXPECT_EQ(collision.probes[0].end.z, 50.0f);
    EXPECT_EQ(collision.probes[0].ignore, a);
    EXPECT_EQ(collision.probes[0].mask, 8u);
    EXPECT_EQ(collision.probes[0].options, 2u);

    // Something else now stands between them at the height of the line.
    Creature* wall = At({50, 0, 0}, "wall");
    collision.hasGround = true;
    collision.groundZ = 55.0f;
    collision.standing = wall;
    // The entry was made at 10.0 and serves until its age exceeds 0.25, so 10.25 still gives the
    // old answer despite the wall. At 10.26 a new probe hits the wall, and 10.3 reuses that result
    // without probing.
    const struct {
        const char* name;
        float now;
        size_t probes;
        bool visible;
    } steps[] = {
        {"within a quarter second", 10.2f, 1, true},
        {"exactly a quarter second", 10.25f, 1, true},
        {"beyond it", 10.26f, 2, false},
        {"cached again", 10.3f, 2, false},
    };
    for (const auto& step : steps) {
        s_now = step.now;
        EXPECT_EQ(vyk::HasLineOfSight(a, b), step.visible) << step.name;
        EXPECT_EQ(probes(), step.probes) << step.name;
    }
    // The other order is a pair of its own, probed now; a hit on the target itself counts as seen.
    collision.standing = a;
    EXPECT_TRUE(vyk::HasLineOfSight(b, a));
    EXPECT_EQ(probes(), 3u);
    // The blocked entry from 10.26 is still fresh at 10.3, so changing what the probe would hit
    // does not change this answer.
    EXPECT_FALSE(vyk::HasLineOfSight(a, b));
    EXPECT_EQ(database.Count(), 2u);
    const vyk::LosEntry* blocked = database.Find(a, b);
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->stop.z, 55.0f);
    Vec3 stop;
    EXPECT_FALSE(vyk::ProbeLineOfSight(nullptr, b, {}, {}, &stop));

    // Demolishing a creature forgets every pair it is in.
    vyk::HasLineOfSight(wall, b);
    // The stored pairs are now (a, b), (b, a) and (wall, b). Demolishing a removes the first two
    // and leaves one.
    EXPECT_EQ(database.Count(), 3u);
    a->Demolish();
    EXPECT_EQ(database.Count(), 1u);
    EXPECT_EQ(database.Find(b, a), nullptr);
    delete a; // off the tick's lists once demolished
    EXPECT_EQ(database.Count(), 1u);
}

TEST_F(CreatureQueriesTest, LineOfSightDebugDrawsRecentEntriesWhenAsked)
{
    Creature* a = At({0, 0, 0}, "a");
    Creature* b = At({100, 0, 0}, "b");
    Creature* c = At({0, 100, 0}, "c");
    s_now = 5.0f;
    vyk::HasLineOfSight(a, b);
    collision.hasGround = true;
    collision.groundZ = 55.0f;
    // The blocker is neither the viewer c nor the target b, so this second pair is recorded as
    // blocked, stopping at height 55.
    collision.standing = a;
    vyk::HasLineOfSight(c, b);
    device.ClearCalls();
    vyk::DrawLineOfSightDebug(&device);
    // Without the flag the call must draw nothing at all, even though both entries are recent.
    EXPECT_EQ(device.Calls().Count(), 0);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawLinesOfSight);
    vyk::DrawLineOfSightDebug(&device);
    // Green for the clear pair; yellow to the stop and red beyond it for the blocked one.
    const auto lines = device.CallsOf(vyk::RenderOp::DrawLine);
    ASSERT_EQ(lines.Count(), 3);
    // Lines are counted by their description, so the test does not depend on the order in which
    // the database gives its entries.
    std::map<std::string, int> described;
    for (const vyk::RenderCall* line : lines)
        ++described[line->Describe().CText()];
    EXPECT_EQ(described["DrawLine(0, 0, 60, 100, 0, 50, 0, 1, 0, 1)"], 1);
    EXPECT_EQ(described["DrawLine(0, 100, 60, 100, 0, 55, 1, 1, 0, 1)"], 1);
    EXPECT_EQ(described["DrawLine(100, 0, 55, 100, 0, 50, 1, 0, 0, 1)"], 1);
    const auto prints = device.CallsOf(vyk::RenderOp::PrintLine);
    ASSERT_EQ(prints.Count(), 1);
    EXPECT_STREQ(prints[0]->text.CText(), "num entries in LOS database = 2\n");
    device.ClearCalls();
    s_now = 5.5f; // no longer recent
    vyk::DrawLineOfSightDebug(&device);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawLine).Count(), 0);
}
TEST_F(CreatureQueriesTest, RegionKeepersSetTheirRegionsExclusionAndAreFoundByRegion)
{
    // The regions are locals of the test and die before the fixture does, so the creatures that
    // refer to them must be cleared at the end of the test body.
    RegionDBase first;
    RegionDBase second;
    RegionDBase none;
    // With the first flag set, the second picks between exclusion 1 and 2. The last case holds the
    // same flags as the second but states a size of 4, so its region keeps exclusion 0.
    const struct {
        RegionDBase* region;
        int32_t flags[2];
        int32_t size;
        int32_t exclusion;
    } cases[] = {
        {&first, {1, 0}, 8, 1},
        {&second, {1, 1}, 8, 2},
        {&none, {1, 1}, 4, 0}, // a record too short for the flags changes nothing
    };
    std::vector<Creature*> keepers;
    for (const auto& c : cases) {
        // Room for both flags is allocated in every case, including the one that reports only 4
        // bytes, so the two writes below stay in bounds.
        auto* record = static_cast<int32_t*>(::operator new(8));
        record[0] = c.flags[0];
        record[1] = c.flags[1];
        CreatureCreateInfo info;
        info.topCreator = vyk::CreateRegionKeeperBehavior;
        info.initData = record;
        info.initDataSize = c.size;
        info.region = c.region;
        keepers.push_back(Make(info, "keeper"));
        EXPECT_EQ(c.region->exclusion, c.exclusion);
    }
    EXPECT_EQ(vyk::FindRegionKeeperCreature(&first), keepers[0]);
    EXPECT_EQ(vyk::FindRegionKeeperCreature(&second), keepers[1]);
    RegionDBase empty;
    EXPECT_EQ(vyk::FindRegionKeeperCreature(&empty), nullptr);
    Tick().ClearAllCreatures(); // before their regions go
}

} // namespace

TEST_F(CreatureQueriesTest, JointHeadingFallsBackToTheOwnHeadingBeyondAQuarterTurn)
{
    // Without an animation the joint is the creature's transform, built at yaw 0; the heading is moved
    // alone so the two differ.
    Creature* creature = At({0, 0, 0});
    struct Case {
        float heading;
        float expected;
    };
    // A quarter turn is about 1.571, so -1.5 is near and 1.7 is far. 2 * pi - 0.3 wraps to -0.3
    // and counts as near; 2 * pi + 2 wraps to 2.0, which is far, and the result is the unwrapped
    // 8.28.
    const Case cases[] = {
        {0.5f, 0.0f},                           // near: the joint's yaw
        {-1.5f, 0.0f},                          // just inside a quarter turn
        {1.7f, 1.7f},                           // beyond: the own heading
        {-2.5f, -2.5f},                         // beyond, the other way
        {2.0f * kPi - 0.3f, 0.0f},              // near once wrapped
        {2.0f * kPi + 2.0f, 2.0f * kPi + 2.0f}, // far once wrapped, given back as it stands
    };
    for (const Case& c : cases) {
        creature->SetRotation({0, 0, c.heading});
        EXPECT_NEAR(vyk::GetCreatureJointHeading(creature), c.expected, 1e-5f) << c.heading;
    }
}

TEST_F(CreatureQueriesTest, PushSidesAreQuarterTurnsOfSideZero)
{
    // The pushable faces +x; side 0 wants its pusher in front of that face, facing the pushable.
    Creature* pushable = At({0, 0, 0}, "crate");
    vyk::TargetTest side0;
    side0.flags = vyk::TargetTest::kFacesViewer | vyk::TargetTest::kDistance | 0x10000u;
    // A cosine of 0.9 allows roughly 26 degrees off, far less than the 90 between neighbouring
    // sides, so a pusher cannot satisfy two sides at once.
    side0.facingViewerMinCos = 0.9f;
    side0.maxDistance = 20.0f;
    vyk::PushSideTests sides;
    // The 77 is the value Test gives back when a side passes; a failed test gives 0.
    sides.Init(77, side0);
    const float expectedYaw[] = {0.0f, 1.5707963f, 3.1415926f, 4.7123889f};
    for (int32_t side = 0; side < 4; ++side) {
        EXPECT_FLOAT_EQ(sides.Side(side).facingYawOffset, expectedYaw[side]);
        EXPECT_EQ(sides.Side(side).flags, side0.flags) << side;
    }

    // Each place lies in the direction of the side with the same index: (0, 10) is at yaw pi/2,
    // the offset of side 1. All sixteen combinations are tried, and only matching indices may
    // pass.
    const Vec3 places[] = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};
    for (int32_t place = 0; place < 4; ++place) {
        Creature* pusher = At(places[place], "pusher");
        for (int32_t side = 0; side < 4; ++side)
            EXPECT_EQ(sides.Test(pusher, pushable, side), side == place ? 77u : 0u) << place << " " << side;
    }
    // Too far, and sides that do not exist.
    Creature* far = At({30, 0, 0}, "far");
    EXPECT_EQ(sides.Test(far, pushable, 0), 0u);
    // This one stands where side 0 would accept it, so the zeros below come from the side index
    // and not from the position.
    Creature* near = At({10, 0, 0}, "near");
    EXPECT_EQ(sides.Test(near, pushable, 4), 0u);
    EXPECT_EQ(sides.Test(near, pushable, -1), 0u);
}
