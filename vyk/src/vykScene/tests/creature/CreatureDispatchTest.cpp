/*
 * Sends messages to creatures whose behaviours write their names to a shared log, then compares
 * the log, the answer and the creature's state with what the routing should give. Plain messages
 * show the order of the walk by itself. Common messages such as process and hide show what the
 * creature does when no behaviour takes them, and the last test covers messages the creature
 * answers before its behaviours see them. The log and FrameNumber outlast a single creature, so
 * tests with several cases clear the log between them, and a process message needs a new frame to
 * be passed on again.
 */
#include "vykScene/creature/Creature.h"

#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/fx/CreatureRamps.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using creaturetest::Log;
using creaturetest::RecordingBehavior;
using vyk::Vec3;

// A message of any routing mode and category, recognised by nobody.
class PlainMsg final : public vyk::Msg {
public:
    PlainMsg(int32_t mode, int32_t category) : m_mode(mode), m_category(category) {}
    vyk::String Name() const override { return vyk::String::FromText("plain_msg"); }
    int32_t RoutingMode() const override { return m_mode; }
    int32_t Category() const override { return m_category; }

private:
    int32_t m_mode;
    int32_t m_category;
};

// One behaviour of a chain: its name, its answer, and whether it has finished.
struct Link {
    const char* name;
    bool answers = false;
    // The walk ends before a finished link: neither it nor the links after it are asked, in either
    // direction.
    bool finished = false;
};

class CreatureDispatchTest : public creaturetest::CreatureFixture {
protected:
    // The links are given from the top behaviour inward. The new behaviours are handed on to
    // MakeWithChain, and nothing here deletes them.
    Creature* Chain(const std::vector<Link>& links, const char* name = "grunt")
    {
        std::vector<RecordingBehavior*> chain;
        for (const Link& link : links) {
            auto* behavior = new RecordingBehavior(link.name, &log);
            behavior->answers = link.answers;
            // Finished before the creature exists, so the link is out of the walk from the first
            // message on.
            if (link.finished)
                behavior->Finish();
            chain.push_back(behavior);
        }
        return MakeWithChain(chain, name);
    }
};

TEST_F(CreatureDispatchTest, TheChainIsWalkedByRoutingModeUpToTheFirstFinishedBehaviour)
{
    // Mode 0 asks from the top inward and goes on after an answer; mode 1 asks from the innermost
    // outward and stops at the first answer. With B and C answering, mode 0 logs A, B, C and mode
    // 1 logs C alone. The reach of the walk is settled from the top in both modes, so with B
    // finished mode 1 asks A and not C, although C would answer.
    const struct {
        const char* name;
        std::vector<Link> chain;
        int32_t mode;
        int32_t category;
        Log asked;
        bool handled;
    } cases[] = {
        {"mode 0, second finished", {{"A", true}, {"B", true, true}, {"C", true}}, 0, 2, {"A"}, true},
        {"mode 1, second finished", {{"A"}, {"B", true, true}, {"C", true}}, 1, 2, {"A"}, false},
        {"mode 1, B and C answer", {{"A"}, {"B", true}, {"C", true}}, 1, 2, {"C"}, true},
        {"mode 0, B and C answer", {{"A"}, {"B", true}, {"C", true}}, 0, 2, {"A", "B", "C"}, true},
        {"mode 1, none answers", {{"A"}, {"B"}}, 1, 2, {"B", "A"}, false},
        {"an unknown mode asks nobody", {{"A", true}}, 5, 2, {}, false},
        {"top finished", {{"A", true, true}}, 0, 2, {}, false},
        {"category 2 unhandled: no default handling", {{"A"}}, 0, 2, {"A"}, false},
        {"a category 0 message the creature does not know", {{"A"}}, 1, 0, {"A"}, false},
    };
    for (const auto& test : cases) {
        log.clear();
        Creature* creature = Chain(test.chain);
        PlainMsg msg(test.mode, test.category);
        EXPECT_EQ(creature->HandleMsg(msg), test.handled) << test.name;
        EXPECT_EQ(log, test.asked) << test.name;
        // Removes this case's creature before the next one is made under the same name.
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureDispatchTest, AChainDeeperThanEightIsReportedByNameAndAskedWholeInnermostFirst)
{
    std::vector<Link> links;
    // Ten links, two more than the eight that go unreported.
    const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* name : names)
        links.push_back({name});
    Creature* creature = Chain(links, "tower");
    // Mode 1 with nobody answering, so the walk has to pass through the whole chain.
    PlainMsg msg(1, 2);
    EXPECT_FALSE(creature->HandleMsg(msg));
    EXPECT_EQ(log, (Log{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
    EXPECT_TRUE(messages.Has({"tower : has more than 8 behaviors in Msg handler... alert a programmer"}));

    log.clear();
    // Emptied so that the count below sees just what the chain of eight logs.
    messages.lines.clear();
    // Exactly eight is still within the limit. The innermost link answers, so mode 1 stops after
    // asking it.
    Creature* eight = Chain({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7", true}}, "eight");
    EXPECT_TRUE(eight->HandleMsg(msg));
    EXPECT_EQ(log, Log{"7"});
    EXPECT_EQ(messages.Count("has more than 8 behaviors"), 0);
}

// A recording behaviour that, each time it is asked, sends another creature a HideMsg.
class HidingBehavior final : public RecordingBehavior {
public:
    HidingBehavior(const char* name, Log* log, Creature* target) : RecordingBehavior(name, log), m_target(target) {}

    bool HandleMsg(vyk::Msg& msg) override
    {
        // The behaviour logs itself before it sends anything, so its name comes ahead of the
        // target's behaviours in the log.
        const bool handled = RecordingBehavior::HandleMsg(msg);
        vyk::HideMsg hide(true);
        // Sent from inside the sender's walk, which goes on only when the target has finished with
        // this message.
        m_target->HandleMsg(hide);
        return handled;
    }

private:
    // Not owned; the target has to be alive whenever this behaviour is asked.
    Creature* m_target;
};

TEST_F(CreatureDispatchTest, AMessageSentWhileAnotherIsWalkedIsRoutedAsItselfAndTheWalkGoesOnAsBefore)
{
    // Made first, because the hiding behaviour needs its target when it is constructed.
    Creature* other = Chain({{"X"}, {"Y"}}, "other");
    auto* top = new HidingBehavior("A", &log, other);
    auto* sub = new RecordingBehavior("B", &log);
    sub->answersCommon = true;
    Creature* sender = MakeWithChain({top, sub}, "sender");
    vyk::ProcessMsg process(0.25f, 1.0f);
    EXPECT_TRUE(sender->HandleMsg(process));
    // The HideMsg goes innermost first and is hidden by default; the ProcessMsg still reaches B as one.
    EXPECT_EQ(log, (Log{"A", "Y", "X", "B"}));
    EXPECT_TRUE(other->IsHidden());
    // Both get the same time step: A was asked before the nested message went out and B after it.
    EXPECT_FLOAT_EQ(top->processed, 0.25f);
    EXPECT_FLOAT_EQ(sub->processed, 0.25f);
}

TEST_F(CreatureDispatchTest, TheCreatureHandlesCommonMessagesAroundItsBehaviours)
{
    struct Case {
        const char* name;
        std::vector<Link> chain;
        // Sends the messages; answers what the last HandleMsg answered.
        std::function<bool(Creature*)> send;
        Log asked;
        bool handled;
        // Looks at the creature after the messages have been sent and before it is removed.
        std::function<bool(Creature*)> check;
    };
    const Case cases[] = {
        {"a second ProcessMsg in one frame reaches nobody", {{"A"}},
         [](Creature* c) {
             vyk::ProcessMsg first(0.1f, 1.0f);
             c->HandleMsg(first);
             // FrameNumber has not moved since the first message, so this one is answered true
             // without asking A, and the log holds A once.
             vyk::ProcessMsg second(0.1f, 1.0f);
             return c->HandleMsg(second);
         },
         {"A"}, true, [](Creature* c) { return c->LastProcessedFrame() == FrameNumber; }},
        {"a HideMsg a behaviour handles leaves the creature shown", {{"A", true}},
         [](Creature* c) {
             // A answers, so the creature's own hiding is not run, although the result is true as
             // well.
             vyk::HideMsg hide(true);
             return c->HandleMsg(hide);
         },
         {"A"}, true, [](Creature* c) { return !c->IsHidden(); }},
        {"an unhandled HideMsg hides the creature", {{"A"}},
         [](Creature* c) {
             // A is asked and does not answer; the true comes from the creature, which hides
             // itself.
             vyk::HideMsg hide(true);
             return c->HandleMsg(hide);
         },
         {"A"}, true, [](Creature* c) { return c->IsHidden(); }},
        {"without behaviours the creature still hides", {},
         [](Creature* c) {
             vyk::HideMsg hide(true);
             return c->HandleMsg(hide);
         },
         {}, true, [](Creature* c) { return c->IsHidden(); }},
        {"a disabled creature draws nothing", {{"A"}},
         [](Creature* c) {
             // Without this flag the message stops before the behaviours: A is not logged and no
             // drawn frame is noted.
             c->ClearFlags(Creature::kEnabled);
             vyk::DrawMsg draw(nullptr);
             return c->HandleMsg(draw);
         },
         {}, false, [](Creature* c) { return c->LastDrawnFrame() == 0; }},
        {"custom dispatch hands the message to the top's own dispatch", {{"A", true}},
         [](Creature* c) {
             // A is set to answer, yet the log stays empty and the result is false, because the
             // ordinary walk is not taken.
             c->customDispatch = true;
             PlainMsg msg(0, 2);
             return c->HandleMsg(msg);
         },
         {}, false, [](Creature*) { return true; }},
    };
    for (const Case& test : cases) {
        log.clear();
        Creature* creature = Chain(test.chain);
        EXPECT_EQ(test.send(creature), test.handled) << test.name;
        EXPECT_EQ(log, test.asked) << test.name;
        EXPECT_TRUE(test.check(creature)) << test.name;
        Tick().ClearAllCreatures();
        // Moved on after the check, since the first case compares the creature's last processed
        // frame with the current one.
        ++FrameNumber;
    }
}

TEST_F(CreatureDispatchTest, TheResolvedMatrixMovesTheCreatureUnlessABehaviourTookIt)
{
    vyk::PostmortemReport report;
    // No rotation is set, so the position is what shows whether the creature took the matrix.
    report.transform.SetTranslation({4, 5, 6});
    Creature* free = Chain({{"A"}}, "free");
    free->Postmortem(&report);
    EXPECT_EQ(free->Position(), (Vec3{4, 5, 6}));
    EXPECT_EQ(log, Log{"A"}) << "the behaviours were asked first";
    Creature* held = Chain({{"B", true}}, "held");
    held->Postmortem(&report);
    // The creature was given no start position, so it is still where it was made.
    EXPECT_EQ(held->Position(), Vec3()) << "a behaviour handled it";
    Tick().ClearAllCreatures();
}

TEST_F(CreatureDispatchTest, NewInitDataReplacesTheStartAndRemakesTheTopBehaviourWhenNobodyTakesIt)
{
    CreatureCreateInfo info;
    // The creature keeps this creator and uses it again to make the new top behaviour further
    // down.
    info.topCreator = creaturetest::CreateRecordingBehavior;
    Creature* creature = Make(info);
    vyk::Behavior* before = creature->TopBehavior();
    ASSERT_NE(before, nullptr);

    vyk::NewInitDataMsg msg;
    // The test does not free the record; from the message on it is the creature's init data.
    void* record = operator new(4);
    msg.hasInitData = true;
    msg.initData = record;
    msg.hasStartPosition = true;
    msg.startPosition = {1, 2, 3};
    // Given without setting hasStartRotation, so the creature has to ignore it.
    msg.startRotation = {9, 9, 9};
    EXPECT_TRUE(creature->HandleMsg(msg));
    EXPECT_EQ(creature->GetInitData(), record);
    EXPECT_EQ(creature->StartPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(creature->StartRotation(), Vec3()) << "its flag was not set";
    EXPECT_TRUE(creature->IsEnabled());
    // The cast relies on the creator set above, which makes recording behaviours.
    auto* after = static_cast<RecordingBehavior*>(creature->TopBehavior());
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->inits.size(), 1u);
    EXPECT_EQ(after->inits[0], record) << "made again from the new record";
}

TEST_F(CreatureDispatchTest, ANewFadeStartsFromTheColourTheOldOneReached)
{
    Creature* creature = Make();
    vyk::StartFadeMsg out;
    out.durations.Add(1.0f);
    out.colours.Add({0, 0, 0, 0});
    EXPECT_TRUE(creature->HandleMsg(out));
    ASSERT_TRUE(creature->IsFading());
    // Three steps of 0.75 come to 2.25, well past the fade's length of 1, so the colour has
    // reached all zeros.
    for (int i = 0; i < 3; ++i) {
        vyk::ProcessMsg step(0.75f, 1.0f);
        creature->HandleMsg(step);
        // Without a new frame the creature would pass over the second and third steps.
        ++FrameNumber;
    }
    vyk::StartFadeMsg in;
    in.durations.Add(1.0f);
    in.colours.Add({1, 1, 1, 1});
    creature->HandleMsg(in);
    // The new fade has not been stepped yet, so its start is exactly the colour the old one ended
    // on.
    EXPECT_EQ(creature->FadeOverride()->Start(), (vyk::Vec4{0, 0, 0, 0}));

    vyk::StartHilitMsg hilit;
    hilit.entryKeys.Add(1.0f);
    hilit.entryColours.Add({1, 0, 0, 1});
    // The entry runs up to 0.5 at key 1, so a step of 0.5 gives half of it, 0.25.
    hilit.entryValues.Add(0.5f);
    EXPECT_TRUE(creature->HandleMsg(hilit));
    // The loop above ended by moving the frame on, so this step is the first in its frame and is
    // taken.
    vyk::ProcessMsg half(0.5f, 1.0f);
    creature->HandleMsg(half);
    EXPECT_FLOAT_EQ(creature->FadeAmount(), 0.25f) << "the highlight drives the fade amount";
    vyk::StartHilitMsg off;
    off.on = false;
    EXPECT_TRUE(creature->HandleMsg(off));
    EXPECT_EQ(creature->HiliteOverride(), nullptr) << "a highlight turned off ends";
}

// An effect that counts its starts.
class CountedEffect final : public vyk::ParticleEffect {
public:
    CountedEffect() : ParticleEffect(nullptr) {}
    // Replaces the base class's start, so nothing is played and the count is the whole effect.
    void Start() override { ++starts; }
    int32_t starts = 0;
};

// An effect type that hands out counted effects, or null when told to fail, which lets one test
// cover both outcomes.
class EffectMaker final : public vyk::EffectType {
public:
    const vyk::Symbol& GetKind() const override { return name; }
    vyk::ParticleEffect* CreateEffect() override { return fail ? nullptr : (made = new CountedEffect); }

    bool fail = false;
    // The latest effect made, not owned; a failed call leaves it as it was.
    CountedEffect* made = nullptr;
};

// Keeps the effects placed on entities and their rotations.
class AttachingHook final : public scenetest::RecordingSceneHook {
public:
    void PlaceEffect(vyk::ParticleEffect* effect, uint32_t attach, const Vec3& offset, const vyk::Matrix& rotation,
                      vyk::PhysAnimEntity* entity) override
    {
        placed = effect;
        this->attach = attach;
        this->offset = offset;
        this->rotation = rotation;
        this->entity = entity;
    }

    // A plain pointer for comparison; the hook does not keep the effect alive.
    vyk::ParticleEffect* placed = nullptr;
    uint32_t attach = 0;
    Vec3 offset;
    vyk::Matrix rotation;
    vyk::PhysAnimEntity* entity = nullptr;
};

TEST_F(CreatureDispatchTest, TheCreatureLevelMessagesAreAnsweredByTheCreatureItself)
{
    // Stands in for the game's hook, so that the placement of a started effect can be read back.
    vyktest::ScopedService<GameSpecificBase, AttachingHook> hook;
    CreatureCreateInfo info;
    info.topCreator = creaturetest::CreateRecordingBehavior;
    Creature* creature = Make(info);

    vyk::GetBehaviorCreateFuncMsg creator;
    EXPECT_TRUE(creature->HandleMsg(creator));
    EXPECT_EQ(creator.createFunc, creaturetest::CreateRecordingBehavior);
    EXPECT_TRUE(creaturetest::CreatedLog().empty()) << "the behaviours never saw it";
    vyk::DeleteBehaviorsMsg deletion;
    // Removes the behaviours but not the stored creator, which the next query still finds.
    EXPECT_TRUE(creature->HandleMsg(deletion));
    EXPECT_EQ(creature->TopBehavior(), nullptr);
    vyk::GetBehaviorCreateFuncMsg again;
    creature->HandleMsg(again);
    EXPECT_EQ(again.createFunc, creaturetest::CreateRecordingBehavior) << "the stored creator, behaviour or not";
    // The message still carries the creator from the query before, so a creature without one must
    // either clear it or answer false.
    EXPECT_EQ(Make({}, "none")->HandleMsg(again) ? again.createFunc : nullptr, nullptr);

    EffectMaker maker;
    maker.name = vyk::Symbol::FromText("sparks");
    // The maker lives on the stack, so this reference must stay: the count may not reach zero when
    // something that took the maker lets go.
    maker.AddRef();
    vyk::StartFxMsg fx;
    fx.effectType = &maker;
    fx.attach = 0x1234;
    fx.offset = {1, 2, 3};
    fx.rotation = {0.5f, 0.25f, 1.0f};
    EXPECT_TRUE(creature->HandleMsg(fx));
    ASSERT_NE(maker.made, nullptr);
    EXPECT_EQ(fx.effectInstance, maker.made);
    // One message starts the effect exactly once.
    EXPECT_EQ(maker.made->starts, 1);
    EXPECT_EQ(hook->placed, maker.made);
    EXPECT_EQ(hook->attach, 0x1234u);
    EXPECT_EQ(hook->offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(hook->entity, creature);
    // Built up in the same order as expected of the creature; turning about the axes in another
    // order would give a different matrix.
    vyk::Matrix turned;
    turned.RotateX(0.5f);
    turned.RotateY(0.25f);
    turned.RotateZ(1.0f);
    EXPECT_TRUE(hook->rotation == turned) << "about x, then y, then z";
    // Holds the effect for the rest of the test.
    vyk::RefCountPtr<vyk::ParticleEffect> started(maker.made);

    maker.fail = true;
    vyk::StartFxMsg failing;
    failing.effectType = &maker;
    EXPECT_TRUE(creature->HandleMsg(failing)) << "handled even when the effect cannot be made";
    EXPECT_EQ(failing.effectInstance, nullptr);
    EXPECT_TRUE(messages.Has({"Unable to create effect sparks"}));
    // A message without an effect type counts as handled too.
    vyk::StartFxMsg empty;
    EXPECT_TRUE(creature->HandleMsg(empty));

    // Passed straight to the creature's own handling, going round the dispatch that would have
    // hidden it.
    vyk::HideMsg common(true);
    EXPECT_FALSE(creature->HandleOwnMsg(common)) << "a common message never reaches the creature's own handling";
}

} // namespace
