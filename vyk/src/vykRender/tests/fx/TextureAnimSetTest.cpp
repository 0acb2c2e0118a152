/*
 * Checks that TextureAnimSet advances texture frame cycles and scrolls with time and writes the
 * result into its owner's render data. The owner is either a creature, reached through its model
 * instance, or a terrain. A test registers a cycle or scroll by material key, calls Update with
 * seconds, then compares the stored position and speed with what the render data shows. The fake
 * instance counts how often data was applied, which tells a real change from an update that left
 * the picture alone.
 */
#include "vykRender/fx/TextureAnimSet.h"

#include "tests/support/LogCapture.h"
#include "vykRender/tests/fx/FxFakes.h"
#include "vykRender/vmo/VMOTerrain.h"

#include <gtest/gtest.h>

using fxtest::FakeCreature;
using fxtest::FakeModelInst;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::TextureAnimSet;
namespace Mode = vyk::TextureAnimMode;
using Slot = vyk::RenderModelElementIndex;

namespace {

constexpr int32_t kFire = 7;    // an 8-frame texture
constexpr int32_t kPlain = 9;   // a texture without frames
// No material entry has this key, so an owner refuses any change asked for it.
constexpr int32_t kMissing = 99;

// Two material entries: key kFire with 8 texture frames and key kPlain with none.
RefCountPtr<RenderModelData> AnimatedModel()
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    auto* entries = new vyk::RME_material_controls;
    auto* textures = new vyk::RME_pixmaps;
    for (int32_t id : {kFire, kPlain}) {
        entries->records.Add(vyk::MaterialControl{id, 0, 1});
        vyk::PixmapEntry texture;
        // The key test is part of the loop condition, so kPlain adds no frames. Its empty record
        // is still added, which keeps the texture records in step with the material entries.
        for (int32_t f = 0; id == kFire && f < 8; ++f)
            texture.frames.Add(new rendertest::FakePixmap);
        textures->records.Add(texture);
    }
    data->SetElementMarked(Slot::mtlctrl, entries);
    data->SetElementMarked(Slot::texture0, textures);
    return data;
}

class TextureAnimSetTest : public ::testing::Test {
protected:
    // The instance has to be in place before a set is made, because the set's constructor already
    // gives it data.
    TextureAnimSetTest() { creature.modelInst = &instance; }

    int32_t ShownFrame() const { return instance.GetRenderData()->GetTextureFrame(kFire, 0); }
    float ScrollOffsetX() const
    {
        const auto* transforms = instance.GetRenderData()->GetElementAs<vyk::RME_texforms>(Slot::texforms0);
        // Record 0 belongs to kFire, the first entry. The -1 stands for no transforms at all,
        // which a scroll resting at offset 0 must not be confused with.
        return transforms ? transforms->records[0].m[3][0] : -1.0f;
    }

    SymbolScope symbols;
    FakeModelInst instance{AnimatedModel().Get()};
    FakeCreature creature;
};

TEST_F(TextureAnimSetTest, TheOwnerGetsItsOwnDataAtOnce)
{
    TextureAnimSet set(&creature);
    EXPECT_NE(instance.context.OwnData(), nullptr);
    EXPECT_EQ(instance.context.Applications(), 1);
}

TEST_F(TextureAnimSetTest, FrameCyclesInEachMode)
{
    struct Case {
        int32_t mode;
        float position;
        float speed;
        // At speed 12 the two updates reach 7.5 and then 10.5 of 8 frames. Loop wraps to 10.5 - 8
        // = 2.5; Once stops on the last frame, 7, with speed 0; PingPong mirrors to 16 - 10.5 =
        // 5.5, less 0.01, and runs backwards.
        int32_t frame;
    } cases[] = {
        {Mode::Loop, 2.5f, 12.0f, 2},
        {Mode::Once, 7.0f, 0.0f, 7},
        {Mode::PingPong, 5.49f, -12.0f, 5},
    };
    for (const Case& c : cases) {
        FakeModelInst fresh(AnimatedModel().Get());
        creature.modelInst = &fresh;
        TextureAnimSet set(&creature);
        set.SetFrameCycle(12.0f, c.mode, kFire);
        ASSERT_EQ(set.FrameCycles()[0].frameCount, 8);
        set.Update(0.625f); // to position 7.5
        set.Update(0.25f);
        SCOPED_TRACE(c.mode);
        EXPECT_NEAR(set.FrameCycles()[0].position, c.position, 1e-5f);
        EXPECT_EQ(set.FrameCycles()[0].speed, c.speed);
        EXPECT_EQ(fresh.GetRenderData()->GetTextureFrame(kFire, 0), c.frame);
    }
}

TEST_F(TextureAnimSetTest, ACycleGoingBelowZeroIsReflected)
{
    TextureAnimSet set(&creature);
    set.SetFrameCycle(12.0f, Mode::PingPong, kFire);
    set.Update(0.875f); // 10.5: turned back to 5.49
    set.Update(0.5f);   // 5.49 - 6
    // 5.49 - 6 = -0.51 is mirrored about zero to 0.51, and the speed turns positive again.
    EXPECT_NEAR(set.FrameCycles()[0].position, 0.51f, 1e-5f);
    EXPECT_EQ(set.FrameCycles()[0].speed, 12.0f);
    EXPECT_EQ(ShownFrame(), 0);
}

TEST_F(TextureAnimSetTest, OnlyAShownFrameChangeRebuilds)
{
    TextureAnimSet set(&creature);
    set.SetFrameCycle(0.0f, Mode::Loop, kFire);
    set.SetFrameCycle(3.0f, Mode::Loop, kPlain); // no frames: never moves
    // Counted after both cycles are set, so that only what Update applies shows up in the
    // comparison.
    int32_t applied = instance.context.Applications();
    set.Update(1.0f);
    EXPECT_EQ(instance.context.Applications(), applied);

    set.SetFrameCycle(2.0f, Mode::Loop, kFire); // the same cycle, now running
    // Setting a key that already has a cycle changes that cycle instead of adding a third.
    ASSERT_EQ(set.FrameCycles().Count(), 2);
    set.Update(0.25f); // position 0.5: still frame 0
    EXPECT_EQ(instance.context.Applications(), applied);
    // The position reaches 1.0, so the shown frame goes from 0 to 1 and the data is applied
    // exactly once more.
    set.Update(0.25f);
    EXPECT_EQ(instance.context.Applications(), applied + 1);
    EXPECT_EQ(ShownFrame(), 1);
}

TEST_F(TextureAnimSetTest, SetFrameMovesACycleAndReportsAnOwnerThatRefuses)
{
    TextureAnimSet set(&creature);
    set.SetFrameCycle(1.0f, Mode::Loop, kFire);
    set.SetFrame(5, kFire);
    EXPECT_EQ(ShownFrame(), 5);
    // The cycle's position moves along with the shown frame, so a later update carries on from 5
    // and does not jump back.
    EXPECT_EQ(set.FrameCycles()[0].position, 5.0f);

    LogCapture log;
    set.SetFrame(2, kMissing);
    EXPECT_TRUE(log.Has({"Can't animate textures on ghoul.  Turning off its animation."}));
}

TEST_F(TextureAnimSetTest, ScrollsLoopAndTurnBack)
{
    TextureAnimSet set(&creature);
    set.SetScroll(2.5f, 1.0f, 0.0f, Mode::Loop, kFire);
    set.Update(1.0f);
    // The offset is the position as a share of the length: 1 / 2.5 = 0.4. Another 1.5 seconds
    // completes the 2.5 and wraps to 0.
    EXPECT_NEAR(ScrollOffsetX(), 0.4f, 1e-6f);
    set.Update(1.5f);
    EXPECT_NEAR(ScrollOffsetX(), 0.0f, 1e-6f);

    set.SetScroll(2.0f, 1.0f, 0.0f, Mode::PingPong, kFire);
    set.Update(2.5f); // past the end by 0.5
    EXPECT_EQ(set.Scrolls()[0].speed, -1.0f);
    // 2.5 on a length of 2 mirrors to 4 - 2.5 = 1.5, less 0.01.
    EXPECT_NEAR(set.Scrolls()[0].position, 1.49f, 1e-5f);
    // Setting it again runs it forward from where it stands.
    set.SetScroll(2.0f, 1.0f, 0.0f, Mode::PingPong, kFire);
    EXPECT_EQ(set.Scrolls()[0].speed, 1.0f);
    EXPECT_NEAR(set.Scrolls()[0].position, 1.49f, 1e-5f);

    set.SetScroll(2.0f, 1.0f, 0.0f, Mode::Once, kFire);
    // The scroll starts from the 1.49 it had reached, so one second takes it past 2. Once holds it
    // at the end, offset 2 / 2 = 1, with speed 0.
    set.Update(1.0f);
    EXPECT_EQ(set.Scrolls()[0].speed, 0.0f);
    EXPECT_NEAR(ScrollOffsetX(), 1.0f, 1e-6f);
}

TEST_F(TextureAnimSetTest, ARefusedScrollIsSwitchedOff)
{
    TextureAnimSet set(&creature);
    // Setting a scroll for a missing key is accepted. The refusal shows up in the first Update,
    // which sets the speed to 0 so that later updates do not ask again.
    set.SetScroll(1.0f, 1.0f, 1.0f, Mode::Loop, kMissing);
    LogCapture log;
    int32_t applied = instance.context.Applications();
    set.Update(0.5f);
    EXPECT_EQ(set.Scrolls()[0].speed, 0.0f);
    EXPECT_EQ(instance.context.Applications(), applied);
    EXPECT_TRUE(log.Has({"Can't animate textures on ghoul"}));
}

TEST_F(TextureAnimSetTest, AScrollOfNoLengthStaysAtItsStart)
{
    TextureAnimSet set(&creature);
    set.SetScroll(0.0f, 1.0f, 0.0f, Mode::Once, kFire);
    set.Update(0.5f);
    // With length 0 there is no share of the length to work out, so the offset is 0. A transform
    // is still written, or the helper would give -1.
    EXPECT_EQ(ScrollOffsetX(), 0.0f);
}

// Records what it is handed without taking it over, so its data member shows only changes made
// directly to that object. The recorded pointers own nothing and are only compared with null.
class FakeTerrain final : public vyk::VMOTerrain {
public:
    vyk::Symbol GetName() const override { return name; }
    RefCountPtr<RenderModelData> GetRenderData() const override { return data; }
    void SetRenderData(RenderModelData* newData) override { handed.push_back(newData); }
    void SetRenderState(int32_t) override {}
    void SetVMOActive(bool) override {}

    vyk::Symbol name = vyk::Symbol::FromText("lava");
    RefCountPtr<RenderModelData> data = AnimatedModel();
    std::vector<RenderModelData*> handed;
};

TEST_F(TextureAnimSetTest, ATerrainOwnerIsAnimatedThroughItsRenderData)
{
    FakeTerrain terrain;
    TextureAnimSet set(&terrain);
    ASSERT_EQ(terrain.handed.size(), 1u);
    EXPECT_NE(terrain.handed[0], nullptr);
    set.SetFrameCycle(4.0f, Mode::Loop, kFire);
    EXPECT_EQ(set.FrameCycles()[0].frameCount, 8);
    set.Update(0.5f);
    EXPECT_EQ(terrain.data->GetTextureFrame(kFire, 0), 2);
    // The terrain gets real data when the set is made, but after the update the last hand-over is
    // null, while the new frame, 4 * 0.5 = 2, is already in the terrain's own data.
    EXPECT_EQ(terrain.handed.back(), nullptr);

    LogCapture log;
    set.SetFrame(1, kMissing);
    EXPECT_TRUE(log.Has({"Can't animate textures on lava."}));
}

} // namespace
