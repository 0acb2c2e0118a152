#include "game/world/missiles/MissileBehavior.h"
#include "game/world/missiles/MissileLauncher.h"
#include "game/world/missiles/TurretTrackBehavior.h"

#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameMsgTypes.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace missiletest {

using vyk::Vec3;

// Walls across the x axis: a line probe moving up x that crosses one stops at it and reports its
// collideable (null for the world).
class WallsAcrossX final : public vyk::CollisionManager {
public:
    struct Wall {
        float x;
        vyk::Collideable* owner;
    };
    bool Probe(const Vec3& start, const Vec3& delta, Vec3* end, float, const vyk::Collideable*,
               vyk::ProbeResult* result, uint32_t, const vyk::ProbeOptions&) override
    {
        const Wall* nearest = nullptr;
        for (const Wall& wall : walls)
            if (start.x <= wall.x && start.x + delta.x >= wall.x && (!nearest || wall.x < nearest->x))
                nearest = &wall;
        if (!nearest)
            return false;
        const float t = delta.x != 0.0f ? (nearest->x - start.x) / delta.x : 0.0f;
        *end = start + delta * t;
        if (result) {
            result->collideable = nearest->owner;
            result->jointId = 5;
        }
        return true;
    }
    std::vector<Wall> walls;
};

// What a creature in the way is told: the impacts and attachments, answered when it takes them.
class Struck final : public ZR2CreatureBehavior {
public:
    bool HandleMissileImpact(MissileImpactMsg& msg) override
    {
        impacts.push_back(msg);
        return takesImpacts;
    }
    bool HandleAttachMissile(AttachMissileMsg& msg) override
    {
        attachedBones.push_back(msg.bone);
        return true;
    }
    bool HandleAttackStopping(AttackStoppingMsg&) override
    {
        ++stops;
        return true;
    }
    std::vector<MissileImpactMsg> impacts;
    std::vector<int32_t> attachedBones;
    int32_t stops = 0;
    bool takesImpacts = true;
};

class MissileTest : public ::testing::Test {
protected:
    MissileTest()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        RegisterWorldBehaviors();
        behaviors->Register("struck", vyk::CreateBehaviorOf<Struck>);
        AddClass("body", "struck", {});
        AttachedMissileRegistry::Create();
        vyk::GlobalRandom.Seed(777);
    }
    ~MissileTest() override
    {
        AttachedMissileRegistry::Destroy();
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
    }
    static void AddClass(const char* name, const char* behavior, const std::vector<int32_t>& words)
    {
        void* copy = nullptr;
        if (!words.empty()) {
            copy = operator new(words.size() * sizeof(int32_t));
            std::memcpy(copy, words.data(), words.size() * sizeof(int32_t));
        }
        auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr,
                                            vyk::String::FromText(behavior), copy, vyk::String(), vyk::String(), {},
                                            nullptr, {});
        factory->SetTuneDataSize(int32_t(words.size() * sizeof(int32_t)));
    }
    static Creature* Spawn(const char* className, const Vec3& at, const char* name, void* record = nullptr)
    {
        return SpawnCreatureScaled(vyk::String::FromText(className), at, Vec3(), Vec3{1, 1, 1}, record,
                                   vyk::String::FromText(name));
    }
    static int32_t FloatWord(float value) { return std::bit_cast<int32_t>(value); }
    // A missile of the class at the origin flying up x at 100 a second for the owner and launcher.
    Creature* Fire(const char* className, Creature* owner, Creature* launcher, Creature* target)
    {
        auto* record = static_cast<MissileSpawnRecord*>(operator new(sizeof(MissileSpawnRecord)));
        *record = {owner, launcher, {FloatWord(0.25f), 9}, target, {100.0f, 0.0f, 0.0f}};
        return Spawn(className, {}, "bolt", record);
    }
    static MissileBehavior* Of(Creature* missile) { return dynamic_cast<MissileBehavior*>(missile->TopBehavior()); }
    static Struck* StruckOf(Creature* creature) { return dynamic_cast<Struck*>(creature->TopBehavior()); }
    static void Frames(Creature* creature, int32_t count, float dt = 0.1f)
    {
        for (int32_t i = 0; i < count; ++i) {
            ++FrameNumber;
            vyk::ProcessMsg frame(dt, 1.0f);
            creature->HandleMsg(frame);
        }
    }
    bool Demolished(Creature* creature) { return tick->DemolitionQueue().Contains(creature); }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    vyktest::ScopedService<vyk::CollisionManager, WallsAcrossX> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
};

// A launch description image: the record, then the missile class's name.
std::vector<uint8_t> LaunchImage(const LaunchDescriptionRecord& record, const char* missileClass)
{
    std::vector<uint8_t> image(sizeof record);
    LaunchDescriptionRecord copy = record;
    copy.missileClass = missileClass ? int32_t(image.size()) : 0;
    std::memcpy(image.data(), &copy, sizeof copy);
    if (missileClass)
        image.insert(image.end(), missileClass, missileClass + std::strlen(missileClass) + 1);
    return image;
}

// The description at the start of the image.
LaunchDescription Describe(const std::vector<uint8_t>& image)
{
    return LaunchDescription(vyk::StructImageView(image.data(), int32_t(image.size())), 0);
}

float AngleBetween(const Vec3& a, const Vec3& b)
{
    return std::acos(std::clamp(a.Normalized().Dot(b.Normalized()), -1.0f, 1.0f));
}

// Redirect over the seeded generator: where each shot of a description ends up aiming, against the line to
// the target, over many shots.
TEST_F(MissileTest, RedirectAimsAtTheTargetOrThroughTheMissBandWithinItsLimit)
{
    const struct {
        const char* what;
        LaunchDescriptionRecord launch;
        Vec3 direction;
        Vec3 toTarget;
        float angle; // between the new direction and toTarget
        bool unchanged;
    } cases[] = {
        {"hit chance 100 always aims at the target", {0, 0, {}, 0, 0, 100.0f, 50, 50, 90.0f}, {1, 0, 0}, {400, 300, 0},
         0.0f, false},
        {"hit chance 0 passes 50 off at 500", {0, 0, {}, 0, 0, 0.0f, 50, 50, 90.0f}, {1, 0, 0}, {500, 0, 0},
         std::atan2(50.0f, 500.0f), false},
        {"a vertical shot misses by the band too", {0, 0, {}, 0, 0, 0.0f, 50, 50, 90.0f}, {0, 0, 1}, {0, 0, 500},
         std::atan2(50.0f, 500.0f), false},
        {"max redirect 0 keeps the launch direction", {0, 0, {}, 0, 0, 100.0f, 50, 50, 0.0f}, {0, 1, 0},
         {500, 10, 0}, 0.0f, true},
        {"an aim beyond the limit keeps the launch direction", {0, 0, {}, 0, 0, 100.0f, 0, 0, 10.0f}, {0, 1, 0},
         {500, 0, 0}, 0.0f, true},
        {"an aim at the spawn point keeps the launch direction", {0, 0, {}, 0, 0, 100.0f, 0, 0, 90.0f}, {0, 1, 0},
         {0, 0, 0}, 0.0f, true},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = LaunchImage(c.launch, nullptr);
        MissileLauncher launcher;
        launcher.Init(nullptr, nullptr, nullptr, Describe(image));
        for (int32_t shot = 0; shot < 50; ++shot) {
            Vec3 direction = c.direction;
            launcher.Redirect(&direction, c.toTarget);
            if (c.unchanged) {
                EXPECT_EQ(direction, c.direction) << c.what;
                continue;
            }
            EXPECT_NEAR(direction.Length(), 1.0f, 1e-4f) << c.what;
            EXPECT_NEAR(AngleBetween(direction, c.toTarget), c.angle, 1e-3f) << c.what;
        }
    }
}

// A miss band of 20 to 80 spreads the misses over the band, to every side of the target.
TEST_F(MissileTest, MissesSpreadOverTheBandAndAroundTheTarget)
{
    const std::vector<uint8_t> image = LaunchImage({0, 0, {}, 0, 0, 0.0f, 20, 80, 90.0f}, nullptr);
    MissileLauncher launcher;
    launcher.Init(nullptr, nullptr, nullptr, Describe(image));
    float lowest = 1e9f, highest = 0.0f;
    bool left = false, right = false, up = false, down = false;
    for (int32_t shot = 0; shot < 400; ++shot) {
        Vec3 direction{1, 0, 0};
        launcher.Redirect(&direction, {500, 0, 0});
        const Vec3 at = direction * (500.0f / direction.x);
        const float off = std::sqrt(at.y * at.y + at.z * at.z);
        lowest = std::min(lowest, off);
        highest = std::max(highest, off);
        left |= at.y > 10.0f;
        right |= at.y < -10.0f;
        up |= at.z > 10.0f;
        down |= at.z < -10.0f;
    }
    EXPECT_GE(lowest, 19.9f);
    EXPECT_LE(highest, 80.1f);
    EXPECT_LT(lowest, 30.0f);
    EXPECT_GT(highest, 70.0f);
    EXPECT_TRUE(left && right && up && down);
}

// A launch from a weapon: its bone comes from the weapon's answer, the missile gets the spawn record and a
// velocity along the (here aimed) direction; the launcher's end tells the target the attack stopped.
TEST_F(MissileTest, LaunchSpawnsTheMissileWithItsRecordAndTheEndStopsTheAttack)
{
    AddClass("bolt", "missile", {FloatWord(5.0f), 1});
    AddClass("bow", "weapon", {3, 2, 0, 0, 0, 0, 0, 11});
    Creature* archer = Spawn("body", {}, "archer");
    Creature* bow = Spawn("bow", {0, 0, 40}, "bow");
    Creature* target = Spawn("body", {300, 0, 40}, "target");
    collision->walls = {{300.0f, target}};
    const std::vector<uint8_t> image =
        LaunchImage({0, 3, {FloatWord(0.5f), 4}, 200.0f, LaunchDescription::kAlignAlongFlight, 100.0f, 0, 0, 180.0f},
                    "bolt");
    {
        MissileLauncher launcher;
        launcher.Init(archer, target, bow, Describe(image));
        EXPECT_EQ(launcher.SpawnBone(), 11) << "the weapon's bone, not the description's";
        EXPECT_TRUE(launcher.Launch());
        Creature* missile = tick->FindCreatureByName(vyk::String::FromText("birthed bolt"));
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->Position(), (Vec3{0, 0, 40}));
        MissileBehavior* behavior = Of(missile);
        ASSERT_NE(behavior, nullptr);
        EXPECT_TRUE(behavior->Flying());
        EXPECT_NEAR(behavior->Velocity().x, 200.0f, 1e-3f);
        EXPECT_NEAR(behavior->Velocity().y, 0.0f, 1e-3f);
        EXPECT_NEAR(missile->Rotation().z, 0.0f, 1e-4f);

        Frames(missile, 20);
        ASSERT_EQ(StruckOf(target)->impacts.size(), 1u) << "it flew into the target";
        EXPECT_EQ(StruckOf(target)->impacts[0].source, archer);
        EXPECT_EQ(StruckOf(target)->stops, 0);
    }
    EXPECT_EQ(StruckOf(target)->stops, 1);
}

// A missile that is not turned along its flight still flies where it was aimed: its velocity follows the
// direction, not its unturned orientation.
TEST_F(MissileTest, AnUnalignedMissileKeepsItsOrientationAndFliesAlongItsAim)
{
    AddClass("bolt", "missile", {FloatWord(5.0f), 0});
    Creature* archer = Spawn("body", {}, "archer");
    Creature* target = Spawn("body", {0, 300, 0}, "target");
    const std::vector<uint8_t> image = LaunchImage({0, 0, {}, 200.0f, 0, 100.0f, 0, 0, 180.0f}, "bolt");
    MissileLauncher launcher;
    launcher.Init(archer, target, nullptr, Describe(image));
    launcher.Launch();
    Creature* missile = tick->FindCreatureByName(vyk::String::FromText("birthed bolt"));
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->Rotation(), Vec3());
    EXPECT_NEAR(Of(missile)->Velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Of(missile)->Velocity().y, 200.0f, 1e-3f);
}

TEST_F(MissileTest, AMissileClassThatSpawnsNothingIsReported)
{
    Creature* archer = Spawn("body", {}, "archer");
    const std::vector<uint8_t> image = LaunchImage({0, 0, {}, 100.0f, 0, 100.0f, 0, 0, 10.0f}, "nosuchbolt");
    MissileLauncher launcher;
    launcher.Init(archer, nullptr, nullptr, Describe(image));
    LogCapture log;
    EXPECT_TRUE(launcher.Launch());
    EXPECT_TRUE(log.Has({"archer: failed to spawn missile of etype 'nosuchbolt'"}));
}

// In flight: the owner and launcher are passed through, the first creature beyond is struck with the two
// words, the first as damage, at strength 3; a sticking class attaches at the bone struck, and the
// creature's going lets it go and removes it.
TEST_F(MissileTest, AMissileStrikesPastItsOwnerAndLauncherAttachesAndIsReleased)
{
    AddClass("bolt", "missile", {FloatWord(5.0f), 1});
    Creature* owner = Spawn("body", {}, "owner");
    Creature* launcher = Spawn("body", {}, "launcher");
    // Its aim point far off the flight: the probe alone meets it.
    Creature* target = Spawn("body", {30.0f, 0.0f, 100.0f}, "target");
    collision->walls = {{5.0f, owner}, {8.0f, launcher}, {30.0f, target}};
    Creature* missile = Fire("bolt", owner, launcher, target);
    Frames(missile, 1);
    EXPECT_NEAR(missile->Position().x, 10.0f, 1e-4f) << "owner and launcher are no obstacle";
    Frames(missile, 2);
    EXPECT_NEAR(missile->Position().x, 30.0f, 1e-4f);
    ASSERT_EQ(StruckOf(target)->impacts.size(), 1u);
    const MissileImpactMsg& impact = StruckOf(target)->impacts[0];
    EXPECT_EQ(impact.source, owner);
    EXPECT_EQ(impact.target, target);
    EXPECT_FLOAT_EQ(impact.damage, 0.25f);
    EXPECT_EQ(impact.words[1], 9);
    EXPECT_EQ(impact.strength, 3);
    EXPECT_EQ(StruckOf(target)->attachedBones, std::vector<int32_t>{5});
    EXPECT_EQ(AttachedMissileRegistry::Instance()->TargetOf(missile), target);
    EXPECT_FALSE(Of(missile)->Flying());
    Frames(missile, 100);
    EXPECT_FALSE(Demolished(missile)) << "a stuck missile stays while its creature does";

    AttachedMissileRegistry::ReleaseTarget(target);
    EXPECT_TRUE(Demolished(missile));
    EXPECT_FALSE(AttachedMissileRegistry::Instance()->Contains(missile));
}

// A creature that does not take the impact, or a class that does not stick, leaves the missile unattached.
TEST_F(MissileTest, AnUntakenImpactOrANonStickingClassDoesNotAttach)
{
    AddClass("bolt", "missile", {FloatWord(5.0f), 1});
    AddClass("dart", "missile", {FloatWord(5.0f), 0});
    for (const auto& [className, takes] : {std::pair{"bolt", false}, std::pair{"dart", true}}) {
        Creature* target = Spawn("body", {30.0f, 0.0f, 100.0f}, "target");
        StruckOf(target)->takesImpacts = takes;
        collision->walls = {{30.0f, target}};
        Creature* missile = Fire(className, nullptr, nullptr, target);
        Frames(missile, 4);
        EXPECT_EQ(StruckOf(target)->impacts.size(), 1u) << className;
        EXPECT_TRUE(StruckOf(target)->attachedBones.empty()) << className;
        EXPECT_FALSE(AttachedMissileRegistry::Instance()->Contains(missile)) << className;
        EXPECT_FALSE(Of(missile)->Flying()) << className;
    }
}

// The creature fired at is struck where the flight passes within reach of its aim point, though no probe
// meets it: at 10 beside the line it is, at 40 it is not.
TEST_F(MissileTest, TheCreatureFiredAtIsStruckWhereTheFlightPassesNearItsAimPoint)
{
    AddClass("bolt", "missile", {FloatWord(5.0f), 0});
    for (const auto& [side, struck] : {std::pair{10.0f, true}, std::pair{40.0f, false}}) {
        Creature* target = Spawn("body", {50.0f, side, 0.0f}, "target");
        Creature* missile = Fire("bolt", nullptr, nullptr, target);
        Frames(missile, 6);
        EXPECT_EQ(StruckOf(target)->impacts.size(), struck ? 1u : 0u) << side;
        EXPECT_EQ(Of(missile)->Flying(), !struck) << side;
        if (struck) {
            EXPECT_LE((missile->Position() - Vec3{50.0f, side, 0.0f}).Length(), 24.0f) << "stopped within reach";
        }
    }
}

// The world stops a missile where it struck; its tuned life ends it, struck or flying.
TEST_F(MissileTest, TheWorldStopsAMissileAndItsLifeEndsIt)
{
    AddClass("bolt", "missile", {FloatWord(1.0f), 1});
    collision->walls = {{25.0f, nullptr}};
    Creature* stopped = Fire("bolt", nullptr, nullptr, nullptr);
    Frames(stopped, 5);
    EXPECT_NEAR(stopped->Position().x, 25.0f, 1e-4f);
    EXPECT_FALSE(Of(stopped)->Flying());
    EXPECT_FALSE(Demolished(stopped));
    Frames(stopped, 6);
    EXPECT_TRUE(Demolished(stopped));

    collision->walls.clear();
    Creature* flying = Fire("bolt", nullptr, nullptr, nullptr);
    Frames(flying, 9);
    EXPECT_FALSE(Demolished(flying));
    Frames(flying, 2);
    EXPECT_TRUE(Demolished(flying));
}

// A turret turns towards its target at its rate and fires every interval: the launch description, interval
// and turn rate come from its class, the target from its record.
TEST_F(MissileTest, ATurretTurnsToItsTargetAndFiresEveryInterval)
{
    AddClass("bolt", "missile", {FloatWord(100.0f), 0});
    std::vector<uint8_t> image = LaunchImage({0, 0, {}, 50.0f, 0, 100.0f, 0, 0, 180.0f}, nullptr);
    image.resize(sizeof(TurretTuneRecord));
    const float interval = 1.0f, turnRate = 90.0f;
    std::memcpy(image.data() + offsetof(TurretTuneRecord, interval), &interval, 4);
    std::memcpy(image.data() + offsetof(TurretTuneRecord, turnRate), &turnRate, 4);
    const int32_t name = int32_t(image.size());
    std::memcpy(image.data(), &name, 4);
    image.insert(image.end(), {'b', 'o', 'l', 't', 0});
    std::vector<int32_t> words((image.size() + 3) / 4);
    std::memcpy(words.data(), image.data(), image.size());
    AddClass("turret", "turrettrack", words);

    Creature* target = Spawn("body", {0, 500, 0}, "target");
    TurretTrackBehavior::InitData* record =
        static_cast<TurretTrackBehavior::InitData*>(operator new(sizeof(TurretTrackBehavior::InitData)));
    record->target = target;
    Creature* turret = Spawn("turret", {}, "turret", record);
    auto* behavior = dynamic_cast<TurretTrackBehavior*>(turret->TopBehavior());
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->Target(), target);
    EXPECT_FLOAT_EQ(behavior->Interval(), 1.0f);
    EXPECT_FLOAT_EQ(behavior->TurnRate(), 90.0f);

    Frames(turret, 5, 0.1f);
    EXPECT_NEAR(turret->Rotation().z, 0.5f * 90.0f * 3.14159265f / 180.0f, 1e-3f) << "turning at its rate";
    Frames(turret, 20, 0.1f);
    EXPECT_NEAR(turret->Rotation().z, 3.14159265f / 2.0f, 1e-3f) << "facing the target";
    int32_t bolts = 0;
    vyk::Array<Creature*> all;
    tick->GetAllCreatures(all);
    for (Creature* creature : all)
        bolts += creature->Name() == "birthed bolt" ? 1 : 0;
    EXPECT_EQ(bolts, 2) << "one a second";
}

} // namespace missiletest
