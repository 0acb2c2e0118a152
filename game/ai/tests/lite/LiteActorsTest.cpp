#include "game/ai/lite/LiteActors.h"

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/LogCapture.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace aitest {
namespace {

// A dumb-actor class record built by hand: the shadow kind, the two lighting scales and a head bone.
class DumbActorImage {
public:
    explicit DumbActorImage(int32_t shadowKind, size_t size = DumbActorRecord::kSize) : bytes(size)
    {
        Put(DumbActorRecord::kShadow, shadowKind);
        Put(DumbActorRecord::kAmbientScale, 0.5f);
        Put(DumbActorRecord::kLightScale, 1.5f);
        Put(DumbActorRecord::kHeadLook, int32_t(7));
    }
    template <class T>
    void Put(size_t offset, T value)
    {
        if (offset + sizeof value <= bytes.size())
            std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    // A registered class of its own name owning a copy of the image.
    CreatureFactory* MakeClass() const
    {
        static int32_t made = 0;
        const std::string name = "monkclass" + std::to_string(++made);
        void* tune = operator new(bytes.size());
        std::memcpy(tune, bytes.data(), bytes.size());
        auto* factory = new CreatureFactory(vyk::String::FromText(name.c_str()), nullptr, nullptr,
                                            vyk::String::FromText("dumbactor"), tune, vyk::String(), vyk::String(),
                                            {}, nullptr, {});
        factory->SetTuneDataSize(int32_t(bytes.size()));
        return factory;
    }
    std::vector<uint8_t> bytes;
};

class LiteActorsTest : public ActorFixture {
protected:
    LiteActorsTest()
    {
        RegisterActorBehaviors();
        level.shadowVolumeLength = 960.0f;
        level.shadowVolumeDistance = 2000.0f;
        level.shadowLightOffset = {0.0f, 200.0f, 800.0f};
        level.shadowLightDistance = level.shadowLightOffset.Length();
        simLod->SetLevel(&level);
        vyk::Array<vyk::Vec3> views{vyk::AllocKind::VykScene};
        views.Add({0.0f, 0.0f, 0.0f});
        simLod->SetViewPositions(views);
    }
    ~LiteActorsTest() override { simLod->SetLevel(nullptr); }

    // The monk of the class image, started by the registered "dumbactor".
    DumbActorBehavior* StartMonk(const DumbActorImage& image, const vyk::Vec3& at = {})
    {
        monk = MakeCreature("monk", at, 0.0f, image.MakeClass());
        vyk::BehaviorCreator creator = behaviors->FindName("dumbactor");
        EXPECT_NE(creator, nullptr);
        return static_cast<DumbActorBehavior*>(vyk::CreateBehavior(monk, creator, nullptr, nullptr));
    }
    // The walker of the list on a creature, started by its registered name.
    WalkWaypointsLiteBehavior* Walk(Creature* creature, std::vector<vyk::Vec3>& points)
    {
        list.count = uint32_t(points.size());
        list.points = points.data();
        WalkWaypointsLiteInitData record;
        record.waypoints = &list;
        record.animName = vyk::String::FromText("walk");
        return static_cast<WalkWaypointsLiteBehavior*>(
            vyk::CreateBehavior(creature, behaviors->FindName("walkwaypoints_lite"), &record, nullptr));
    }

    vyk::Random random;
    vyktest::ScopedService<vyk::CreatureSimLod> simLod{random};
    vyk::CreatureLevel level;
    LogCapture log;
    WaypointList list;
    Creature* monk = nullptr;
};

// Start points the state record's blocks into the class record, lights the creature in mode 3 with the
// record's scales, and a volume-shadow class gets its volume when it is refreshed.
TEST_F(LiteActorsTest, TheDumbActorStartsOverItsClassRecord)
{
    const DumbActorImage image(vyk::CreatureShadow::VolumeShadow);
    DumbActorBehavior* actor = StartMonk(image, {100, 0, 0});
    ASSERT_NE(actor, nullptr);
    const auto* base = static_cast<const uint8_t*>(monk->GetClassData());
    const ActorStateData& state = actor->ActorState();
    EXPECT_EQ(actor->ClassData(), base);
    EXPECT_EQ(actor->state, &actor->ActorState());
    for (int32_t i = 0; i < ActorStateData::kTuneBlockCount; ++i) {
        const void* expected = i == 5 ? base : i == 6 ? base + 84 : i == 8 ? base + 92 : nullptr;
        EXPECT_EQ(state.tuneBlocks[i], expected) << "block " << i;
    }
    EXPECT_EQ(state.shadowKind, 2);
    EXPECT_EQ(actor->ShadowDesc().effectiveKind, 2);
    ASSERT_NE(monk->Lighting(), nullptr);
    EXPECT_EQ(monk->Lighting()->maxLights, 3);
    EXPECT_EQ(monk->Lighting()->ambientScale, 0.5f);
    EXPECT_EQ(monk->Lighting()->lightScale, 1.5f);
    EXPECT_EQ(monk->Shadow(), nullptr) << "a volume comes with the first refresh";
    EXPECT_TRUE(log.lines.empty()) << log.All();

    actor->RefreshShadowVolume();
    auto* volume = dynamic_cast<vyk::CreatureShadowVolume*>(monk->Shadow());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->LightPoint(), (vyk::Vec3{100.0f, 200.0f, 800.0f}));
    EXPECT_FLOAT_EQ(volume->LengthScale(), 960.0f / level.shadowLightDistance);
}

// A monk standing still casts a fresh volume at the end of every tick, as its class asks.
TEST_F(LiteActorsTest, AStandingDumbActorCastsItsVolumeEachEndOfTick)
{
    const DumbActorImage image(vyk::CreatureShadow::VolumeShadow);
    StartMonk(image, {100, 0, 0});
    ASSERT_EQ(monk->Shadow(), nullptr);
    vyk::EndOfTickProcessMsg end(0.1f, 1.0f);
    monk->HandleMsg(end);
    const vyk::CreatureShadow* first = monk->Shadow();
    ASSERT_NE(dynamic_cast<const vyk::CreatureShadowVolume*>(first), nullptr);
    EXPECT_EQ(static_cast<const vyk::CreatureShadowVolume*>(first)->LightPoint(), (vyk::Vec3{100.0f, 200.0f, 800.0f}));
    monk->SetPosition({120, 0, 0});
    monk->HandleMsg(end);
    auto* next = dynamic_cast<const vyk::CreatureShadowVolume*>(monk->Shadow());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->LightPoint(), (vyk::Vec3{120.0f, 200.0f, 800.0f})) << "cast from where it stands now";
}

// A record too short for its fields reads them as 0 with one message naming the class; a class without a
// volume shadow gets none from a refresh.
TEST_F(LiteActorsTest, AShortDumbActorRecordReadsAsZeros)
{
    const DumbActorImage image(vyk::CreatureShadow::VolumeShadow, 8);
    DumbActorBehavior* actor = StartMonk(image);
    EXPECT_EQ(log.Count("DumbActorBehavior::Start: the class data of 'monkclass"), 1) << log.All();
    EXPECT_EQ(actor->ActorState().tuneBlocks[6], nullptr);
    EXPECT_EQ(actor->ActorState().tuneBlocks[8], nullptr);
    EXPECT_EQ(actor->ShadowDesc().effectiveKind, 2) << "the kind word lies inside the short record";

    const DumbActorImage plain(0);
    actor = StartMonk(plain);
    actor->RefreshShadowVolume();
    EXPECT_EQ(monk->Shadow(), nullptr);
}

// A leg walked on the walk's root motion: the creature moves by what the animation gives, faces the point
// at once and finishes at the last point; one waypoint where the creature stands finishes on the first
// frame; a walk without root motion never arrives.
TEST_F(LiteActorsTest, WalkWaypointsLiteWalksOnRootMotion)
{
    Creature* walker = MakeCreature("walker");
    Animation(walker).speed = 30.0f;
    std::vector<vyk::Vec3> points{{0, 60, 0}, {60, 60, 0}};
    WalkWaypointsLiteBehavior* walk = Walk(walker, points);
    EXPECT_EQ(Animation(walker).StateName(), "walk");
    EXPECT_EQ(walk->previousTarget, (vyk::Vec3{}));
    Frame(walker, 0.5f);
    EXPECT_NEAR(walker->Rotation().z, vyk::kHalfPi, 1e-5f) << "it faces the point at once";
    EXPECT_NEAR(walker->Position().x, 15.0f, 1e-4f) << "the first step goes along the old heading";
    int32_t frames = 1;
    for (; frames < 40 && !walk->IsFinished(); ++frames)
        Frame(walker, 0.5f);
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_EQ(walk->index, 2);
    EXPECT_EQ(walk->previousTarget, points[0]);
    EXPECT_LT((walker->Position() - points[1]).Length(), 15.5f);

    Creature* still = MakeCreature("still", {5, 5, 0});
    std::vector<vyk::Vec3> here{{5, 5, 0}};
    WalkWaypointsLiteBehavior* stay = Walk(still, here);
    Frame(still, 0.1f);
    EXPECT_TRUE(stay->IsFinished());

    Creature* stuck = MakeCreature("stuck");
    std::vector<vyk::Vec3> away{{50, 0, 0}};
    WalkWaypointsLiteBehavior* never = Walk(stuck, away);
    for (int32_t i = 0; i < 20; ++i)
        Frame(stuck, 0.5f);
    EXPECT_FALSE(never->IsFinished());
    EXPECT_EQ(stuck->Position(), (vyk::Vec3{}));
}

// A model shadow is given the ground of the leg at the end of the tick (it stops probing for it) with the
// leg's up-facing normal, unless the leg has no horizontal length.
TEST_F(LiteActorsTest, AModelShadowTakesTheLegsGround)
{
    for (const vyk::Vec3& point : {vyk::Vec3{100, 0, 100}, vyk::Vec3{0, 0, 100}}) {
        Creature* walker = MakeCreature("walker");
        auto* shadow = new vyk::CreatureModelShadow(nullptr, vyk::ModelShadowOps());
        walker->SetShadow(shadow);
        std::vector<vyk::Vec3> points{point};
        Walk(walker, points);
        vyk::EndOfTickProcessMsg end(0.1f, 1.0f);
        walker->HandleMsg(end);
        const bool sloped = point.x != 0.0f;
        EXPECT_EQ((shadow->Flags() & vyk::CreatureModelShadow::GroundTracked) == 0, sloped) << point.x;
        if (sloped) {
            // The leg rises at 45 degrees along +x: its up-facing normal leans back along -x.
            const float half = std::sqrt(0.5f);
            EXPECT_NEAR(shadow->GroundNormal().x, -half, 1e-5f);
            EXPECT_NEAR(shadow->GroundNormal().y, 0.0f, 1e-6f);
            EXPECT_NEAR(shadow->GroundNormal().z, half, 1e-5f);
        }
    }
}

// The jump of 100 on level ground at 45 degrees: 280 a second and 0.505 s in the air, landing exactly on
// the target, then the landing animation to its end; 10 degrees toward a point 20 degrees up is refused;
// a jump to waypoint lite needs exactly one point.
TEST_F(LiteActorsTest, LiteJumps)
{
    Creature* jumper = MakeCreature("jumper");
    JumpToPosLiteInitData record;
    record.target = {0, 100, 0};
    record.takeoffAngle = 45.0f;
    record.setHeading = true;
    record.finalHeading = 180.0f;
    record.landAnim = vyk::String::FromText("turn");
    auto* jump = static_cast<JumpToPosLiteBehavior*>(
        vyk::CreateBehavior(jumper, behaviors->FindName("jumptopos_lite"), &record, nullptr));
    EXPECT_NEAR(jump->flight.velocity.Length(), 280.0f, 0.01f);
    EXPECT_NEAR(jump->flight.timeLeft, 0.505076f, 1e-5f);
    EXPECT_NEAR(jumper->Rotation().z, vyk::kHalfPi + vyk::kPi, 1e-5f);
    for (int32_t i = 0; i < 6; ++i)
        Frame(jumper, 0.1f);
    EXPECT_TRUE(jump->landed);
    EXPECT_EQ(jumper->Position(), record.target);
    EXPECT_EQ(Animation(jumper).StateName(), "turn");
    for (int32_t i = 0; i < 9; ++i)
        Frame(jumper, 0.1f);
    EXPECT_FALSE(jump->IsFinished());
    Frame(jumper, 0.1f);
    EXPECT_TRUE(jump->IsFinished()) << "the landing animation's end";

    jumper->SetPosition({});
    JumpToPosLiteInitData steep;
    steep.target = {100.0f, 0.0f, 100.0f * std::tan(0.34906585f)};
    steep.takeoffAngle = 10.0f;
    auto* refused = static_cast<JumpToPosLiteBehavior*>(
        vyk::CreateBehavior(jumper, behaviors->FindName("jumptopos_lite"), &steep, nullptr));
    EXPECT_TRUE(refused->IsFinished());
    EXPECT_TRUE(log.Has({"jumper : JumpToPosLite: desired takeoff angle 10.0 is lower than target angle 20.0"}))
        << log.All();

    std::vector<vyk::Vec3> two{{0, 0, 0}, {10, 0, 0}};
    WaypointList pair{2, two.data()};
    JumpToWaypointLiteInitData toWaypoint;
    toWaypoint.waypoints = &pair;
    toWaypoint.takeoffAngle = 45.0f;
    EXPECT_TRUE(vyk::CreateBehavior(jumper, behaviors->FindName("jumptowaypoint_lite"), &toWaypoint, nullptr)
                    ->IsFinished());
    EXPECT_TRUE(log.Has({"jumper : waypoints arg to JumpToWaypoint should have exactly one waypoint in it"}));
    std::vector<vyk::Vec3> one{{100, 0, 0}};
    WaypointList single{1, one.data()};
    toWaypoint.waypoints = &single;
    vyk::Behavior* waypointJump =
        vyk::CreateBehavior(jumper, behaviors->FindName("jumptowaypoint_lite"), &toWaypoint, nullptr);
    for (int32_t i = 0; i < 7; ++i)
        Frame(jumper, 0.1f);
    EXPECT_TRUE(waypointJump->IsFinished());
    EXPECT_EQ(jumper->Position(), one[0]);
}

} // namespace
} // namespace aitest
