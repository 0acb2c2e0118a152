/*
 * Checks how CreatureVMOManager animates vertex overrides on a creature's model. AddSet gives each
 * kind the model supports an animator, a table of 16 values and one table index per vertex;
 * ApplySet fills the indices from a builder. Update then moves each animator on by the creature's
 * simStepDt, writes the table and applies the data, so a vertex shows its base value where its
 * table entry is 0 and its direction where it is 1. Update passes over creatures not processed in
 * the current frame, which is why the fixture ties lastProcessedFrame to FrameNumber.
 */
#include "vykRender/fx/CreatureVMOManager.h"

#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/tests/fx/FxFakes.h"

#include <gtest/gtest.h>

#include <initializer_list>

using fxtest::FakeCreature;
using fxtest::FakeModelInst;
using vyk::CreatureVMOManager;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Vec3;
namespace Kind = vyk::VMOKind;
using Slot = vyk::RenderModelElementIndex;

namespace {

// Builds a render-data element from a braced list. The caller has to name E, as it cannot be
// deduced from the list, and each caller hands the raw pointer straight to SetElementMarked.
template <typename E>
E* Records(std::initializer_list<typename E::RecordType> records)
{
    auto* element = new E;
    for (const auto& record : records)
        element->records.Add(record);
    return element;
}

// Three vertices with position and texture-coordinate directions, but no colour directions.
RefCountPtr<RenderModelData> OverrideModel()
{
    RefCountPtr<RenderModelData> model = new RenderModelData;
    model->SetElementMarked(Slot::position, Records<vyk::RME_Vectors>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    model->SetElementMarked(Slot::uvs0, Records<vyk::RME_texcoords>({{0, 1}, {1, 0}, {0.5f, 0.5f}}));
    // Each direction is twice its base position, so a result of 2 shows that the direction
    // replaced the base; adding the two would give 3.
    model->SetElementMarked(Slot::vmopdir, Records<vyk::RME_Vectors>({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
    model->SetElementMarked(Slot::vmouvdir, Records<vyk::RME_texcoords>({{1, 0}, {0, 1}, {1, 1}}));
    return model;
}

class CreatureVMOManagerTest : public ::testing::Test {
protected:
    CreatureVMOManagerTest()
    {
        FrameNumber = 100;
        creature.modelInst = &instance;
        creature.lastProcessedFrame = FrameNumber;
        // At a rate of 1 this step moves the phase by 0.5 per update, so two updates make one
        // loop.
        creature.sim.simStepDt = 0.5f;
    }

    // Looks the element up anew on each call, so a test reads what is in the slot now. The result
    // is null when the model has no such element.
    const vyk::RME_floats* Element(int32_t slot) const
    {
        return instance.GetRenderData()->GetEffectiveElementAs<vyk::RME_floats>(slot);
    }
    const vyk::RME_Vectors& Positions() const
    {
        return *instance.GetRenderData()->GetEffectiveElementAs<vyk::RME_Vectors>(Slot::position);
    }

    CreatureVMOManager manager;
    // The temporary reference from OverrideModel ends once this member is built, so from then on
    // the model lives through what the instance holds.
    FakeModelInst instance{OverrideModel().Get()};
    FakeCreature creature;
};

TEST_F(CreatureVMOManagerTest, AddSetPreparesOnlyKindsTheModelHas)
{
    manager.AddSet(creature, Kind::All);
    EXPECT_NE(creature.flags & vyk::CreatureFlag::HasVMOSet, 0u);
    for (int32_t kind : {Kind::Positions, Kind::TexCoords}) {
        const vyk::VMOAnimator* animator = manager.GetAnimator(creature, kind);
        ASSERT_NE(animator, nullptr) << kind;
        // A new animator has 0 loops left, which is the stopped state, until SetLoops is called.
        EXPECT_EQ(animator->loops, 0);
        EXPECT_EQ(animator->phase, 0.0f);
        EXPECT_EQ(animator->rate, 0.0f);
        EXPECT_EQ(animator->sample, nullptr);
    }
    // The model has no colour directions, so asking for Kind::All leaves this kind without an
    // animator.
    EXPECT_EQ(manager.GetAnimator(creature, Kind::Colors), nullptr);
    const vyk::RME_floats* table = Element(Slot::vmoposcurve);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 16);
    ASSERT_NE(Element(Slot::vmoposindex), nullptr);
    // One index for each of the three vertices, whereas the table has a fixed length of 16.
    EXPECT_EQ(Element(Slot::vmoposindex)->Count(), 3);

    // A model with none of the needed elements: AddSet must not even set HasVMOSet on the
    // creature.
    FakeModelInst plain(new RenderModelData);
    FakeCreature without;
    without.modelInst = &plain;
    manager.AddSet(without, Kind::All);
    EXPECT_EQ(without.flags, 0u);
    EXPECT_EQ(manager.GetAnimator(without, Kind::Positions), nullptr);
}

TEST_F(CreatureVMOManagerTest, LoopCounts)
{
    manager.AddSet(creature, Kind::All);
    manager.SetLoops(creature, Kind::All, 0);
    // A request for 0 loops is stored as -1, because a stored 0 already means stopped.
    EXPECT_EQ(manager.GetAnimator(creature, Kind::Positions)->loops, -1);
    EXPECT_EQ(manager.GetAnimator(creature, Kind::TexCoords)->loops, -1);
    manager.SetLoops(creature, Kind::Positions, 3);
    EXPECT_EQ(manager.GetAnimator(creature, Kind::Positions)->loops, 3);
    manager.StopAfterCycle(creature, Kind::All);
    // StopAfterCycle leaves one loop to finish, whether the count was 3, as here, or -1, as for
    // the texture coordinates.
    EXPECT_EQ(manager.GetAnimator(creature, Kind::Positions)->loops, 1);
    EXPECT_EQ(manager.GetAnimator(creature, Kind::TexCoords)->loops, 1);
}

TEST_F(CreatureVMOManagerTest, UpdateAdvancesByTheCreaturesStepUntilTheLoopsRunOut)
{
    manager.AddSet(creature, Kind::Positions);
    vyk::VMOAnimator& animator = *manager.GetAnimator(creature, Kind::Positions);
    manager.SetLoops(creature, Kind::Positions, 2);
    animator.SetRate(1.0f);
    animator.ChooseFunction(4);
    for (int frame = 0; frame < 3; ++frame)
        manager.Update();
    // The phase goes 0.5, then 1.0, which wraps to 0 and uses up a loop, then 0.5 again. The
    // fourth update completes the second loop, and the animator rests at phase 0.
    EXPECT_FLOAT_EQ(animator.phase, 0.5f);
    EXPECT_EQ(animator.loops, 1);
    manager.Update();
    EXPECT_EQ(animator.loops, 0);
    EXPECT_EQ(animator.phase, 0.0f);

    // Stopped, the table is still written and the data still applied every processed frame.
    int32_t applied = instance.context.Applications();
    manager.Update();
    EXPECT_EQ(instance.context.Applications(), applied + 1);
    EXPECT_FLOAT_EQ(Element(Slot::vmoposcurve)->records[4], 0.25f);
}

TEST_F(CreatureVMOManagerTest, TheTableDrivesThePositionsByEachVertexIndex)
{
    manager.AddSet(creature, Kind::Positions);
    manager.GetAnimator(creature, Kind::Positions)->ChooseFunction(5); // 0 up to entry 8, then 1
    manager.ApplySet(creature, Kind::Positions, vyk::ConstVMOIndexBuilder(0.6f));
    // The builder's fraction is scaled by the table length: 0.6 x 16 = 9.6. That lies between
    // entries 9 and 10, which are both 1.
    EXPECT_FLOAT_EQ(Element(Slot::vmoposindex)->records[0], 9.6f);
    manager.Update();
    const vyk::RME_floats& table = *Element(Slot::vmoposcurve);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(table.records[i], i <= 8 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(Positions().records[0], (Vec3{2, 0, 0})) << "the direction shows where the table is 1";

    // 0.3 x 16 = 4.8 falls among the entries that are 0. ApplySet only changes the indices here;
    // the positions are read after the next Update has applied them.
    manager.ApplySet(creature, Kind::Positions, vyk::ConstVMOIndexBuilder(0.3f));
    manager.Update();
    EXPECT_EQ(Positions().records[1], (Vec3{0, 1, 0})) << "and the base where it is 0";
}

TEST_F(CreatureVMOManagerTest, IndicesStayInsideTheTable)
{
    manager.AddSet(creature, Kind::All);
    manager.ApplySet(creature, Kind::All, vyk::ConstVMOIndexBuilder(1.0f));
    // A fraction of 1 would give 16, one past the last entry, so the index stops at 0.9999 x 16 =
    // 15.9984.
    EXPECT_FLOAT_EQ(Element(Slot::vmoposindex)->records[2], 15.9984f);
    EXPECT_FLOAT_EQ(Element(Slot::vmouvindex)->records[2], 15.9984f);
    manager.ApplySet(creature, Kind::TexCoords, vyk::ConstVMOIndexBuilder(-0.3f));
    // A negative fraction is held at 0. Only the texture coordinates were asked for, so the
    // position index keeps its earlier value.
    EXPECT_EQ(Element(Slot::vmouvindex)->records[0], 0.0f);
    EXPECT_FLOAT_EQ(Element(Slot::vmoposindex)->records[0], 15.9984f);
}

TEST_F(CreatureVMOManagerTest, ACreatureNotProcessedThisFrameKeepsItsTable)
{
    manager.AddSet(creature, Kind::Positions);
    manager.SetLoops(creature, Kind::Positions, 0);
    vyk::VMOAnimator& animator = *manager.GetAnimator(creature, Kind::Positions);
    animator.SetRate(1.0f);
    animator.ChooseFunction(4);
    // The animator is running and has a function, so the old frame number alone must hold it back:
    // no phase advance, no table write, no application.
    creature.lastProcessedFrame = FrameNumber - 1;
    int32_t applied = instance.context.Applications();
    manager.Update();
    EXPECT_EQ(animator.phase, 0.0f);
    EXPECT_EQ(Element(Slot::vmoposcurve)->records[4], 0.0f);
    EXPECT_EQ(instance.context.Applications(), applied);
}

TEST_F(CreatureVMOManagerTest, ATableShorterThanSixteenValuesIsLeftAlone)
{
    RefCountPtr<RenderModelData> model = OverrideModel();
    // The model brings its own table of four values, and AddSet keeps it instead of putting a
    // 16-value one in its place. Update then neither writes to it nor applies the data.
    model->SetElementMarked(Slot::vmoposcurve, Records<vyk::RME_floats>({0.5f, 0.5f, 0.5f, 0.5f}));
    FakeModelInst shortTable(model.Get());
    creature.modelInst = &shortTable;
    manager.AddSet(creature, Kind::Positions);
    manager.SetLoops(creature, Kind::Positions, 0);
    manager.GetAnimator(creature, Kind::Positions)->ChooseFunction(1);
    int32_t applied = shortTable.context.Applications();
    manager.Update();
    const auto* table = shortTable.GetRenderData()->GetEffectiveElementAs<vyk::RME_floats>(Slot::vmoposcurve);
    ASSERT_EQ(table->Count(), 4);
    EXPECT_EQ(table->records[3], 0.5f);
    EXPECT_EQ(shortTable.context.Applications(), applied);
}

TEST_F(CreatureVMOManagerTest, RemoveSetKeepsTheCreatureWhileAKindIsLeft)
{
    manager.AddSet(creature, Kind::All);
    manager.RemoveSet(creature, Kind::Positions);
    EXPECT_EQ(manager.GetAnimator(creature, Kind::Positions), nullptr);
    EXPECT_NE(manager.GetAnimator(creature, Kind::TexCoords), nullptr);
    EXPECT_NE(creature.flags & vyk::CreatureFlag::HasVMOSet, 0u);
    manager.RemoveSet(creature, Kind::TexCoords);
    // HasVMOSet covers the creature as a whole, so it goes only with the last kind.
    EXPECT_EQ(creature.flags & vyk::CreatureFlag::HasVMOSet, 0u);
    // Gone, the creature is no longer served.
    manager.SetLoops(creature, Kind::All, 2);
    manager.Update();
    EXPECT_EQ(manager.GetAnimator(creature, Kind::TexCoords), nullptr);
}

} // namespace
