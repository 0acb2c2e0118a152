/*
 * Checks how messages get their type ids from the process-wide MsgTypeRegistry and how
 * CreatureBehavior::HandleMsg takes a common message to its handler. Registering the common types
 * takes a run of ids, and a message's position in that run picks its entry in the handler table.
 * The tests send messages to a behavior that writes down which handlers ran, then compare that
 * list and the returned answer. Registration has to come before sending: until then a message
 * reports id -1 and goes unhandled.
 */
#include "vykScene/behavior/CreatureBehavior.h"

#include "tests/support/MsgTypeScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vyk::MsgTypeRegistry;

// Overrides every common handler from the vocabulary's own table: each records its index and gives the
// fixture's answer.
class RecordingCreatureBehavior : public vyk::CreatureBehavior {
public:
// The per-frame handlers return nothing while the others give an answer, so the return type is
// taken from the base method. The cast fits both: cast to void, the answer is discarded, which C++
// allows in the return statement of a void function.
#define VYK_RECORDING_HANDLER(index, Class, name, Handler)                                                   \
    auto Handler(vyk::Class& msg)->decltype(CreatureBehavior::Handler(msg)) override                              \
    {                                                                                                        \
        reached.push_back(index);                                                                            \
        return decltype(CreatureBehavior::Handler(msg))(answer);                                             \
    }
    VYK_COMMON_MSGS(VYK_RECORDING_HANDLER)
#undef VYK_RECORDING_HANDLER

    std::vector<int32_t> reached;
    // False by default, so a true result from HandleMsg in the first test can only come from the
    // table entry itself.
    bool answer = false;
};

// A common message of any index, for the indices no class sends and for those outside the table.
class CommonMsgAt : public vyk::CommonMsg {
public:
    explicit CommonMsgAt(int32_t index) : m_index(index) {}
    vyk::String Name() const override { return vyk::String(); }
    // The base is read at each call, so the id follows a registration that happens after
    // construction. Index -1 gives the id just below the block.
    int32_t TypeId() const override { return MsgTypeRegistry::Process().CommonBase() + m_index; }

private:
    int32_t m_index;
};

struct CommonRow {
    std::unique_ptr<vyk::Msg> msg;
    const char* name;
    int32_t mode;
};

// One message of every class, by index; the three indices without a class have none.
std::vector<CommonRow> CommonRows()
{
    std::vector<CommonRow> rows(vyk::kCommonMsgCount);
    // Takes ownership of the raw pointer. The mode defaults to 1 because just the indices 0, 17
    // and 18 differ, with 0.
    auto set = [&](int32_t index, vyk::Msg* msg, const char* name, int32_t mode = 1) {
        rows[index] = {std::unique_ptr<vyk::Msg>(msg), name, mode};
    };
    set(0, new vyk::DrawMsg(nullptr), "draw_msg", 0);
    set(1, new vyk::CollisionPostmortemMsg(nullptr), "collision_postmortem_msg");
    set(2, new vyk::AnimCheckpointMsg, "AnimCheckpointMsg");
    set(3, new vyk::AniEventSignalMsg(7), "aesignal_msg");
    set(4, new vyk::AniEventWhatToLinkMsg, "aewhattolink_msg");
    set(5, new vyk::NewInitDataMsg, "new_init_data_msg");
    set(6, nullptr, "dont_delete_me_on_level_reset_msg");
    set(7, new vyk::DetectorResultsMsg(3), "detector_results_msg");
    set(8, new vyk::IsPlayerMsg, "is_player_msg");
    set(9, new vyk::GetWaypointsMsg, "get_waypoints_msg");
    set(10, new vyk::RequireValidPathsBetweenWaypointsMsg, "require_valid_paths_between_waypoints_msg");
    set(11, new vyk::SetAttackingMsg, "set_attacking_msg");
    set(12, new vyk::RequestAnimSeqMsg("idle"), "request_animseq_msg");
    set(13, new vyk::PlanPortalMsg, "plan_portal_msg");
    set(14, new vyk::PreResetAllCreaturesMsg, "pre_reset_all_creatures_msg");
    set(15, new vyk::ResetAllCreaturesMsg, "reset_all_creatures_msg");
    set(16, new vyk::PostResetAllCreaturesMsg, "post_reset_all_creatures_msg");
    set(17, new vyk::ProcessMsg(0.05f, 1.0f), "process_msg", 0);
    set(18, new vyk::EndOfTickProcessMsg(0.05f, 1.0f), "end_of_tick_process_msg", 0);
    set(19, new vyk::GetSoundNameMsg, "get_sound_name_msg");
    set(20, new vyk::StartScreenCutMsg, "start_screen_cut_msg");
    set(21, new vyk::StartScreenMaskMsg, "start_screen_mask_msg");
    set(22, new vyk::HideMsg(true), "hide_msg");
    set(23, nullptr, "schedule_for_deletion_msg");
    set(24, new vyk::ScheduleForDemolitionMsg, "schedule_for_demolition_msg");
    set(25, new vyk::PreHibernationMsg, "pre_hibernation_msg");
    set(26, new vyk::PostUnHibernationMsg, "post_unhibernation_msg");
    set(27, nullptr, "");
    set(28, new vyk::RegionDumpLoadMsg(1), "");
    set(29, new vyk::StartFadeMsg, "");
    set(30, new vyk::StartHilitMsg, "");
    set(31, new vyk::VoiceOverBeginsMsg, "voice_over_begins_msg");
    return rows;
}

class CreatureBehaviorTest : public ::testing::Test {
protected:
    // The tests rely on a registry with nothing registered yet: TakeIds(109) puts the common block
    // at 109 only if ids start again from 0.
    MsgTypeScope types;
    RecordingCreatureBehavior behavior;
};

TEST_F(CreatureBehaviorTest, EveryCommonMessageHasItsNameModeAndIdAndReachesItsOneHandler)
{
    std::vector<CommonRow> rows = CommonRows();
    for (const CommonRow& row : rows) {
        if (row.msg) {
            EXPECT_EQ(row.msg->TypeId(), -1) << row.name << " before registration";
        }
    }
    MsgTypeRegistry& registry = MsgTypeRegistry::Process();
    // The game's block comes first.
    registry.TakeIds(109);
    // The block starts at the next free id, here 109, so index 8 must report 109 + 8 = 117. A base
    // other than 0 exposes code that mistakes an index for an id.
    vyk::RegisterCommonMsgTypes();
    ASSERT_EQ(registry.CommonBase(), 109);

    for (int32_t index = 0; index < vyk::kCommonMsgCount; ++index) {
        const CommonRow& row = rows[index];
        EXPECT_EQ(vyk::CommonMsgName(index), row.name) << index;
        const bool perFrame = index == vyk::ProcessMsg::kCommonIndex || index == vyk::EndOfTickProcessMsg::kCommonIndex;
        // Emptied for each index, so the comparison with a one-element list at the end of the loop
        // also shows that no second handler ran.
        behavior.reached.clear();
        if (row.msg) {
            EXPECT_EQ(row.msg->Name(), row.name) << index;
            EXPECT_EQ(row.msg->TypeId(), 109 + index) << index;
            EXPECT_EQ(row.msg->RoutingMode(), row.mode) << index;
            EXPECT_EQ(row.msg->Category(), 1) << index;
            // The per-frame handlers have no answer: their entries report the message handled.
            EXPECT_EQ(behavior.HandleMsg(*row.msg), perFrame) << index;
        } else {
            // No class sends this index, so the table entry is fetched and called directly instead
            // of going through HandleMsg.
            CommonMsgAt unsent(index);
            EXPECT_FALSE(registry.CommonHandler(index)(behavior, unsent)) << index;
        }
        EXPECT_EQ(behavior.reached, std::vector<int32_t>{index}) << index;
    }
    behavior.answer = true;
    vyk::IsPlayerMsg isPlayer;
    EXPECT_TRUE(behavior.HandleMsg(isPlayer)) << "an entry gives its handler's answer";
}

TEST_F(CreatureBehaviorTest, TheCreatureLevelIdsFollowTheCommonBlock)
{
    MsgTypeRegistry::Process().TakeIds(109);
    vyk::GetBehaviorCreateFuncMsg getCreateFunc;
    vyk::DeleteBehaviorsMsg deleteBehaviors;
    vyk::StartFxMsg startFx;
    const vyk::Msg* msgs[] = {&getCreateFunc, &deleteBehaviors, &startFx};
    const char* names[] = {"get_behavior_create_func_msg", "delete_behaviors_msg", "start_fx_msg"};
    for (const vyk::Msg* msg : msgs)
        EXPECT_EQ(msg->TypeId(), -1);
    vyk::RegisterCommonMsgTypes();
    for (int32_t i = 0; i < 3; ++i) {
        // The 109 ids taken first and the 32 of the common block end at 140, so these three get
        // 141, 142 and 143, and the next free id is 144.
        EXPECT_EQ(msgs[i]->TypeId(), 141 + i) << names[i];
        EXPECT_EQ(msgs[i]->Name(), names[i]);
        EXPECT_EQ(msgs[i]->Category(), 0) << names[i];
        EXPECT_EQ(msgs[i]->RoutingMode(), 1) << names[i];
    }
    EXPECT_EQ(MsgTypeRegistry::Process().NextId(), 144);
    EXPECT_EQ(startFx.effectInstance, nullptr);
}

TEST_F(CreatureBehaviorTest, OnlyCommonMessagesWithAFilledEntryOfTheCommonBlockAreHandled)
{
    vyk::RegisterCommonMsgTypes();
    auto record = [](vyk::CreatureBehavior& receiver, vyk::Msg&) {
        // The cast holds because the fixture's behavior is the one receiver used in this test. A
        // call would leave 40 in the list, which the last check would catch.
        static_cast<RecordingCreatureBehavior&>(receiver).reached.push_back(40);
        return true;
    };
    // A filled entry past the common messages is still never called.
    vyk::SetCommonMsgHandler(40, record);
    // With the handlers answering true, a false from HandleMsg has to mean that the message was
    // refused before reaching one.
    behavior.answer = true;
    CommonMsgAt past(40);
    CommonMsgAt below(-1);
    CommonMsgAt end(vyk::kCommonMsgCount);
    for (CommonMsgAt* msg : {&past, &below, &end})
        EXPECT_FALSE(behavior.HandleMsg(*msg)) << msg->TypeId();
    // An emptied entry inside the block.
    vyk::SetCommonMsgHandler(8, nullptr);
    // IsPlayerMsg has index 8, the entry just emptied, so the null has to be noticed before the
    // call.
    vyk::IsPlayerMsg isPlayer;
    EXPECT_FALSE(behavior.HandleMsg(isPlayer));
    // Not a common message at all.
    vyk::StartFxMsg startFx;
    EXPECT_FALSE(behavior.HandleMsg(startFx));
    EXPECT_TRUE(behavior.reached.empty());
}

TEST_F(CreatureBehaviorTest, AMessageBeforeRegistrationIsNotHandled)
{
    // The handler would answer true if it ran, so the false below shows that an id of -1 leads to
    // no entry.
    behavior.answer = true;
    vyk::IsPlayerMsg isPlayer;
    EXPECT_FALSE(behavior.HandleMsg(isPlayer));
    EXPECT_TRUE(behavior.reached.empty());
}

} // namespace
