#include "game/messages/ZR2CreatureBehavior.h"

#include "tests/support/GameMsgTypeScope.h"
#include "vykScene/message/CreatureMsgs.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A message of any category and id, for the indices that have no class and for ids no class has.
class ProbeMsg : public vyk::Msg {
public:
    ProbeMsg(int32_t category, int32_t id) : m_category(category), m_id(id) {}
    vyk::String Name() const override { return vyk::String(); }
    int32_t TypeId() const override { return m_id; }
    int32_t Category() const override { return m_category; }

private:
    int32_t m_category;
    int32_t m_id;
};

// The answer a recording handler gives: handled, or nothing for the per-frame handlers.
template <class Answer>
Answer Handled()
{
    if constexpr (!std::is_void_v<Answer>)
        return true;
}

// Overrides every handler, game and common, writing down which one a message reached.
class RecordingBehavior : public ZR2CreatureBehavior {
public:
    std::vector<std::string> reached;

#define RECORD_GAME(index, name, stem, mode)                                                                \
    bool Handle##stem(stem##Msg&) override                                                                  \
    {                                                                                                       \
        reached.push_back("Handle" #stem);                                                                  \
        return true;                                                                                        \
    }
#define RECORD_RESERVED(index, name, stem)                                                                  \
    bool Handle##stem(vyk::Msg&) override                                                                   \
    {                                                                                                       \
        reached.push_back("Handle" #stem);                                                                  \
        return true;                                                                                        \
    }
#define RECORD_COMMON(index, Class, name, Handler)                                                          \
    auto Handler(vyk::Class& msg)->decltype(CreatureBehavior::Handler(msg)) override                        \
    {                                                                                                       \
        reached.push_back(#Handler);                                                                        \
        return Handled<decltype(CreatureBehavior::Handler(msg))>();                                         \
    }
    ZR2_GAME_MSGS(RECORD_GAME, RECORD_RESERVED)
    VYK_COMMON_MSGS(RECORD_COMMON)
#undef RECORD_GAME
#undef RECORD_RESERVED
#undef RECORD_COMMON
};

// A behaviour of the engine alone, as the game's behaviour must act for the engine's messages.
class EngineBehavior : public vyk::CreatureBehavior {};

// One registered id: the message that carries it and what it must show.
struct IdCase {
    std::string label;
    std::unique_ptr<vyk::Msg> msg;
    // Null for a probe, whose name, category and mode are its own.
    const char* name;
    int32_t category;
    int32_t mode;
    int32_t id;
    // The one handler it reaches; empty when no handler takes it.
    std::string handler;
};

// A common message of the class, made with whatever its constructor asks for.
template <class T>
std::unique_ptr<vyk::Msg> MakeCommon(int32_t id)
{
    if constexpr (std::is_same_v<T, vyk::Msg>)
        return std::make_unique<ProbeMsg>(vyk::kCommonMsgCategory, id);
    else if constexpr (std::is_default_constructible_v<T>)
        return std::make_unique<T>();
    else if constexpr (std::is_constructible_v<T, float, float>)
        return std::make_unique<T>(0.05f, 1.0f);
    else if constexpr (std::is_constructible_v<T, int32_t>)
        return std::make_unique<T>(0);
    else
        return std::make_unique<T>(nullptr);
}

// Every id the start-up registrations take, in the order they take them. The ids are those of a fresh
// counter: the game block from 0, the common block from 109, then the creature-level ids.
std::vector<IdCase> AllIds()
{
    std::vector<IdCase> cases;
#define GAME_CASE(index, name, stem, mode)                                                                  \
    cases.push_back({#stem "Msg", std::make_unique<stem##Msg>(), name, vyk::kGameMsgCategory, mode, index,   \
                     "Handle" #stem});
#define RESERVED_CASE(index, name, stem)                                                                    \
    cases.push_back({"game index " #index, std::make_unique<ProbeMsg>(vyk::kGameMsgCategory, index), nullptr, 0, \
                     0, index, "Handle" #stem});
    ZR2_GAME_MSGS(GAME_CASE, RESERVED_CASE)
#undef GAME_CASE
#undef RESERVED_CASE
    cases.push_back({"GetDesiredVelMsg", std::make_unique<GetDesiredVelMsg>(), "", 0, 1, 106, ""});
    cases.push_back({"IsChainedMsg", std::make_unique<IsChainedMsg>(), "", 0, 1, 107, ""});
    cases.push_back({"IsCharmedMsg", std::make_unique<IsCharmedMsg>(), "", 0, 1, 108, ""});
    // The per-frame messages and the draw message go to every running behaviour.
    const std::set<int32_t> everyRunning = {0, 17, 18};
#define COMMON_CASE(index, Class, name, Handler)                                                            \
    cases.push_back({#Class " " #index, MakeCommon<vyk::Class>(109 + index),                                \
                     std::is_same_v<vyk::Class, vyk::Msg> ? nullptr : name, vyk::kCommonMsgCategory,          \
                     everyRunning.count(index) ? 0 : 1, 109 + index, #Handler});
    VYK_COMMON_MSGS(COMMON_CASE)
#undef COMMON_CASE
    cases.push_back({"GetBehaviorCreateFuncMsg", std::make_unique<vyk::GetBehaviorCreateFuncMsg>(),
                     "get_behavior_create_func_msg", 0, 1, 141, ""});
    cases.push_back({"DeleteBehaviorsMsg", std::make_unique<vyk::DeleteBehaviorsMsg>(), "delete_behaviors_msg", 0, 1,
                     142, ""});
    cases.push_back({"StartFxMsg", std::make_unique<vyk::StartFxMsg>(), "start_fx_msg", 0, 1, 143, ""});
    return cases;
}

class ZR2CreatureBehaviorTest : public ::testing::Test {
protected:
    static void RegisterAll()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
    }

    GameMsgTypeScope types;
};

TEST_F(ZR2CreatureBehaviorTest, EveryRegisteredIdNamesItsMessageAndReachesItsOneHandler)
{
    RegisterGameMsgTypes();
    EXPECT_EQ(GameMsgIdBase(), 0);
    EXPECT_EQ(vyk::MsgTypeRegistry::Process().NextId(), 109);
    vyk::RegisterCommonMsgTypes();
    EXPECT_EQ(vyk::MsgTypeRegistry::Process().CommonBase(), 109);
    EXPECT_EQ(vyk::MsgTypeRegistry::Process().NextId(), 144);
    EXPECT_EQ(GetHitMsg().TypeId(), 0);
    EXPECT_EQ(IsSuperjumpTargetableMsg().TypeId(), 105);
    const std::vector<IdCase> cases = AllIds();
    ASSERT_EQ(cases.size(), 144u);
    std::set<std::string> handlers;
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.msg->TypeId(), c.id);
        if (c.name) {
            EXPECT_STREQ(c.msg->Name().CText(), c.name);
            EXPECT_EQ(c.msg->Category(), c.category);
            EXPECT_EQ(c.msg->RoutingMode(), c.mode);
        }
        RecordingBehavior behavior;
        EXPECT_EQ(behavior.HandleMsg(*c.msg), !c.handler.empty());
        const std::vector<std::string> expected =
            c.handler.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.handler};
        EXPECT_EQ(behavior.reached, expected);
        handlers.insert(c.handler);
    }
    // 106 game handlers, 32 common ones and "none": no two ids share a handler.
    EXPECT_EQ(handlers.size(), 139u);
}

TEST_F(ZR2CreatureBehaviorTest, TheVocabularyKeepsItsNamesAndModes)
{
    // The ends of the block and two empty-named neighbours, which only their ids tell apart.
    EXPECT_STREQ(GetHitMsg().Name().CText(), "get_hit__msg");
    EXPECT_STREQ(GameMsgName(2).CText(), "get_camera_focus_posrot_msg");
    EXPECT_STREQ(LoopInteractionTestMsg().Name().CText(), "loop_interaction_test_msg");
    EXPECT_TRUE(IsSuperjumpTargetableMsg().Name().IsEmpty());
    EXPECT_EQ(IsSuperjumpTargetableMsg::kGameIndex, 105);
    EXPECT_TRUE(InteractTestMsg().Name().IsEmpty());
    EXPECT_TRUE(StartInteractMsg().Name().IsEmpty());
    int32_t empty = 0, everyRunning = 0;
    for (int32_t index = 0; index < kGameMsgCount; ++index)
        empty += GameMsgName(index).IsEmpty();
#define COUNT_MODE(index, name, stem, mode) everyRunning += mode == 0;
#define NO_MODE(index, name, stem)
    ZR2_GAME_MSGS(COUNT_MODE, NO_MODE)
#undef COUNT_MODE
#undef NO_MODE
    EXPECT_EQ(empty, 65);
    EXPECT_EQ(everyRunning, 20);
    EXPECT_EQ(AttackStartingMsg().RoutingMode(), 0);
    EXPECT_EQ(RestoreGameMsg().RoutingMode(), 0);
    EXPECT_EQ(GetHitMsg().RoutingMode(), 1);
}

TEST_F(ZR2CreatureBehaviorTest, EveryIdIsUnsetBeforeRegistration)
{
    EXPECT_EQ(GameMsgIdBase(), -1);
    // The probes carry the ids they are given.
    for (const IdCase& c : AllIds()) {
        if (c.name) {
            EXPECT_EQ(c.msg->TypeId(), -1) << c.label;
        }
    }
    // Nothing reaches a handler then, not even a game message whose id happens to match.
    RecordingBehavior behavior;
    EXPECT_FALSE(behavior.HandleMsg(*std::make_unique<GetHitMsg>()));
    EXPECT_FALSE(behavior.HandleMsg(*std::make_unique<ProbeMsg>(vyk::kGameMsgCategory, -1)));
    EXPECT_TRUE(behavior.reached.empty());
}

TEST_F(ZR2CreatureBehaviorTest, ABehaviourThatOverridesNothingAnswersAsTheEnginesBehaviour)
{
    RegisterAll();
    ZR2CreatureBehavior game;
    EngineBehavior engine;
    int32_t handled = 0;
    for (const IdCase& c : AllIds()) {
        const bool answer = game.HandleMsg(*c.msg);
        EXPECT_EQ(answer, engine.HandleMsg(*c.msg)) << c.label;
        if (c.msg->Category() == vyk::kGameMsgCategory) {
            EXPECT_FALSE(answer) << c.label;
        }
        handled += answer;
    }
    // The per-frame messages report themselves handled, whoever handles them.
    EXPECT_EQ(handled, 2);
}

// A table entry that writes down that it was called.
bool StrayEntry(ZR2CreatureBehavior& behavior, vyk::Msg&)
{
    static_cast<RecordingBehavior&>(behavior).reached.push_back("stray entry");
    return true;
}

TEST_F(ZR2CreatureBehaviorTest, AGameMessageOutsideTheBlocksMessagesIsNotHandled)
{
    RegisterAll();
    // An entry stored past the block's messages is never reached by a message.
    EXPECT_EQ(SetGameMsgHandler(150, StrayEntry), 150u);
    EXPECT_EQ(SetGameMsgHandler(200, StrayEntry), 200u);
    for (int32_t id : {-1, 106, 107, 108, 109, 150, 199, 200, 255, INT_MAX, INT_MIN}) {
        RecordingBehavior behavior;
        ProbeMsg msg(vyk::kGameMsgCategory, id);
        EXPECT_FALSE(behavior.HandleMsg(msg)) << id;
        EXPECT_TRUE(behavior.reached.empty()) << id;
    }
    // The plain messages share the block's ids but not its table: category 0 stays out of it.
    RecordingBehavior behavior;
    EXPECT_FALSE(behavior.HandleMsg(*std::make_unique<IsCharmedMsg>()));
    EXPECT_TRUE(behavior.reached.empty());
}

} // namespace
