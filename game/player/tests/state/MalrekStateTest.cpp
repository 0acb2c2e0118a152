/*
 * These tests check the player's state: its numbered flags, stealth, weapon, gifts, accessories,
 * look-at and aura. The base fixture builds a small class image, spawns a player, joins the state
 * to its health and lore, and gives it sticks the test can move. A test then sets the state's
 * fields directly, calls one operation and compares the fields with what the recording behaviours
 * of nearby creatures were told. Further fixtures add animated creatures, bone orients or effect
 * services. Creatures are held through handles, so several tests delete one midway and expect it
 * to read as none.
 */
#include "game/input/Input.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "game/particles/EffectAttrs.h"
#include "game/particles/GameEffectState.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/LoggedSound.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "game/ui/GameUI.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestGameEffects.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykSound/core/SoundInst.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using malrek::MalrekState;
using vyk::Vec3;

// A creature's behaviour that answers the state's questions as the test sets, and keeps what it was asked.
class Answering final : public ZR2CreatureBehavior {
public:
    // The answer is written even when the message is reported as unhandled, so a test can tell
    // whether the state looks at the value or at the fact that it was answered.
    bool HandleGridMoveQuery(GridMoveQueryMsg& msg) override
    {
        directions.push_back(msg.direction);
        mover = msg.mover;
        msg.canMove = canMove;
        return answersGrid;
    }
    // As with the grid query, the answer and the handled result are set apart: a 1 in an unhandled
    // message must still count as a refusal.
    bool HandleBloodSuckQuery(BloodSuckQueryMsg& msg) override
    {
        ++feedQueries;
        msg.answer = feedAnswer;
        return answersFeed;
    }
    bool HandleStealthKillQuery(StealthKillQueryMsg& msg) override
    {
        ++killQueries;
        msg.allowed = allowsKill;
        return true;
    }
    // A negative value leaves the message unhandled, as from a creature that has no state to
    // report.
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        if (state < 0)
            return false;
        msg.state = state;
        return true;
    }
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override
    {
        selections.push_back(msg.selected);
        return true;
    }
    bool HandleStealthShadowsTurnOn(StealthShadowsTurnOnMsg& msg) override
    {
        shadows.push_back(msg.on);
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back({msg.source, msg.kind, msg.loudness});
        return true;
    }
    bool HandleWeaponLink(WeaponLinkMsg& msg) override
    {
        links.push_back(msg.weapon);
        return true;
    }
    // Only link 0 keeps its holder, while another kind is kept as null. A list holding just the
    // player therefore also proves that the link was 0.
    bool HandleLink(LinkMsg& msg) override
    {
        unlinks.push_back(msg.link == 0 ? msg.holder : nullptr);
        return true;
    }
    bool HandleWeaponState(WeaponStateMsg& msg) override
    {
        weaponStates.push_back(msg.state);
        return true;
    }
    // The request counts as answered only if the test supplied a sequence. Without one the state
    // takes the weapon to lack that animation and logs it.
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        sequenceRequests.push_back(msg.sequenceName);
        msg.sequence = sequence;
        return sequence.Get() != nullptr;
    }
    // Only the first duration and colour are kept, and the message is left unhandled.
    bool HandleStartFade(vyk::StartFadeMsg& msg) override
    {
        fades.push_back({msg.durations[0], msg.colours[0]});
        return false;
    }

    struct Event {
        Creature* source;
        int32_t kind;
        // Filled from the message's loudness.
        float intensity;
    };
    struct Fade {
        float duration;
        vyk::Vec4 colour;
    };
    std::vector<Creature*> links;
    std::vector<Creature*> unlinks;
    std::vector<int32_t> weaponStates;
    std::vector<std::string> sequenceRequests;
    vyk::RefCountPtr<vyk::AnimSeqHandle> sequence;
    std::vector<bool> shadows;
    std::vector<Event> events;
    std::vector<Fade> fades;

    // With these defaults the creature refuses to be moved, allows a stealth kill, reports no
    // state and agrees to feeding. A test changes only the answer it is about.
    bool answersGrid = true;
    bool canMove = false;
    bool allowsKill = true;
    int32_t state = -1;
    int32_t killQueries = 0;
    bool answersFeed = true;
    int32_t feedAnswer = 1;
    int32_t feedQueries = 0;
    std::vector<int32_t> directions;
    std::vector<int32_t> selections;
    Creature* mover = nullptr;
};

// Analog channels the test sets.
class Sticks final : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t) const override { return vyk::DigitalUp; }
    // A channel that was never set reads as centred. The lookup uses find because this method is
    // const and must not add entries.
    float Analog(int32_t channel) const override
    {
        auto found = analog.find(channel);
        return found == analog.end() ? 0.0f : found->second;
    }
    void Update() override {}

    std::map<int32_t, float> analog;
};

// A creature's animation instance over the test's tables: a sequence played on a machine stands at its
// first clip there, and what the state reads or refreshes is kept.
class PosedAnimation final : public FakeAnimationInst {
public:
    // The tables are borrowed from the animation source, which must outlive its instances.
    explicit PosedAnimation(const vyk::AnimTables* tables) : m_tables(tables) {}

    // The base keeps its own record of the call. The machine's draw-sheath mark is dropped before
    // the new sequence is put in place, so an old mark cannot carry over to it. A null sequence
    // leaves the machine without an entry.
    int32_t PlayMachineSequence(int32_t machine, const vyk::AnimSeq* sequence, const vyk::AnimTransition* transition,
                                void* owner) override
    {
        FakeAnimationInst::PlayMachineSequence(machine, sequence, transition, owner);
        ForgetDrawSheath(machine);
        machines[machine].tables = m_tables;
        machines[machine].sequence = sequence;
        machines[machine].sequenceEntry = sequence ? sequence->first : nullptr;
        return 1;
    }
    // Any state request ends the draw-sheath mark of that machine alone, including -1. The
    // put-away test relies on this to see flag 45 turn off.
    int32_t RequestState(int32_t index, vyk::AnimOwner* owner, int32_t machine) override
    {
        ForgetDrawSheath(machine);
        return FakeAnimationInst::RequestState(index, owner, machine);
    }
    // Only machine 0 can raise the flag, which is how the grab test lets a target's animation
    // forbid the grab.
    bool FlagChannelOn(int32_t machine) override { return machine == 0 && bodyFlag; }
    bool HasSource() const override { return active; }
    int32_t ReapplyPose() override
    {
        ++reapplied;
        return 0;
    }

    bool bodyFlag = false;
    bool active = true;
    int32_t reapplied = 0;

private:
    const vyk::AnimTables* m_tables;
};

// The animation of the class "animated": one sequence of one clip, played by PosedAnimation instances.
class PosedAnimationSource final : public vyk::Animation {
public:
    // The sequence holds one entry for clip 0, closed by an entry of -1. It points into this
    // object's own entry array, so the source must stay where it was made.
    PosedAnimationSource()
    {
        m_tables.clips.Add(vyk::AnimClip{0.0f, 1.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, "draw"});
        m_entries[0] = {0, nullptr};
        m_entries[1] = {-1, nullptr};
        m_sequence = {m_entries, nullptr, "sq_draw"};
    }
    vyk::AnimationInst* CreateInstance(const vyk::Skeleton*) override { return new PosedAnimation(&m_tables); }
    const vyk::AnimSeq* Sequence() const { return &m_sequence; }

private:
    vyk::AnimTables m_tables;
    vyk::AnimSeqEntry m_entries[2];
    vyk::AnimSeq m_sequence;
};

// A HUD that records the gifts its icon was told to show.
class GiftIconHUD final : public HUDHooks {
public:
    void SetActive(int32_t) override {}
    void SetSelectorEnabled(bool) override {}
    void SetGift(int32_t gift) override { gifts.push_back(gift); }
    std::vector<int32_t> gifts;
};

class MalrekStateTest : public PlayerCreatureFixture {
protected:
    // The class data is filled in completely before Build turns it into bytes, and the state is
    // joined to its creature, data, health and lore before the level is set.
    MalrekStateTest()
    {
        // Each row pairs a lore amount with a health amount, so level 0 gives 100 health and level
        // 2 gives 200.
        image.levels = {{10.0f, 100.0f}, {25.0f, 150.0f}, {50.0f, 200.0f}};
        image.record.stickThreshold = 0.2f;
        image.record.drainPeriod = 2.0f;
        image.record.drainAmount = 10.0f;
        image.record.rangedStealthKillDistance = 150.0f;
        image.record.markerFadeInTime = 0.0f;
        image.record.markerFadeOutTime = 0.5f;
        image.record.stealthFadeTime = 0.5f;
        image.record.unfadeTime = 0.25f;
        // The two sense ranges differ, so the sensor test can tell that the larger one, 120, is
        // used.
        image.record.senseBlock[0] = 80.0f;
        image.record.senseRange = 120.0f;
        image.Name(offsetof(MalrekClassRecord, markerClass), "marker");
        image.Name(offsetof(MalrekClassRecord, accessoryClass), "cape");
        // The "crypt" row grants stealth and fury at lore level 2, while the default row grants
        // only charm at level 1. The rows share no gift, so the test can see which one was used.
        MalrekGiftRow crypt{};
        crypt.gifts[kDarkGiftStealth] = 1;
        crypt.gifts[kDarkGiftFury] = 2;
        crypt.loreLevel = 2;
        image.giftLevels.push_back({"crypt", crypt});
        image.record.defaultGiftRow.gifts[kDarkGiftCharm] = 1;
        image.record.defaultGiftRow.loreLevel = 1;
        bytes = image.Build();
        AddClass("thing");
        AddClass("marker");
        AddClass("cape");
        AddClass("sword");
        player = Make(Vec3(), 0.0f);
        state->SetCreature(player);
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state->SetHealthAndLore(&health, &lore);
        // The level comes last because its row is read from the class data and reaches the health
        // through the state.
        lore.SetLevel(0, 0.0f);
        state->input = &sticks;
    }
    // The state is destroyed before the input it may still use. The tests without this fixture
    // keep the same order.
    ~MalrekStateTest() override
    {
        state.reset();
        Input::Destroy();
    }

    // A creature at the position with the heading, answering as its behaviour is set.
    Creature* Make(const Vec3& position, float heading, Answering** answering = nullptr,
                   const char* className = "thing")
    {
        Creature* creature = SpawnCreatureScaled(vyk::String::FromText(className), position, Vec3{0.0f, 0.0f, heading},
                                                 Vec3{1.0f, 1.0f, 1.0f}, nullptr, vyk::String());
        // Nothing here deletes the behaviour, because the creature takes it over. A pointer handed
        // out through the answering parameter is therefore valid only as long as that creature.
        auto* behaviour = new (vyk::AllocKind::Behaviors) Answering;
        creature->SetTopBehavior(behaviour);
        behaviour->SetCreature(creature);
        creature->RebuildTransform();
        if (answering)
            *answering = behaviour;
        return creature;
    }
    // The transform is rebuilt by hand after the move, since the tests question the state at once
    // without running a tick in between.
    void Place(Creature* creature, const Vec3& position, float heading)
    {
        creature->SetPosition(position);
        creature->SetRotation(Vec3{0.0f, 0.0f, heading});
        creature->RebuildTransform();
    }

    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    // Declared before the state, which holds a pointer to it, so it is destroyed after the state.
    Sticks sticks;
    Creature* player = nullptr;
    // The state reads its tuning from this same object, so a test can change a limit through the
    // pointer at any time after the construction.
    MalrekTuning* tune = new MalrekTuning;
    // Engaged from the start, so that the health and lore below are made over it.
    std::optional<MalrekState> state{std::in_place, tune};
    MalrekHealth health{&*state};
    MalrekLore lore{nullptr, &*state};
};

TEST_F(MalrekStateTest, ConstructionSetsTheStartValues)
{
    EXPECT_EQ(state->GetMaxChargePoints(), 100.0f);
    EXPECT_EQ(state->GetChargePoints(), 0.0f);
    EXPECT_EQ(state->GetSelected(), -1);
    for (float word : state->lastTimes)
        EXPECT_EQ(word, -999999.0f);
    for (float timer : state->timers)
        EXPECT_EQ(timer, 0.0f);
    EXPECT_EQ(state->engageTargetBone, -1);
    EXPECT_EQ(state->weaponSlot, -1);
    EXPECT_TRUE(state->lookAtEnabled);
    EXPECT_TRUE(state->lookAtAllowed);
    EXPECT_EQ(state->lastCheckpoint.order, -1.0f);
    EXPECT_EQ(state->lastCheckpoint.percent, 255);
    EXPECT_EQ(state->inputRecord.lifetime, 1.0f);
    EXPECT_EQ(state->Tune(), tune);
    EXPECT_EQ(tune->floorSlopeCosine, 0.7373f);
    EXPECT_EQ(tune->constant392, 392.0f);
    EXPECT_EQ(tune->gravity, 784.0f);
    EXPECT_TRUE(state->PlayerFlag(49)) << "assisted blocking";
    EXPECT_TRUE(state->PlayerFlag(33)) << "stealth off";
    EXPECT_FALSE(state->PlayerFlag(50));
    // A negative flag number is answered with false.
    EXPECT_FALSE(state->PlayerFlag(-1));
}

TEST_F(MalrekStateTest, TheStickDirectionComesFromTheDeadZonedStick)
{
    // Raw values whose dead-zoned readings are the case's x and y.
    auto raw = [](float v) { return v == 0.0f ? 0.0f : v / 1.25f + (v > 0.0f ? 0.2f : -0.2f); };
    struct Case {
        float x, y;
        int32_t direction;
    };
    // The axis with the larger reading decides and negative y is forward, so (0.9, -0.3) is right.
    // A reading of (0.1, 0.1) is past the dead zone but still too small for a direction.
    for (const Case& c : {Case{0.1f, -0.9f, MalrekState::kStickForward}, Case{0.9f, -0.3f, MalrekState::kStickRight},
                          Case{-0.9f, 0.3f, MalrekState::kStickLeft}, Case{0.1f, 0.9f, MalrekState::kStickBackward},
                          Case{0.1f, 0.1f, MalrekState::kStickNone}, Case{0.0f, 0.0f, MalrekState::kStickNone}}) {
        sticks.analog[0] = raw(c.x);
        sticks.analog[1] = raw(c.y);
        // The direction before the update is kept to check the change flag. The last two cases
        // both give none, so the last one must report no change.
        const int32_t before = state->stickDirection;
        state->UpdateStickDirection();
        EXPECT_EQ(state->stickDirection, c.direction) << c.x << ", " << c.y;
        EXPECT_EQ(state->stickDirectionChanged, before != c.direction);
        // The direction flags follow one another from 38 in the order of the direction constants,
        // with a flag for none among them.
        EXPECT_EQ(state->PlayerFlag(38 + c.direction), true);
    }
}

TEST_F(MalrekStateTest, ThePeriodicTickDrainsOncePerPeriod)
{
    // The class data drains 10 health every 2 seconds. After 1.5 seconds nothing is due; after 2.5
    // one drain has happened and the remaining 0.5 is carried into the next period.
    state->PeriodicHealthTick(1.5f);
    EXPECT_EQ(health.Health(), 100.0f);
    state->PeriodicHealthTick(1.0f);
    EXPECT_EQ(health.Health(), 90.0f);
    EXPECT_FLOAT_EQ(state->healthClock, 0.5f);
}

TEST_F(MalrekStateTest, TheBehaviourChangeRingAnswersOneToTenThenStartsOver)
{
    // The answer is the one-based place just written. The tenth entry answers 10 and turns the
    // position back to 0.
    for (int32_t i = 1; i <= 10; ++i)
        EXPECT_EQ(state->RecordBehaviorChange(vyk::CreateBehaviorOf<vyk::CreatureBehavior>), i);
    EXPECT_EQ(state->historyPos, 0);
    // The eleventh entry overwrites the first and leaves the tenth as it was. A null creator is
    // recorded like another.
    EXPECT_EQ(state->RecordBehaviorChange(nullptr), 1);
    EXPECT_EQ(state->historyCreators[0], nullptr);
    EXPECT_EQ(state->historyCreators[9], vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
}

TEST_F(MalrekStateTest, APushTargetThatDoesNotAnswerCountsAsMovable)
{
    EXPECT_FALSE(state->CanPush(nullptr)) << "no push target";
    Answering* block = nullptr;
    state->pushTarget.Set(Make(Vec3{10.0f, 0.0f, 0.0f}, 0.0f, &block));
    // The block's canMove is still false here, so the true answer comes from the message being
    // unhandled and not from its value.
    block->answersGrid = false;
    EXPECT_TRUE(state->CanPush(nullptr));
    block->answersGrid = true;
    EXPECT_FALSE(state->CanPull(nullptr));
    block->canMove = true;
    // Flags 18 and 19 put the same questions as CanPush and CanPull, now with a block that agrees.
    EXPECT_TRUE(state->PlayerFlag(18));
    EXPECT_TRUE(state->PlayerFlag(19));
    // Pushing asks for direction 0 and pulling for 2. The first call, without a target, asked
    // nobody, so four entries remain from the four later questions.
    EXPECT_EQ(block->directions, (std::vector<int32_t>{0, 2, 0, 2}));
    EXPECT_EQ(block->mover, player);
    // Deleted meanwhile: no push target.
    tick->ScheduleCreatureForDeletion(state->pushTarget.Get());
    tick->DeleteScheduledCreatures();
    EXPECT_FALSE(state->CanPush(nullptr));
}

TEST_F(MalrekStateTest, FeedingAsksTheCandidateOnlyWhileTheRootAllowsIt)
{
    // The root brings a state of its own, but the tests below question the fixture's state, which
    // takes only the feeding permission from this root.
    malrek::MalrekTopLevelBehavior root(new MalrekTuning);
    EXPECT_EQ(root.State().TopLevelBehavior(), &root) << "the root's own state points back to it";
    Answering* victim = nullptr;
    Creature* candidate = Make(Vec3{30.0f, 0.0f, 0.0f}, 0.0f, &victim);
    state->bloodSuckCandidate.Set(candidate);
    EXPECT_FALSE(state->CanBloodSuck()) << "no root behaviour";
    state->SetTopLevelBehavior(&root);
    struct Case {
        const char* name;
        bool allowed;
        bool answers;
        int32_t answer;
        bool expected;
        int32_t queries;
    };
    // Feeding needs the root's permission, a handled query and an answer of exactly 1. When the
    // root forbids it, the query count of 0 shows that the refusal comes before the candidate is
    // asked.
    const Case cases[] = {
        {"the candidate answers 1", true, true, 1, true, 1},
        {"another answer refuses", true, true, 0, false, 1},
        {"the preset answer refuses", true, true, -1, false, 1},
        {"an unhandled query refuses even with 1", true, false, 1, false, 1},
        {"the root forbids feeding: nobody is asked", false, true, 1, false, 0},
    };
    for (const Case& c : cases) {
        // The target is cleared for each case because a successful question stores the candidate
        // there, and an old value would hide a missing write.
        state->bloodSuckTarget.Set(nullptr);
        root.feedingAllowed = c.allowed;
        victim->answersFeed = c.answers;
        victim->feedAnswer = c.answer;
        victim->feedQueries = 0;
        // Asking this flag has a side effect: when the answer is yes, the candidate becomes the
        // feeding target.
        EXPECT_EQ(state->PlayerFlag(21), c.expected) << c.name;
        EXPECT_EQ(victim->feedQueries, c.queries) << c.name;
        EXPECT_EQ(state->bloodSuckTarget.Get(), c.expected ? candidate : nullptr) << c.name;
    }
    root.feedingAllowed = true;
    victim->answersFeed = true;
    tick->ScheduleCreatureForDeletion(candidate);
    tick->DeleteScheduledCreatures();
    EXPECT_FALSE(state->CanBloodSuck()) << "a candidate deleted meanwhile is none";
}

// Creatures of the class "animated" carry PosedAnimation instances, which their render contexts own.
class MalrekStateAnimationTest : public MalrekStateTest {
protected:
    // The device is set before a test can make an animated creature. The factory's own behaviour
    // hardly matters, since Make replaces it with an Answering.
    MalrekStateAnimationTest()
    {
        vyk::RenderDevice::SetInstance(&device);
        new CreatureFactory(vyk::String::FromText("animated"), nullptr, source.Get(),
                            vyk::String::FromText("donothing"), nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    }
    Creature* MakeAnimated(Answering** answering = nullptr)
    {
        return Make(Vec3{10.0f, 0.0f, 0.0f}, 0.0f, answering, "animated");
    }
    // The state goes first, then the creatures, whose render contexts own the animation instances.
    // Only after that is the device taken away, and the animation source goes last as a member.
    ~MalrekStateAnimationTest() override
    {
        state.reset();
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }
    // The cast holds only for creatures of the class "animated", as another class does not carry a
    // PosedAnimation.
    static PosedAnimation& AnimationOf(Creature* creature)
    {
        EXPECT_NE(creature->GetAnimationInst(), nullptr);
        return static_cast<PosedAnimation&>(*creature->GetAnimationInst());
    }

    vyk::RecordingRenderDevice device;
    vyk::RefCountPtr<PosedAnimationSource> source{new PosedAnimationSource};
};

TEST_F(MalrekStateAnimationTest, APutAwayRunsAsASheathUntilTheWeaponLayerTurnsToSomethingElse)
{
    EXPECT_FALSE(state->PlayerFlag(45)) << "a player without an animation reports none";
    Creature* animatedPlayer = MakeAnimated();
    state->SetCreature(animatedPlayer);
    PosedAnimation& animation = AnimationOf(animatedPlayer);
    // The weapon is a plain creature without an animation of its own. It answers the request with
    // the source's sequence, which then plays on the player.
    Answering* weaponAnswers = nullptr;
    state->weapon.Set(Make(Vec3(), 0.0f, &weaponAnswers));
    weaponAnswers->sequence = new vyk::AnimSeqHandle;
    weaponAnswers->sequence->sequence = source->Sequence();
    // The state asks the weapon for the running put-away sequence, plays it on the player's weapon
    // layer and marks that layer as sheathing.
    state->PutWeaponAway(true);
    EXPECT_EQ(weaponAnswers->sequenceRequests, (std::vector<std::string>{MalrekState::kWeaponAwayRunning}));
    EXPECT_EQ(animation.machines[MalrekState::kWeaponLayer].sequence, source->Sequence());
    EXPECT_TRUE(state->IsDrawSheathRunning());
    EXPECT_TRUE(state->PlayerFlag(45)) << "drawsheathrunning";
    // The mark belongs to one machine, so a request on machine 1 leaves it standing, while the -1
    // on the weapon layer below ends it.
    animation.RequestState(3, nullptr, 1);
    EXPECT_TRUE(state->PlayerFlag(45)) << "another machine does not end it";
    animation.RequestState(-1, nullptr, MalrekState::kWeaponLayer);
    EXPECT_FALSE(state->PlayerFlag(45));
}

TEST_F(MalrekStateAnimationTest, ADroppedWeaponEndsTheInHandLayerAndPosesAreReappliedWhereAnimated)
{
    Creature* animatedPlayer = MakeAnimated();
    state->SetCreature(animatedPlayer);
    PosedAnimation& playerAnimation = AnimationOf(animatedPlayer);
    // Dropping clears the in-hand layer with a state of -1 whether or not a weapon is held, so a
    // leftover in-hand pose cannot stay on.
    state->DropWeapon();
    ASSERT_EQ(playerAnimation.requests.size(), 1u) << "even without a weapon in hand";
    EXPECT_EQ(playerAnimation.requests[0].machine, MalrekState::kWeaponInHandLayer);
    EXPECT_EQ(playerAnimation.requests[0].state, -1);

    Creature* sword = MakeAnimated();
    Creature* cape = MakeAnimated();
    // The slot is filled by hand because attaching would spawn the "cape" class, which has no
    // animation to count on.
    state->accessories[0].key = MalrekState::kAccessoryKind;
    state->accessories[0].creature.Set(cape);
    state->RefreshWeaponPose();
    state->RefreshAccessoryPoses();
    EXPECT_EQ(AnimationOf(cape).reapplied, 1);
    EXPECT_EQ(AnimationOf(sword).reapplied, 0) << "not in hand";
    state->weapon.Set(sword);
    state->RefreshWeaponPose();
    EXPECT_EQ(AnimationOf(sword).reapplied, 1);
    // With no active source the pose is not applied again, so the count stays at 1.
    AnimationOf(sword).active = false;
    state->RefreshWeaponPose();
    EXPECT_EQ(AnimationOf(sword).reapplied, 1) << "a model without an active animation is left alone";
    // This weapon has no animation instance, and below the cape is deleted while its slot still
    // refers to it. Both refreshes have to get through without touching a missing animation.
    state->weapon.Set(Make(Vec3(), 0.0f));
    state->RefreshWeaponPose();
    tick->ScheduleCreatureForDeletion(cape);
    tick->DeleteScheduledCreatures();
    state->RefreshAccessoryPoses();
}

TEST_F(MalrekStateAnimationTest, GrabsAreRefusedInOrderAndByATargetsAnimation)
{
    Creature* target = MakeAnimated();
    // The first target test is put back to its default, which lets the target through, as the
    // first case shows.
    tune->targetTests[0] = vyk::TargetTest();
    struct Case {
        const char* name;
        float regrabTimer;
        bool hasTarget;
        bool combat;
        bool forbidden;
        int32_t blocked;
        bool expected;
    };
    // Each refusing case differs from the first in a single condition, so a failure points at the
    // check that is missing.
    const Case cases[] = {
        {"everything allows it", 0.0f, true, true, false, 0, true},
        {"the re-grab timer runs", 0.5f, true, true, false, 0, false},
        {"no engage target", 0.0f, false, true, false, 0, false},
        {"out of combat mode", 0.0f, true, false, false, 0, false},
        {"the target's animation forbids it", 0.0f, true, true, true, 0, false},
        {"the grab-block word", 0.0f, true, true, false, 1, false},
    };
    for (const Case& c : cases) {
        state->timers[MalrekState::kReGrabTimer] = c.regrabTimer;
        state->engageTarget.Set(c.hasTarget ? target : nullptr);
        state->SetCombatMode(c.combat);
        AnimationOf(target).bodyFlag = c.forbidden;
        state->grabBlocked = c.blocked;
        Place(player, Vec3{1.0f, 2.0f, 3.0f}, 0.5f);
        // Asking flag 20 also stores the player's position and rotation for the grab, and it does
        // so before the first condition is looked at.
        EXPECT_EQ(state->PlayerFlag(20), c.expected) << c.name;
        EXPECT_EQ(state->grabCachePosition, (Vec3{1.0f, 2.0f, 3.0f})) << "copied before any refusal: " << c.name;
        EXPECT_EQ(state->grabCacheRotation.z, 0.5f) << c.name;
        // The stored position is cleared so that the next case has to write it again, even if that
        // case refuses the grab.
        state->grabCachePosition = Vec3();
    }
}

// The player stands at the origin looking along x, and a target with heading 0 turns its back to
// it. The checks take in the target's facing, the player's approach, the distance and the target's
// state, and the target itself has the last word.
TEST_F(MalrekStateTest, StealthKillAsksTheTargetAfterFacingAndDistance)
{
    tune->stealthKillFacingCosine = 0.5f;
    tune->stealthKillApproachCosine = 0.7f;
    tune->stealthKillDistance = 100.0f;
    Answering* answering = nullptr;
    Creature* target = Make(Vec3(), 0.0f, &answering);
    Creature* bow = Make(Vec3(), 0.0f);
    struct Case {
        const char* name;
        Vec3 at;
        float heading;
        int32_t answer;
        bool allows;
        bool missile;
        bool expected;
    };
    // At (30, 40) the distance is only 50, but the approach cosine is 30 / 50 = 0.6, below the
    // limit of 0.7. A heading of 3.14159 gives a facing cosine of about -1, below 0.5. With a
    // missile weapon beyond 150 the sideways offset of the line decides: 4 at a distance of 300
    // passes and 10 does not.
    const Case cases[] = {
        {"from behind, near", {50, 0, 0}, 0.0f, -1, true, false, true},
        {"a state of 20 refuses", {50, 0, 0}, 0.0f, 20, true, false, false},
        {"a state of 24 refuses", {50, 0, 0}, 0.0f, 24, true, false, false},
        {"a state of 25 refuses", {50, 0, 0}, 0.0f, 25, true, false, false},
        {"another state does not", {50, 0, 0}, 0.0f, 3, true, false, true},
        {"facing the player", {50, 0, 0}, 3.14159f, -1, true, false, false},
        {"too far", {120, 0, 0}, 0.0f, -1, true, false, false},
        {"off to the side", {30, 40, 0}, 0.0f, -1, true, false, false},
        {"the target refuses", {50, 0, 0}, 0.0f, -1, false, false, false},
        {"ranged, the line near the aim", {300, 4, 0}, 0.0f, -1, true, true, true},
        {"ranged, the line off the aim", {300, 10, 0}, 0.0f, -1, true, true, false},
        {"a missile weapon within the ranged distance goes by the approach", {50, 0, 0}, 0.0f, -1, true, true, true},
    };
    // Stealth, combat mode and a weapon hold for the whole table, so the cases are decided by the
    // target alone. The lines after the loop take stealth and combat mode away again.
    state->stealthState = 1;
    state->SetCombatMode(true);
    state->weapon.Set(bow);
    for (const Case& c : cases) {
        Place(target, c.at, c.heading);
        answering->state = c.answer;
        answering->allowsKill = c.allows;
        // The two-handed flag is what makes the weapon count as a missile weapon. The assignment
        // also clears the other flags, so no case inherits any.
        state->flags = c.missile ? MalrekState::WeaponTwoHanded : 0u;
        EXPECT_EQ(state->CanStealthKill(target), c.expected) << c.name;
    }
    state->engageTarget.Set(target);
    Place(target, Vec3{50, 0, 0}, 0.0f);
    state->flags = 0;
    // Flag 34 asks the same question about the engage target.
    EXPECT_TRUE(state->PlayerFlag(34));
    state->stealthState = 0;
    EXPECT_FALSE(state->CanStealthKill(target)) << "out of stealth";
    EXPECT_TRUE(state->PlayerFlag(35)) << "not in stealth";
    state->stealthState = 1;
    state->SetCombatMode(false);
    EXPECT_FALSE(state->CanStealthKill(target)) << "out of combat mode";
    EXPECT_FALSE(state->CanStealthKill(nullptr));
}

TEST_F(MalrekStateTest, ADeletedEngageTargetReadsAsNone)
{
    // Combat mode and stealth are both on, so after the deletion the missing target is the only
    // reason left for the flags to refuse.
    state->SetCombatMode(true);
    state->stealthState = 1;
    state->engageTarget.Set(Make(Vec3{50, 0, 0}, 0.0f));
    EXPECT_TRUE(state->PlayerFlag(3));
    tick->ScheduleCreatureForDeletion(state->engageTarget.Get());
    tick->DeleteScheduledCreatures();
    EXPECT_FALSE(state->PlayerFlag(3));
    EXPECT_FALSE(state->PlayerFlag(20)) << "no grab without a target";
    EXPECT_FALSE(state->PlayerFlag(34));
}

TEST_F(MalrekStateTest, SelectingAGiftShowsItOnTheHudAndTellsThePlayer)
{
    GameUI ui;
    GiftIconHUD hud;
    ui.SetHUD(&hud);
    auto& answering = static_cast<Answering&>(*player->TopBehavior());
    state->SelectDarkGift(kDarkGiftStealth);
    EXPECT_EQ(hud.gifts, (std::vector<int32_t>{kDarkGiftStealth}));
    EXPECT_EQ(answering.selections, (std::vector<int32_t>{kDarkGiftStealth}));
    EXPECT_TRUE(state->PlayerFlag(26)) << "darkgiftisstealth";
    // Flags 22 to 28 stand for the gifts, and exactly the one of the selected gift may be on.
    for (int32_t flag = 22; flag <= 28; ++flag)
        EXPECT_EQ(state->PlayerFlag(flag), flag == 26) << flag;
    // A selection of -1 means no gift. The HUD is still told, so that its icon does not keep
    // showing the old one.
    state->SelectDarkGift(-1);
    EXPECT_EQ(hud.gifts, (std::vector<int32_t>{kDarkGiftStealth, -1}));
    for (int32_t flag = 22; flag <= 28; ++flag)
        EXPECT_FALSE(state->PlayerFlag(flag)) << flag;
}

TEST_F(MalrekStateTest, GiftAvailabilityFollowsTheLevelsRowElseTheDefaultRow)
{
    // With true the row's lore level is taken over as well: "crypt" raises the level to 2, and the
    // health follows to that level's 200.
    state->SetDarkGiftAvailability("crypt", true);
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
        EXPECT_EQ(state->GetGift(kind)->IsAvailable(), kind == kDarkGiftStealth || kind == kDarkGiftFury) << kind;
    EXPECT_EQ(lore.Level(), 2);
    EXPECT_EQ(health.Health(), 200.0f);
    // The class data has no row named "nave", so the default row applies and stealth and fury are
    // withdrawn. With false the lore level stays at 2 although the default row names 1.
    state->SetDarkGiftAvailability("nave", false);
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
        EXPECT_EQ(state->GetGift(kind)->IsAvailable(), kind == kDarkGiftCharm) << kind;
    EXPECT_EQ(lore.Level(), 2);
}

TEST_F(MalrekStateTest, TheChargeThresholdAndColoursFollowTheSelectedGift)
{
    // Without a selected gift the threshold is the full 100 points.
    EXPECT_EQ(state->GetChargeThreshold(), 100.0f);
    // Casting to a reference throws if the gift is not point based, so a wrong gift type fails the
    // test here.
    auto& fury = dynamic_cast<PointBasedDarkGift&>(*state->GetGift(kDarkGiftFury));
    fury.SetCost(30.0f);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    fury.SetColorA(red);
    state->SelectDarkGift(kDarkGiftFury);
    EXPECT_EQ(state->GetChargeThreshold(), 30.0f);
    float a[4], b[4];
    state->GetGiftColors(a, b);
    // Only fury's first colour was changed, so its second still has the default green of 1.
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(b[1], 1.0f);
    state->SelectDarkGift(kDarkGiftRupture);
    EXPECT_EQ(state->GetChargeThreshold(), 100.0f);
    // Charm was given no colours, so the first colour must return to its default and not keep
    // fury's red.
    state->SelectDarkGift(kDarkGiftCharm);
    state->GetGiftColors(a, b);
    EXPECT_EQ(a[1], 1.0f);
}

TEST_F(MalrekStateTest, TheCombatModeSwitchRefreshesTheSelectedPowerup)
{
    AddClass("powerup");
    state->GetGift(kDarkGiftSpeed)->SetPowerup(vyk::String::FromText("powerup"), vyk::String(), 1.0f);
    state->AddChargePoints(10.0f);
    state->SelectDarkGift(kDarkGiftSpeed);
    // Entering combat mode creates the selected gift's powerup object and leaving it removes the
    // object, without a new selection.
    state->SetCombatMode(true);
    EXPECT_TRUE(state->GetGift(kDarkGiftSpeed)->HasPowerupObject());
    EXPECT_TRUE(state->PlayerFlag(2));
    state->SetCombatMode(false);
    EXPECT_FALSE(state->GetGift(kDarkGiftSpeed)->HasPowerupObject());
}

TEST_F(MalrekStateTest, TheInputRecordKeepsSamplesForTheirLifetimeWhileItsFlagIsOn)
{
    // The debug flags are backed by this local array, so the test can switch the record on without
    // a debug menu.
    DebugFlag inputFlags[16] = {};
    const DebugFlagGroup group{vyk::String::FromText("Game"), 16, inputFlags};
    DebugFlags::Register(kDebugGame, &group);
    sticks.analog[2] = 0.5f;
    state->UpdateInputRecord(0.25f, sticks);
    EXPECT_FALSE(state->inputRecord.enabled);
    EXPECT_TRUE(state->inputRecord.samples.IsEmpty());
    inputFlags[GameDebugFlag::ShowAnalogController].value = 1;
    // Six samples 0.25 seconds apart reach ages from 0 to 1.25 seconds. Only the oldest is past
    // the lifetime of 1, and the one at exactly 1.0 stays, so five are left.
    for (int32_t i = 0; i < 6; ++i)
        state->UpdateInputRecord(0.25f, sticks);
    EXPECT_TRUE(state->inputRecord.enabled);
    EXPECT_EQ(state->inputRecord.samples.Count(), 5) << "the oldest is past one second";
    EXPECT_EQ(state->inputRecord.samples.Back().analog[2], 0.5f);
    vyk::RecordingRenderDevice device;
    // The device is set only around the drawing, and its recorded calls are counted afterwards.
    vyk::RenderDevice::SetInstance(&device);
    state->DrawInputRecord();
    vyk::RenderDevice::SetInstance(nullptr);
    int32_t lines = 0;
    for (const vyk::RenderCall& call : device.Calls())
        lines += call.op == vyk::RenderOp::DrawLine ? 1 : 0;
    // Five samples make four steps, and each step draws one line for each of the two sticks.
    EXPECT_EQ(lines, 8) << "two sticks over four steps";
    const DebugFlagGroup empty;
    // The group that points at the local flag array is replaced before the array goes out of
    // scope.
    DebugFlags::Register(kDebugGame, &empty);
}

TEST_F(MalrekStateTest, OnlyTheOneAccessoryOfKindOneIsWorn)
{
    vyk::Array<Creature*> worn;
    // An accessory of another kind is ignored and leaves no entry among the worn ones.
    state->AttachAccessory(2, 12);
    state->GetAccessories(worn);
    EXPECT_TRUE(worn.IsEmpty());
    state->AttachAccessory(MalrekState::kAccessoryKind, 12);
    state->GetAccessories(worn);
    ASSERT_EQ(worn.Count(), 1);
    Creature* cape = worn[0];
    EXPECT_EQ(cape->Name(), "cape of malrek");
    state->AttachAccessory(MalrekState::kAccessoryKind, 12);
    // The list already held one entry before this call, so a count of 1 also shows that it is
    // filled afresh and not added to.
    state->GetAccessories(worn);
    EXPECT_EQ(worn.Count(), 1) << "the slot is taken";
    state->RemoveAccessory(MalrekState::kAccessoryKind);
    EXPECT_TRUE(IsScheduledForDeletion(cape));
    state->GetAccessories(worn);
    EXPECT_TRUE(worn.IsEmpty());
    // Removing empties the slot but keeps its entry, so the number of slots stays at 1.
    EXPECT_EQ(state->accessories.Count(), 1);
}

// Leaving stealth resets the state, ends the gift, fades the player back and starts the exit cue.
// Creatures around then learn of it, except for the victim passed in, which may not notice
// anything.
TEST_F(MalrekStateTest, StealthFadesAndItsEndIsNoticedByEverybodyButTheVictim)
{
    Answering* victimAnswers = nullptr;
    Answering* bystanderAnswers = nullptr;
    Creature* victim = Make(Vec3{50, 0, 0}, 0.0f, &victimAnswers);
    Make(Vec3{-50, 0, 0}, 0.0f, &bystanderAnswers);
    Answering* weaponAnswers = nullptr;
    state->weapon.Set(Make(Vec3(), 0.0f, &weaponAnswers));
    auto& playerAnswers = static_cast<Answering&>(*player->TopBehavior());
    // The fade is sent to the player and to the weapon in hand, so the two change together. Its
    // duration is the tuned stealth fade time of 0.5.
    state->FadeToStealthColour();
    ASSERT_EQ(playerAnswers.fades.size(), 1u);
    EXPECT_EQ(playerAnswers.fades[0].duration, 0.5f);
    EXPECT_EQ(playerAnswers.fades[0].colour, (vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f})) << "out of stealth: factor 0.5";
    ASSERT_EQ(weaponAnswers->fades.size(), 1u);

    // Out of stealth this call must not repeat the fade, so the count from above stays at 1.
    state->LeaveStealth(victim, false);
    EXPECT_EQ(playerAnswers.fades.size(), 1u) << "not in stealth: nothing";
    // The log is a local that the state's sounds write to even when they are destroyed, so the
    // state has to be reset before the test ends.
    std::vector<std::string> soundLog;
    for (int32_t i = 0; i < 3; ++i)
        state->sounds[i].reset(new LoggedSound(i, &soundLog));
    state->stealthState = 1;
    state->stealthSub = 1;
    // The gift is put to use so that its end when stealth is left can be seen.
    state->GetGift(kDarkGiftStealth)->Use();
    state->LeaveStealth(victim, false);
    EXPECT_EQ(state->stealthState, 0);
    EXPECT_EQ(state->stealthSub, 0);
    EXPECT_FALSE(state->GetGift(kDarkGiftStealth)->IsInUse());
    ASSERT_EQ(playerAnswers.fades.size(), 2u);
    // The fade back uses the unfade time of 0.25 and not the 0.5 of the fade into stealth.
    EXPECT_EQ(playerAnswers.fades[1].duration, 0.25f);
    EXPECT_EQ(playerAnswers.fades[1].colour.x, 1.0f);
    EXPECT_EQ(bystanderAnswers->shadows, (std::vector<bool>{false}));
    ASSERT_EQ(bystanderAnswers->events.size(), 1u);
    EXPECT_EQ(bystanderAnswers->events[0].source, player);
    EXPECT_EQ(bystanderAnswers->events[0].kind, MalrekState::kLeftStealthEvent);
    EXPECT_EQ(bystanderAnswers->events[0].intensity, 0.5f);
    EXPECT_TRUE(victimAnswers->shadows.empty());
    EXPECT_TRUE(victimAnswers->events.empty());
    EXPECT_EQ(soundLog, (std::vector<std::string>{"start 2", "stop 1"})) << "the exit cue starts, the loop stops";

    // An attack as creatures notice it: louder in stealth, of another kind with a weapon in hand.
    state->engageTarget.Set(victim);
    InterestingEventMsg attack;
    // The event names the engage target as its source and not the player. Stealth raises the
    // loudness from 0.5 to 1, and a held weapon changes the kind.
    state->MakeAttackEvent(attack);
    EXPECT_EQ(attack.kind, MalrekState::kAttackEvent);
    EXPECT_EQ(attack.source, victim);
    EXPECT_EQ(attack.loudness, 0.5f);
    state->stealthState = 1;
    state->flags = MalrekState::WeaponHeld;
    state->MakeAttackEvent(attack);
    EXPECT_EQ(attack.kind, MalrekState::kWeaponAttackEvent);
    EXPECT_EQ(attack.loudness, 1.0f);
    // Destroying the state destroys its three sounds in order, and the log records it.
    state.reset();
    EXPECT_EQ(soundLog, (std::vector<std::string>{"start 2", "stop 1", "destroy 0", "destroy 1", "destroy 2"}));
}

TEST_F(MalrekStateTest, TheStealthKillMarkerFadesInAtOnceAndOutOverItsTime)
{
    // With these limits a target 50 units ahead with its back turned can be stealth killed, which
    // is what calls for the marker.
    tune->stealthKillFacingCosine = 0.5f;
    tune->stealthKillApproachCosine = 0.7f;
    tune->stealthKillDistance = 100.0f;
    state->stealthState = 1;
    state->SetCombatMode(true);
    state->engageTarget.Set(Make(Vec3{50, 0, 0}, 0.0f));
    // The first update only spawns the marker, still fully faded out. The fade starts with the
    // next one.
    state->UpdateStealthKillMarker(0.1f);
    Creature* marker = state->stealthKillMarker.Get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Name(), "birthed marker");
    EXPECT_EQ(state->markerFade, 0.0f);
    state->UpdateStealthKillMarker(0.1f);
    EXPECT_EQ(state->markerFade, 1.0f) << "a fade-in time of 0 is instant";
    EXPECT_EQ(marker->FadeColor().w, 1.0f);
    // Out of stealth the kill is no longer possible, so the marker fades out over 0.5 seconds. A
    // step of 0.25 leaves 1 - 0.25 / 0.5 = 0.5.
    state->stealthState = 0;
    state->UpdateStealthKillMarker(0.25f);
    EXPECT_EQ(state->markerFade, 0.5f);
    EXPECT_EQ(marker->FadeColor().w, 0.5f);
    // This step would take 0.6 from the remaining 0.5, so the fade stops at 0. At that point the
    // marker is let go and scheduled for deletion.
    state->UpdateStealthKillMarker(0.3f);
    EXPECT_EQ(state->markerFade, 0.0f);
    EXPECT_EQ(state->stealthKillMarker.Get(), nullptr);
    EXPECT_TRUE(IsScheduledForDeletion(marker));
}

TEST_F(MalrekStateTest, TheSensorReachesTheLargerRangeAndTheMobRecordSwitches)
{
    state->RebuildSensor();
    ASSERT_NE(state->Sensor(), nullptr);
    EXPECT_EQ(state->Sensor()->Range(), 120.0f);
    EXPECT_EQ(state->Sensor()->Settings().normal.range, 80.0f);
    EXPECT_EQ(state->Sensor()->Modes(), 3);
    EXPECT_EQ(state->Sensor()->Period(), 0.25f);
    // At 100 units the creature lies beyond the normal range of 80 but within the sensor's 120, so
    // it is found only if the larger range is in force.
    Creature* near = Make(Vec3{100.0f, 0.0f, 0.0f}, 0.0f);
    SensedCreatures::Register(near, 2);
    state->Sensor()->Update(0.0f);
    EXPECT_EQ(state->Sensor()->InRange().Count(), 1);
    // The creature is taken out of the shared list again, so the registration does not outlast the
    // test.
    SensedCreatures::Unregister(near);

    // There is neither a registry nor a record yet, and the call must simply do nothing.
    state->SetMobEnabled(0);
    MobMgr::CreateRegistry();
    // The state's reference keeps the player's record registered, so the later lookups find this
    // same record with its switch as set.
    state->mobRecord = MobMgr::ForTarget(player);
    state->SetMobEnabled(0);
    EXPECT_FALSE(MobMgr::ForTarget(player)->attacksAllowed);
    state->SetMobEnabled(1);
    EXPECT_TRUE(MobMgr::ForTarget(player)->attacksAllowed);
    // The state's reference is dropped before the registry is destroyed, and with that last
    // reference the record leaves the registry.
    state->mobRecord = nullptr;
    EXPECT_EQ(MobMgr::RegisteredCount(), 0) << "the last release unregisters";
    MobMgr::DestroyRegistry();
}

TEST_F(MalrekStateTest, ARebornWeaponIsTakenInHandAndADroppedOneLiesOnTheFloor)
{
    LogCapture log;
    // The fixture adds no class "axe", so the spawn fails. The failure is logged and neither the
    // weapon nor its flags may change.
    state->RebirthWeapon(vyk::String::FromText("axe"), 3);
    EXPECT_TRUE(log.Has({"Failed to rebirth weapon of type 'axe'"}));
    EXPECT_EQ(state->weapon.Get(), nullptr);
    EXPECT_EQ(state->flags, 0u);

    auto& playerAnswers = static_cast<Answering&>(*player->TopBehavior());
    state->RebirthWeapon(vyk::String::FromText("sword"), 210);
    Creature* sword = state->weapon.Get();
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->Name(), "sword from birthed thing");
    // Flags 12 and 13 turn on with the weapon in hand, and the player's behaviour is told through
    // a weapon link message.
    EXPECT_TRUE(state->PlayerFlag(12));
    EXPECT_TRUE(state->PlayerFlag(13));
    EXPECT_EQ(playerAnswers.links, (std::vector<Creature*>{sword}));

    // The reborn sword came with the behaviour of its class, which is replaced here by one that
    // records the messages of the drop.
    auto* swordAnswers = new (vyk::AllocKind::Behaviors) Answering;
    sword->SetTopBehavior(swordAnswers);
    swordAnswers->SetCreature(sword);
    sword->SetPosRot(Vec3{5.0f, 6.0f, 50.0f}, Vec3());
    collision->floorOn = true;
    collision->floorZ = 10.0f;
    // Bit 1 is not one of the weapon's flags. It is set to show that dropping clears the weapon's
    // own bits and leaves the others.
    state->flags |= MalrekState::WeaponTwoHanded | MalrekState::WeaponEmpowered | 1u;
    state->weaponSlot = 8;
    state->DropWeapon();
    // The probe runs from 30 above the sword, at 50 + 30 = 80, to 80 below it, at -30. It meets
    // the floor at 10, and the sword is laid one unit above that with its x unchanged.
    EXPECT_EQ(sword->Position().z, 11.0f);
    EXPECT_EQ(sword->Position().x, 5.0f);
    ASSERT_EQ(collision->probes.size(), 1u);
    EXPECT_EQ(collision->probes[0].start.z, 80.0f);
    EXPECT_EQ(collision->probes[0].end.z, -30.0f);
    EXPECT_EQ(collision->probes[0].mask, MalrekState::kWeaponDropMask);
    EXPECT_EQ(swordAnswers->unlinks, (std::vector<Creature*>{player}));
    EXPECT_EQ(swordAnswers->weaponStates, (std::vector<int32_t>{MalrekState::kWeaponDropped}));
    EXPECT_TRUE(swordAnswers->fades.empty()) << "not in stealth";
    EXPECT_EQ(state->weapon.Get(), nullptr);
    EXPECT_EQ(state->flags, 1u);
    // The slot is set back to -1, the value that a state without a weapon starts with.
    EXPECT_EQ(state->weaponSlot, -1);
}

TEST_F(MalrekStateTest, AWeaponWithoutItsPutAwaySequenceIsReported)
{
    LogCapture log;
    // With no weapon in hand the call ends early: nothing is logged and the attack template stays
    // as it was.
    state->PutWeaponAway(true);
    EXPECT_TRUE(log.lines.empty()) << "no weapon in hand";
    EXPECT_EQ(state->attackTemplateKind, 0);
    state->weapon.Set(Make(Vec3(), 0.0f));
    // The weapon's behaviour has no sequence to give, so the request goes unanswered and the
    // missing name is logged. In stealth the silent variant is asked for instead.
    state->PutWeaponAway(true);
    state->stealthState = 1;
    state->PutWeaponAway(true);
    EXPECT_TRUE(log.Has({"Malrek's Current weapon doesn't have animation 'WEAPON_AWAY_RUNNING::MALREK'"}));
    EXPECT_TRUE(log.Has({"Malrek's Current weapon doesn't have animation 'WEAPON_AWAY_SILENT_RUNNING::MALREK'"}));
    // The attack template is set even though the animation was missing.
    EXPECT_EQ(state->attackTemplateKind, MalrekState::kWeaponAwayAttackTemplate);
}

// Destroying the state lets go of the spawned creature, the marker and the accessory in either
// case. The weapon goes along only if the carried flag is set; a handle to it is not enough. The
// player is never deleted.
TEST_F(MalrekStateTest, TheStateLetsGoOfWhatItSpawnedAndOfTheWeaponOnlyWhileItHasOne)
{
    for (bool hasWeapon : {false, true}) {
        SCOPED_TRACE(hasWeapon);
        // This destroys the previous state and makes a fresh one in its place. It is not joined to
        // the fixture's health and lore, which this test does not need.
        state.emplace(new MalrekTuning);
        state->SetCreature(player);
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        // Takes up what is logged while the bone orient is made for a player without an animation
        // instance.
        LogCapture quiet;
        state->boneOrients[MalrekState::kLookAtOrient] =
            std::make_unique<BoneOrientHandle>(player, 16, 7, nullptr, nullptr);
        Creature* spawned = Make(Vec3(), 0.0f);
        Creature* weapon = Make(Vec3(), 0.0f);
        Creature* marker = Make(Vec3(), 0.0f);
        state->spawnedCreature.Set(spawned);
        state->weapon.Set(weapon);
        state->stealthKillMarker.Set(marker);
        state->AttachAccessory(MalrekState::kAccessoryKind, 5);
        Creature* cape = state->accessories[0].creature.Get();
        ASSERT_NE(cape, nullptr);
        state->flags = hasWeapon ? MalrekState::WeaponCarried : 0u;
        state.reset();
        EXPECT_TRUE(IsScheduledForDeletion(spawned));
        EXPECT_TRUE(IsScheduledForDeletion(marker));
        EXPECT_TRUE(IsScheduledForDeletion(cape));
        EXPECT_EQ(IsScheduledForDeletion(weapon), hasWeapon);
        EXPECT_FALSE(IsScheduledForDeletion(player));
        // The creatures of this round are deleted now, so the second round starts without them.
        tick->DeleteScheduledCreatures();
    }
}

// The look-at over handles without an animation instance: they keep their tracking switches, which is
// what the state sets, while they turn no bones.
class MalrekLookAtTest : public MalrekStateTest {
protected:
    MalrekLookAtTest()
    {
        LogCapture quiet;
        // Each orient slot is filled, so the look-at code finds its handles. The tests read only
        // the head and the torso.
        for (auto& orient : state->boneOrients)
            orient = std::make_unique<BoneOrientHandle>(player, 16, 7, nullptr, nullptr);
    }

    BoneOrientHandle& Head() { return *state->boneOrients[MalrekState::kLookAtOrient]; }
    BoneOrientHandle& Torso() { return *state->boneOrients[MalrekState::kTorsoOrient]; }
};

// Each case starts from known switches with both orients holding a fixed rotation, optionally with
// the head tracking the first creature. It runs one operation and then compares the target, the
// head, the torso and both switches.
TEST_F(MalrekLookAtTest, TheSwitchesAndTheTargetDecideWhatTheOrientsDo)
{
    // Stopping an orient clears only its active bit and keeps the mode it was in. A stopped head
    // therefore still reads as tracking and a stopped torso as fixed.
    constexpr uint32_t kTrack = BoneOrientHandle::kTrackCreature | BoneOrientHandle::kActive;
    constexpr uint32_t kFixed = BoneOrientHandle::kFixedOrientation | BoneOrientHandle::kActive;
    constexpr uint32_t kFixedStopped = BoneOrientHandle::kFixedOrientation;
    constexpr uint32_t kTrackStopped = BoneOrientHandle::kTrackCreature;
    // The values index the array of expected creatures below, so the two must keep the same order.
    enum Target { kNone, kFirst, kSecond };
    const vyk::Quat turned{0.0f, 0.0f, 1.0f, 0.0f};
    Creature* first = Make(Vec3{50, 0, 0}, 0.0f);
    Creature* second = Make(Vec3{0, 50, 0}, 0.0f);
    const struct {
        const char* name;
        bool enabled, allowed;
        // The head tracks the first creature as the target before the operation; else both hold fixed.
        bool tracking;
        // Each operation receives the state as a parameter; what else it needs, such as a creature
        // or the rotation, it captures from the test.
        std::function<void(MalrekState&)> operation;
        Target target;
        uint32_t head, torso;
        bool enabledAfter, allowedAfter;
    } cases[] = {
        {"a new creature is tracked", true, true, false, [&](MalrekState& s) { s.LookAt(second, 15); }, kSecond,
         kTrack, kFixed, true, true},
        {"another creature replaces the target", true, true, true, [&](MalrekState& s) { s.LookAt(second, 0); },
         kSecond, kTrack, kFixed, true, true},
        {"the same target changes nothing", true, true, true,
         [&](MalrekState& s) { s.LookAt(first, 0); }, kFirst, kTrack, kFixed, true, true},
        {"disabled: no tracking", false, true, false, [&](MalrekState& s) { s.LookAt(second, 0); }, kNone, kFixed,
         kFixed, false, true},
        {"not allowed: no tracking", true, false, false, [&](MalrekState& s) { s.LookAt(second, 0); }, kNone,
         kFixed, kFixed, true, false},
        {"none stops both", true, true, true, [](MalrekState& s) { s.LookAt(nullptr, 0); }, kNone, kTrackStopped,
         kFixedStopped, true, true},
        {"none without a target changes nothing", true, true, false, [](MalrekState& s) { s.LookAt(nullptr, 0); },
         kNone, kFixed, kFixed, true, true},
        {"switching off stops both", true, true, true, [](MalrekState& s) { s.SetLookAtEnabled(false); }, kNone,
         kTrackStopped, kFixedStopped, false, true},
        {"switching off while not allowed only stores", true, false, true,
         [](MalrekState& s) { s.SetLookAtEnabled(false); }, kFirst, kTrack, kFixed, false, false},
        {"switching on again changes nothing", true, true, true, [](MalrekState& s) { s.SetLookAtEnabled(true); },
         kFirst, kTrack, kFixed, true, true},
        {"allowing stops both", true, false, true, [](MalrekState& s) { s.SetLookAtAllowed(true); }, kNone,
         kTrackStopped, kFixedStopped, true, true},
        {"forbidding stops both", true, true, true, [](MalrekState& s) { s.SetLookAtAllowed(false); }, kNone,
         kTrackStopped, kFixedStopped, true, false},
        {"a rotation replaces the target", true, true, true,
         [&](MalrekState& s) { s.LookAtRotation(turned); }, kNone, kFixed, kFixed, true, true},
        {"a rotation while not allowed still holds", true, false, true,
         [&](MalrekState& s) { s.LookAtRotation(turned); }, kNone, kFixed, kFixed, true, false},
        {"a rotation while disabled changes nothing", false, true, true,
         [&](MalrekState& s) { s.LookAtRotation(turned); }, kFirst, kTrack, kFixed, false, true},
    };
    // Other bits of the orients are left out of the comparison.
    const uint32_t mask = kTrack | kFixed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The switches are written directly because their setters would stop the orients and
        // disturb the starting point.
        state->lookAtEnabled = c.enabled;
        state->lookAtAllowed = c.allowed;
        Head().SetOrientation(vyk::Quat());
        Torso().SetOrientation(vyk::Quat());
        // The target of the previous case is dropped without an operation, so it cannot make a
        // look-at of the same creature do nothing.
        state->lookAtTarget.Set(nullptr);
        if (c.tracking) {
            Head().TrackCreature(first, MalrekState::kLookAtTargetBone);
            state->lookAtTarget.Set(first);
        }
        c.operation(*state);
        Creature* const expected[] = {nullptr, first, second};
        EXPECT_EQ(state->lookAtTarget.Get(), expected[c.target]);
        EXPECT_EQ(Head().flags & mask, c.head);
        EXPECT_EQ(Torso().flags & mask, c.torso);
        EXPECT_EQ(state->lookAtEnabled, c.enabledAfter);
        EXPECT_EQ(state->lookAtAllowed, c.allowedAfter);
    }
    state->lookAtEnabled = true;
    state->lookAtAllowed = true;
    // The last case leaves the first creature as the target, and looking at it again would change
    // nothing. The target is therefore cleared before the priority is tested.
    state->LookAt(nullptr, 0);
    state->LookAt(first, 15);
    EXPECT_EQ(state->lookAtPriority, 15);
    // A target deleted meanwhile reads as none; looking at nothing then changes nothing.
    tick->ScheduleCreatureForDeletion(first);
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(state->lookAtTarget.Get(), nullptr);
    state->LookAt(nullptr, 0);
    // Looking at nothing stops the head only while there is a target. The deleted one no longer
    // counts, so the head keeps its active tracking bits.
    EXPECT_EQ(Head().flags & mask, kTrack);
}

TEST_F(MalrekLookAtTest, TheLimitsComeFromTheTuningWithOneDegreeOnTheFirstAxis)
{
    tune->lookAtBlend = 0.25f;
    tune->lookAtUpdate = 3.0f;
    // The first column is filled with 9 to show that it is ignored: the x axis gets one degree
    // either way for each bone. The other columns become symmetric limits, so the first row gives
    // y from -0.1 to 0.1 and z from -0.2 to 0.2.
    const float radians[4][3] = {{9, 0.1f, 0.2f}, {9, 0.3f, 0.4f}, {9, 0.5f, 0.6f}, {9, 1.5707964f, 0}};
    // Copies the four rows of three values as one run of twelve floats.
    std::copy(&radians[0][0], &radians[0][0] + 12, &tune->lookAtLimits[0][0]);
    const auto limits = MalrekState::LookAtLimits(*tune);
    ASSERT_EQ(limits.Count(), 4);
    const float one = 0.017453292f;
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The limits are keyed by bone number, so they are looked up through the bone list and not
        // by position. The assertion stops the test before a missing entry is read.
        ASSERT_TRUE(limits.Contains(uint16_t(MalrekState::kLookAtBones[i])));
        const auto limit = limits.FindValue(uint16_t(MalrekState::kLookAtBones[i]));
        EXPECT_FLOAT_EQ(limit.min.x, -one);
        EXPECT_FLOAT_EQ(limit.max.x, one);
        EXPECT_FLOAT_EQ(limit.min.y, -radians[i][1]);
        EXPECT_FLOAT_EQ(limit.max.y, radians[i][1]);
        EXPECT_FLOAT_EQ(limit.min.z, -radians[i][2]);
        EXPECT_FLOAT_EQ(limit.max.z, radians[i][2]);
    }
    state->SetupLookAtLimits();
    EXPECT_EQ(Head().GetBlendTime(), 0.25f);
    EXPECT_EQ(Torso().GetBlendTime(), 0.0f) << "only the head's";
    // Without the handles (before the root behaviour makes them) the look-at does nothing.
    for (auto& orient : state->boneOrients)
        orient.reset();
    state->SetupLookAtLimits();
    state->LookAt(player, 0);
    state->LookAtRotation(vyk::Quat());
    state->SetLookAtAllowed(true);
    EXPECT_EQ(state->lookAtTarget.Get(), nullptr);
}

// The aura over the effect services, with effects registered under their names.
class MalrekAuraTest : public MalrekStateTest {
protected:
    // The services must stand before the database is handed over and the two types are registered.
    // The fixture keeps a plain pointer to the database to make types with.
    MalrekAuraTest()
    {
        engine.emplace(std::initializer_list<EngineService>{EngineService::Effects, EngineService::CreatureSimLod});
        vyk::ParticleManager::Instance()->SetDatabase(database = new gamefxtest::TestDatabase);
        tracking = Register("dusk", true);
        plain = Register("plain", false);
    }
    // The state outlives this fixture's engine, as the base destructor resets it later, so the
    // aura has to be stopped here. One update follows the stop, then the types are released, and
    // the services go last.
    ~MalrekAuraTest() override
    {
        state->StopAura();
        vyk::EffectManager::Instance()->Update(0.0f);
        tracking = nullptr;
        plain = nullptr;
        engine.reset();
    }

    // Makes an effect type and registers it under the name. The tracking attribute has to be
    // enabled before the type is finalised, and it is the only difference between the two types.
    vyk::RefCountPtr<vyk::ParticleType> Register(const char* name, bool tracks)
    {
        vyk::RefCountPtr<vyk::ParticleType> type = database->MakeType();
        type->simOnDraw = false;
        if (tracks)
            gamefxtest::Enable<PEAttrTrackCreature>(*type);
        type->Finalise();
        vyk::EffectManager::Instance()->AddType(vyk::Symbol::FromText(name), type.Get());
        return type;
    }

    std::optional<EngineScope> engine;
    gamefxtest::TestDatabase* database = nullptr;
    vyk::RefCountPtr<vyk::ParticleType> tracking;
    vyk::RefCountPtr<vyk::ParticleType> plain;
};

TEST_F(MalrekAuraTest, TheAuraTracksElevenBonesAndASecondOneReplacesTheFirst)
{
    state->StartAura(vyk::String::FromText("dusk"));
    ASSERT_EQ(state->AuraCount(), 11);
    // These references keep the first effects alive after the state drops them. They can then be
    // asked whether they stopped, and a new effect cannot take over one of their addresses.
    std::vector<vyk::RefCountPtr<vyk::ParticleEffect>> first;
    for (int32_t i = 0; i < state->AuraCount(); ++i) {
        vyk::ParticleEffect* instance = state->AuraInstance(i);
        first.emplace_back(instance);
        EXPECT_TRUE(instance->IsPlaying());
        const GameEffectState* game = static_cast<GameParticleEffect*>(instance)->state;
        // The effects follow the order of the bone list, one for each bone, and all of them track
        // the player.
        EXPECT_EQ(game->trackBone, MalrekState::kAuraBones[i]);
        EXPECT_EQ(game->trackHandle.Get(), player->GetHandle().Get());
    }
    state->StartAura(vyk::String::FromText("dusk"));
    EXPECT_EQ(state->AuraCount(), 11);
    // The second aura has the same name, so what shows the replacement is that the old effects
    // have stopped and none of them is in the new set.
    for (const auto& instance : first) {
        EXPECT_FALSE(instance->IsPlaying());
        for (int32_t i = 0; i < state->AuraCount(); ++i)
            EXPECT_NE(state->AuraInstance(i), instance.Get());
    }
    LogCapture log;
    // A type without the tracking attribute is refused with a message. The aura before it is gone
    // as well, so the count is 0 and not 11.
    state->StartAura(vyk::String::FromText("plain"));
    EXPECT_EQ(state->AuraCount(), 0);
    EXPECT_TRUE(log.Has({"Particle emitter 'plain' for aura must have attribute TrackCreature."}));
}

TEST(MalrekStateReactTest, TheStateCompilesTheRulesAndAnswersTheirFlags)
{
    // The rules are read from the game's data, and constructing the state has to leave compiled
    // tests in the shared rule set.
    ShippedReactRules shipped(VYK_GAME_DATA);
    {
        // The inner scope ends the state before the input is destroyed, the same order that the
        // fixture keeps.
        MalrekState state(new MalrekTuning);
        EXPECT_GT(ReactRuleSet::Instance()->TestCount(), 0);
    }
    Input::Destroy();
}

TEST(MalrekStateReactTest, FlagonDarkGiftIsStealthHoldsAfterSelectingStealth)
{
    LogCapture log;
    // A rule set of this test's own holds just the one rule built below, so its place 0 is known.
    vyktest::ScopedService<ReactRuleSet> rules;
    const std::string text = "t_stealth = flagon(darkgiftisstealth);\n";
    yyBuildReactText(text.data(), text.size(), "main.react");
    // The next lines read test 0, so the test stops here if the text did not yield exactly one
    // rule.
    ASSERT_EQ(rules->TestCount(), 1);
    {
        MalrekState state(new MalrekTuning);
        // The rule is evaluated before and after the selection, so a flag name that was bound to a
        // constant would fail one of the two. The state has no creature here, and neither the
        // selection nor the flag needs one.
        EXPECT_FALSE(ReactTest::EvaluateNow(rules->Test(0), state, nullptr));
        state.SelectDarkGift(kDarkGiftStealth);
        EXPECT_TRUE(ReactTest::EvaluateNow(rules->Test(0), state, nullptr));
    }
    Input::Destroy();
}

} // namespace
