#include "vykScene/creature/DebugMessages.h"

#include "tests/support/ScopedService.h"
#include "vykMain/tests/layer/LayerTestSupport.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "tests/support/TestText.h"

#include <memory>
#include <string>

namespace {

using vyk::DebugMessages;
using EntityHandle = vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>>;

// A creature as its texts see it: without an animation, every bone of it is where it stands.
class Standing final : public vyk::PhysAnimEntity {
public:
    explicit Standing(const vyk::Vec3& at) : PhysAnimEntity(Placed(at), nullptr, nullptr) {}
    vyk::Symbol GetName() const override { return vyk::Symbol(); }

private:
    static vyk::Matrix Placed(const vyk::Vec3& at)
    {
        vyk::Matrix m;
        m.SetTranslation(at);
        return m;
    }
};

// The messages print through the render device, the creature texts through the hook's camera views.
class DebugMessagesTest : public LayerTest {
protected:
    // The lines printed by one update of dt.
    std::vector<std::string> Update(float dt)
    {
        device.ClearCalls();
        hook->creatureTexts.clear();
        DebugMessages::Update(dt);
        return device.Lines();
    }

    CallLog calls;
    FakeChannelSource keys;
    vyktest::ScopedService<GameSpecificBase, RecordingHook> hook{calls, keys};
    LayerDevice device{calls};
};

using Lines = std::vector<std::string>;

TEST_F(DebugMessagesTest, MessagesPrintInOrderWithABlankLineAndLeaveTogetherInPostingOrder)
{
    DebugMessages::Add("one %d", 1);
    DebugMessages::Add("two");
    DebugMessages::Add("three");
    EXPECT_EQ(Update(1.0f), (Lines{"one 1\n", "two\n", "three\n", "\n"}));
    DebugMessages::Add("late");
    EXPECT_EQ(Update(1.0f), (Lines{"one 1\n", "two\n", "three\n", "late\n", "\n"}));
    // Life hits 0 for the first three: printed once more, then removed; the late one stays.
    EXPECT_EQ(Update(1.5f), (Lines{"one 1\n", "two\n", "three\n", "late\n", "\n"}));
    EXPECT_EQ(DebugMessages::MessageCount(), 1);
    EXPECT_EQ(Update(0.0f), (Lines{"late\n", "\n"}));
    EXPECT_EQ(Update(1.0f), (Lines{"late\n", "\n"}));
    EXPECT_EQ(Update(0.0f), Lines{});
}

TEST_F(DebugMessagesTest, ZeroDtAgesNothing)
{
    DebugMessages::Add("stays");
    for (int i = 0; i < 100; ++i)
        Update(0.0f);
    EXPECT_EQ(Update(0.0f), (Lines{"stays\n", "\n"}));
}

TEST_F(DebugMessagesTest, DisableFlagStopsPostingButShownMessagesStay)
{
    DebugMessages::Add("before");
    DebugFlags::Set(kCommon, 25);
    DebugMessages::Add("during");
    Standing creature({});
    DebugMessages::SetForObject(creature.GetHandle(), 1, "during");
    EXPECT_EQ(Update(0.5f), (Lines{"before\n", "\n"}));
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 0);
}

TEST_F(DebugMessagesTest, TextsLongerThanTheBufferAreCutAt255Characters)
{
    const std::string longText(600, 'x');
    DebugMessages::Add("%s", longText.c_str());
    const Lines lines = Update(0.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Cat(std::string(255, 'x'), "\n"));
}

TEST_F(DebugMessagesTest, CreatureTextsReplaceAgeAndGoWithTheirCreature)
{
    auto a = std::make_unique<Standing>(vyk::Vec3{1, 2, 3});
    Standing b({4, 5, 6});
    const EntityHandle handleA = a->GetHandle();
    for (int i = 0; i < 5; ++i) {
        DebugMessages::SetForObject(handleA, 7, "state %d", i);
        Update(0.1f);
    }
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 1);
    // White, at the creature's bone 7.
    EXPECT_EQ(hook->creatureTexts, std::vector<std::string>{"(1 2 3) (1 1 1 1) state 4"});

    // Drawn up to and including the update at which life drops below 0.
    Update(2.9f);
    EXPECT_EQ(hook->creatureTexts.size(), 1u);
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 1);
    Update(0.2f);
    EXPECT_EQ(hook->creatureTexts.size(), 1u);
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 0);

    // A creature that goes loses its text unseen at the next update; a null creature's is dropped.
    DebugMessages::SetForObject(handleA, 0, "gone");
    DebugMessages::SetForObject(b.GetHandle(), 0, "b");
    DebugMessages::SetForObject(EntityHandle(), 0, "nobody");
    a.reset();
    Update(0.1f);
    EXPECT_EQ(hook->creatureTexts, std::vector<std::string>{"(4 5 6) (1 1 1 1) b"});
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 1);
    DebugMessages::ClearObjectTexts();
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 0);
}

TEST(DebugMessagesServiceTest, WithoutTheServiceNothingIsPostedOrDrawn)
{
    DebugMessages::Add("lost");
    DebugMessages::SetForObject(EntityHandle(), 0, "lost");
    DebugMessages::Update(0.0f);
    DebugMessages::Reset();
    EXPECT_EQ(DebugMessages::MessageCount(), 0);
    EXPECT_EQ(DebugMessages::ObjectTextCount(), 0);
}

} // namespace
