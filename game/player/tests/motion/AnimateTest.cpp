#include "game/input/Input.h"
#include "game/planning/walker/Polywalker.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/lookup/AnimTables.h"

#include <cmath>
#include <optional>

namespace {

using malrek::MalrekBehavior;
using malrek::MalrekState;
using vyk::Vec3;

// A clip that moves its creature at a constant root velocity and spin until it ends: an advance uses the
// time left of the clip at most, lowering the step to what the frame has left, and answers the stopped bit
// once the clip is over.
class RootMotionClip final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    static constexpr uint32_t kStopped = 0x10;

    uint32_t Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*) override
    {
        const float used = dt < left ? dt : left;
        left -= used;
        dt -= used;
        if (motion) {
            motion->translation = velocity * used;
            motion->rotation = spin * used;
        }
        return left <= 0.0f ? kStopped : 0u;
    }

    Vec3 velocity;
    Vec3 spin;
    float left = 1.0f;
};

class ClipSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override
    {
        made = new RootMotionClip;
        return made;
    }
    RootMotionClip* made = nullptr;
};

class Animator final : public MalrekBehavior {};

class AnimateTest : public PlayerCreatureFixture {
protected:
    AnimateTest()
    {
        // Creatures get their animation instances through the device's render contexts.
        vyk::RenderDevice::SetInstance(&device);
        const Vec3 at{100.0f, 0.0f, 0.0f};
        CreatureCreateInfo info;
        info.position = &at;
        info.animation = &source;
        player = ::new (vyk::AllocKind::Creature) Creature(info);
        clip = source.made;
        clip->velocity = {100.0f, 0.0f, 0.0f};
        clip->spin = {0.0f, 0.0f, 0.5f};
        state->SetCreature(player);
        animator = StartBehavior<Animator>(player, *state);
    }
    ~AnimateTest() override
    {
        state.reset();
        Input::Destroy();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }
    static vyk::ProcessMsg Frame(float dt)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        msg.dt = dt;
        return msg;
    }

    vyk::RecordingRenderDevice device;
    ClipSource source;
    Creature* player = nullptr;
    RootMotionClip* clip = nullptr;
    Animator* animator = nullptr;
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
};

// The root motion moves the player along its heading and turns it; the time used is what the clip had.
TEST_F(AnimateTest, TheRootMotionMovesThePlayerAlongItsHeadingForTheTimeTheClipUses)
{
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(player->GetAnimationInst(), clip);
    player->SetRotation({0.0f, 0.0f, 1.5707964f});
    const vyk::ProcessMsg frame = Frame(0.25f);
    float consumed = 0.0f;
    EXPECT_EQ(animator->Animate(frame, &consumed, false), 0);
    EXPECT_FLOAT_EQ(consumed, 0.25f);
    EXPECT_NEAR(player->Position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(player->Position().y, 25.0f, 1e-3f);
    EXPECT_NEAR(player->Rotation().z, 1.5707964f + 0.125f, 1e-5f);

    // The clip's last 0.75 s of a whole second: the rest of the frame is left to the next behaviour. The
    // move goes along the heading the player had before this turn.
    const vyk::ProcessMsg longer = Frame(1.0f);
    EXPECT_EQ(animator->Animate(longer, &consumed, false), int32_t(RootMotionClip::kStopped));
    EXPECT_FLOAT_EQ(consumed, 0.75f);
    EXPECT_NEAR(player->Position().x, 100.0f - 75.0f * std::sin(0.125f), 1e-3f);
    EXPECT_NEAR(player->Position().y, 25.0f + 75.0f * std::cos(0.125f), 1e-3f);
}

// The lateral block, the scales, the motion given out instead of moving, and the slide rule.
TEST_F(AnimateTest, BlocksScalesHandsOutAndSlidesTheRootMotion)
{
    struct Case {
        const char* what;
        bool frontContact;
        bool backContact;
        float velocityX;
        Vec3 scale;
        bool sliding;
        Vec3 moved;
    };
    const Case cases[] = {
        {"free", false, false, 100.0f, {1, 1, 1}, false, {10.0f, 0.0f, 0.0f}},
        {"front contact stops a forward move", true, false, 100.0f, {1, 1, 1}, false, {0.0f, 0.0f, 0.0f}},
        {"back contact lets a forward move be", false, true, 100.0f, {1, 1, 1}, false, {10.0f, 0.0f, 0.0f}},
        {"back contact stops a backward move", false, true, -100.0f, {1, 1, 1}, false, {0.0f, 0.0f, 0.0f}},
        {"scaled", false, false, 100.0f, {0.5f, 1, 1}, false, {5.0f, 0.0f, 0.0f}},
        // A slope falling away toward -x: a move into it (toward +x) loses that part.
        {"into the slope while sliding", false, false, 100.0f, {1, 1, 1}, true, {0.0f, 0.0f, 0.0f}},
        {"down the slope while sliding", false, false, -100.0f, {1, 1, 1}, true, {-10.0f, 0.0f, 0.0f}},
    };
    Creature* touching = player;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clip->left = 1.0f;
        clip->velocity = {c.velocityX, 0.0f, 0.0f};
        clip->spin = {};
        player->SetPosition({100.0f, 0.0f, 0.0f});
        player->SetRotation({});
        state->contacts[MalrekState::kContactFront].active = c.frontContact;
        state->contacts[MalrekState::kContactBack].active = c.backContact;
        state->contacts[MalrekState::kContactFront].creature.Set(touching);
        state->movementState = c.sliding ? 1 : 0;
        state->slideNormal = {-0.6f, 0.0f, 0.8f};
        float consumed = 0.0f;
        animator->Animate(Frame(0.1f), &consumed, true, &c.scale);
        const Vec3 moved = player->Position() - Vec3{100.0f, 0.0f, 0.0f};
        EXPECT_NEAR(moved.x, c.moved.x, 1e-3f);
        EXPECT_NEAR(moved.y, c.moved.y, 1e-3f);
    }

    // With the motion asked for, nothing moves.
    state->movementState = 0;
    state->contacts[MalrekState::kContactFront].active = false;
    clip->left = 1.0f;
    clip->velocity = {100.0f, 0.0f, 0.0f};
    clip->spin = {0.0f, 0.0f, 1.0f};
    player->SetPosition({100.0f, 0.0f, 0.0f});
    const Vec3 rotationScale{1.0f, 1.0f, 2.0f};
    vyk::AnimMotion motion;
    float consumed = 0.0f;
    animator->Animate(Frame(0.1f), &consumed, false, nullptr, &rotationScale, nullptr, &motion);
    EXPECT_NEAR(motion.translation.x, 10.0f, 1e-4f);
    EXPECT_NEAR(motion.rotation.z, 0.2f, 1e-5f);
    EXPECT_EQ(player->Position(), (Vec3{100.0f, 0.0f, 0.0f}));
    EXPECT_EQ(player->Rotation(), Vec3());
}

// Animating with contacts moves by the root motion and keeps the player off a touching creature.
TEST_F(AnimateTest, AnimatingWithContactsStopsShortOfATouchingCreature)
{
    AddClass("thing");
    Creature* other = SpawnAt("thing", Vec3{150.0f, 0.0f, 0.0f});
    state->Tune()->constant20 = 45.0f;
    clip->spin = {};
    float consumed = 0.0f;
    animator->AnimateWithContacts(Frame(0.1f), &consumed, nullptr);
    EXPECT_NEAR(player->Position().x, 110.0f, 1e-3f) << "nothing touches yet";
    state->contacts[MalrekState::kContactFront].creature.Set(other);
    animator->AnimateWithContacts(Frame(0.1f), &consumed, nullptr);
    EXPECT_NEAR(player->Position().x, 110.0f, 1e-3f) << "pushed out to 45 - 5 from the creature";
    EXPECT_TRUE(state->contacts[MalrekState::kContactFront].active);
}

} // namespace
