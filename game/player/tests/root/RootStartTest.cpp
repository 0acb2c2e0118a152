#include "game/input/Input.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/bone/BoneOrientHandle.h"

#include <cstring>

namespace {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class StillAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {};

class StillSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return new StillAnimation; }
};

// The root started on a player with or without an animation, in a world whose collision words start as
// the test says; the state is dirtied between the root's entering and its start.
class RootStartTest : public PlayerCreatureFixture {
protected:
    RootStartTest() { vyk::RenderDevice::SetInstance(&device); }
    ~RootStartTest() override
    {
        if (player)
            player->SetTopBehavior(nullptr);
        Input::Destroy();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // With an init-data record of initSize bytes (0 to 7: short; none below 0), all zero.
    void Start(bool animated, int32_t initSize = -1)
    {
        // The player's class, whose class data's look-at turns at 3 and blends in a quarter second.
        MalrekTuneRecord tune{};
        tune.lookAtUpdate = 3.0f;
        tune.lookAtBlend = 0.25f;
        const size_t size = size_t(kMalrekTuneOffset) + sizeof tune;
        auto* image = static_cast<uint8_t*>(operator new(size));
        std::memset(image, 0, size);
        std::memcpy(image + kMalrekTuneOffset, &tune, sizeof tune);
        auto* factory = new CreatureFactory(vyk::String::FromText("malrek"), nullptr, nullptr,
                                            vyk::String::FromText("donothing"), image, vyk::String(), vyk::String(),
                                            {}, nullptr, {});
        factory->SetTuneDataSize(int32_t(size));
        CreatureCreateInfo info;
        info.animation = animated ? &source : nullptr;
        info.creatureClass = factory;
        if (initSize >= 0) {
            info.initData = operator new(size_t(initSize) + 1);
            std::memset(info.initData, 0, size_t(initSize) + 1);
            info.initDataSize = initSize;
        }
        player = ::new (vyk::AllocKind::Creature) Creature(info);
        root = static_cast<MalrekTopLevelBehavior*>(malrek::CreateMalrekTopLevelBehavior());
        root->SetCreature(player);
        player->SetTopBehavior(root);
        root->Init(nullptr);
        AddClass("thing");
        other = SpawnAt("thing");
        root->State().cinematic.Set(other);
        root->State().attackPhase = 7;
        root->State().attackCounter = 3;
        root->Start(player->GetInitData(), factory->GetTuneData());
    }

    vyk::RecordingRenderDevice device;
    StillSource source;
    LogCapture log;
    Creature* player = nullptr;
    Creature* other = nullptr;
    MalrekTopLevelBehavior* root = nullptr;
};

// The three handles: the head's look-at, the torso held level, and the fast current orient handle.
TEST_F(RootStartTest, StartMakesTheThreeBoneOrientHandlesOnTheAnimation)
{
    Start(true);
    EXPECT_EQ(log.Count("BoneOrientHandle"), 0) << log.All();
    MalrekState& state = root->State();
    for (const auto& handle : state.boneOrients)
        ASSERT_NE(handle, nullptr);
    const BoneOrientHandle& torso = *state.boneOrients[MalrekState::kTorsoOrient];
    const BoneOrientHandle& current = *state.boneOrients[MalrekState::kCurrentOrient];
    const BoneOrientHandle& lookAt = *state.boneOrients[MalrekState::kLookAtOrient];
    EXPECT_EQ(lookAt.GetBlendTime(), 0.25f);
    EXPECT_EQ(torso.GetBlendTime(), 0.25f);
    // Standing ready lets the head track anew, which stops both orients until the root's next frame turns
    // the torso again.
    EXPECT_EQ(torso.flags, uint32_t(BoneOrientHandle::kFixedOrientation));
    EXPECT_EQ(torso.GetOrientation().w, 1.0f);
    EXPECT_EQ(current.GetBlendTime(), 0.0333f);
    EXPECT_EQ(current.flags & BoneOrientHandle::kActive, 0u);
    EXPECT_EQ(lookAt.flags & BoneOrientHandle::kActive, 0u);
}

// Without an animation there is nothing to turn: no handles, and no message.
TEST_F(RootStartTest, AStillPlayerGetsNoBoneOrientHandles)
{
    Start(false);
    for (const auto& handle : root->State().boneOrients)
        EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(log.Count("BoneOrientHandle"), 0) << log.All();
}

// A short init-data record reads no level, with one message naming the class, and the player is reported
// as placed without a level.
TEST_F(RootStartTest, AShortInitDataRecordReadsNoLevelWithOneMessage)
{
    Start(false, 4);
    EXPECT_EQ(log.Count("MalrekInitData: class 'malrek' holds 4 of the 8 bytes of its init data"), 1) << log.All();
    EXPECT_EQ(log.Count("MalrekInitData"), 1);
    EXPECT_EQ(log.Count("no longer supported"), 1);
}

// The start clears the attack words and the cinematic, and gives the collideable its words.
TEST_F(RootStartTest, StartClearsTheAttackWordsAndTheCinematicAndSetsTheCollisionWords)
{
    collision->defaultMasks = {0x8 | 0x1, 0x2};
    Start(false);
    EXPECT_EQ(root->State().cinematic.Get(), nullptr);
    EXPECT_EQ(root->State().attackPhase, 0);
    EXPECT_EQ(root->State().attackCounter, 0);
    ASSERT_EQ(collision->masks.count(player), 1u);
    EXPECT_EQ(collision->masks[player].first, 0x1u | 0x20800u);
    EXPECT_EQ(collision->masks[player].second, 0x2u | 0x10000u);
}

} // namespace
