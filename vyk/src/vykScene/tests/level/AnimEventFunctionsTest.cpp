/*
 * Calls the event functions that animations fire, with hand-built argument lists, and checks what
 * reaches the sounds, the creatures and the behaviours. An event gets a list of typed cells and,
 * where it needs one, the owner as a void pointer. It may ask the creature's behaviour for an
 * answer before it acts on an animation instance, a sound or the creature list. The fakes stand at
 * those ends: a counting sound, an instance that notes links and sequences, and a behaviour that
 * answers from fields the test sets.
 */
#include "vykScene/level/AnimEventFunctions.h"

#include "tests/support/AnimArgs.h"
#include "tests/support/EngineScope.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/tests/SfxSound.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

using animargs::Ended;
using animargs::Int;
using animargs::Pointer;
using animargs::Structure;
using animargs::Text;
using vyk::ArgData;
using vyk::String;
using vyk::Vec3;


// Counts the instances it makes; each one counts as played when started.
class CountingSound final : public SfxSound {
public:
    // Made with new by NewInstance and freed by its own Destroy, so it must not be a local. The
    // counter lives in the sound and outlasts the instance.
    class Inst final : public vyk::SoundInst {
    public:
        explicit Inst(CountingSound* sound) : SoundInst(false), sound(sound) {}
        void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
        void Destroy() override { delete this; }
        vyk::Sound* GetSound() override { return sound; }
        void Start() override { ++sound->started; }
        void Stop() override {}
        bool IsPlaying() override { return false; }
        CountingSound* sound;
    };

    explicit CountingSound(const char* name) : SfxSound(name) {}
    vyk::SoundInst* NewInstance() override { return new Inst(this); }

    int32_t started = 0;
};

// Writes down the links and unlinks asked of it.
class LinkingAnimation : public NeutralAnimationInst<vyk::AnimMachineInstance> {
public:
    // A null offset is noted as (-1, -1, -1), which keeps "no offset given" apart from a real
    // offset of zero.
    int32_t Link(vyk::AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* position,
                 const Vec3* rotation) override
    {
        links.push_back({parent, parentId, ownId, position ? *position : Vec3{-1, -1, -1},
                         rotation ? *rotation : Vec3{-1, -1, -1}});
        return 0;
    }
    vyk::AnimationInst* Unlink() override
    {
        ++unlinks;
        return nullptr;
    }
    vyk::AnimFilterHolder* GetFilterHolder() override { return nullptr; }
    void MarkAttributeMaskStale() override {}
    void SetCapturing(bool) override {}
    bool IsCapturing() const override { return false; }
    vyk::AnimStateMachine* GetStateMachine(int32_t) override { return nullptr; }
    Vec3* GetInverseScales() override { return nullptr; }
    const vyk::AnimMotion* GetMachineMotions() const override { return nullptr; }
    int32_t EnterMachineState(int32_t, const vyk::AnimStateDef*, void*) override { return 0; }
    // A null sequence is noted like any other, so a test can tell a call without a sequence from
    // no call at all.
    int32_t PlayMachineSequence(int32_t machine, const vyk::AnimSeq* sequence, const vyk::AnimTransition*,
                                void*) override
    {
        played.push_back({machine, sequence});
        return 1;
    }
    void SetRootMotionMachine(int32_t) override {}
    vyk::Animation* GetAnimation() override { return animation; }

    struct LinkCall {
        vyk::AnimationInst* parent;
        int32_t parentId;
        int32_t ownId;
        Vec3 position;
        Vec3 rotation;
    };
    struct Played {
        int32_t machine;
        const vyk::AnimSeq* sequence;
    };
    std::vector<LinkCall> links;
    std::vector<Played> played;
    int32_t unlinks = 0;
    vyk::Animation* animation = nullptr;
};

class LinkingSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override
    {
        made = new LinkingAnimation;
        return made;
    }
    LinkingAnimation* made = nullptr;
};

// An animation of two sequences.
class TwoSequences final : public vyk::Animation {
public:
    TwoSequences()
    {
        tables.seqs.Add(vyk::AnimSeq{nullptr, nullptr, "first"});
        tables.seqs.Add(vyk::AnimSeq{nullptr, nullptr, "second"});
    }
    const vyk::AnimTables* GetTables() const override { return &tables; }
    vyk::AnimTables tables;
};

// Names link targets and answers sequence requests as the test set.
class LinkingBehavior final : public vyk::CreatureBehavior {
public:
    // The target is filled in even when the answer is false, so a test can show that the return
    // value decides whether the event goes on.
    bool HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg) override
    {
        asked.push_back({msg.link, msg.what});
        msg.linkTarget = target;
        return answers;
    }
    // With no sequence set, the request is left as it came but still counts as handled. With one,
    // the answer is a fresh handle carrying the test's flags. The text "(null)" is noted for a
    // missing name, because a std::string cannot be built from a null pointer.
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        requested.push_back(msg.sequenceName ? msg.sequenceName : "(null)");
        if (sequence) {
            msg.sequence = vyk::RefCountPtr<vyk::AnimSeqHandle>(new vyk::AnimSeqHandle);
            msg.sequence->flags = flags;
            msg.sequence->sequence = sequence;
        }
        return true;
    }
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override
    {
        checkpoints.push_back(msg.checkpoint.CText());
        return true;
    }
    bool HandleAniEventSignal(vyk::AniEventSignalMsg& msg) override
    {
        signals.push_back(msg.signal);
        return true;
    }

    Creature* target = nullptr;
    bool answers = true;
    const vyk::AnimSeq* sequence = nullptr;
    uint32_t flags = 0;
    std::vector<std::pair<uint8_t, int32_t>> asked;
    std::vector<std::string> requested;
    std::vector<std::string> checkpoints;
    std::vector<int32_t> signals;
};

class AnimEventFunctionsTest : public creaturetest::CreatureFixture {
protected:
    AnimEventFunctionsTest()
    {
        // The level environment is global, so it is reset here and again in the destructor; a
        // sound range set by one test then does not reach the next.
        vyk::LevelEnvironment::Global().Reset();
        // The sound manager's own listener, when it has one, else the test's.
        listener = sounds->GetListener({}, nullptr);
        if (!listener) {
            listener = &ownListener;
            sounds->AddListener(listener);
        }
        listener->SetTransform(Placed({0, 0, 0}));
        vyk::BehaviorManager::Create();
    }
    ~AnimEventFunctionsTest() override
    {
        // The manager's own listener stays; one added by the constructor is taken out again.
        if (listener == &ownListener)
            sounds->RemoveListener(listener);
        // The creatures go first, with the behaviours they hold, while the factories and the
        // behaviour manager still exist.
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
        vyk::BehaviorManager::Destroy();
        vyk::LevelEnvironment::Global().Reset();
    }

    static vyk::Matrix Placed(const Vec3& position)
    {
        vyk::Matrix m;
        m.SetTranslation(position);
        return m;
    }
    static EngineSettings Offline()
    {
        EngineSettings settings;
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        return settings;
    }
    // A creature with an animation that records links, answering through a linking behaviour.
    Creature* Animated(const char* name, LinkingBehavior** behavior = nullptr)
    {
        LinkingSource source;
        CreatureCreateInfo info;
        info.animation = &source;
        Creature* creature = Make(info, name);
        auto* top = new (vyk::AllocKind::Behaviors) LinkingBehavior;
        creature->SetTopBehavior(top);
        top->SetCreature(creature);
        if (behavior)
            *behavior = top;
        return creature;
    }
    // The cast is unchecked and holds for creatures made by Animated; one from plain Make has no
    // LinkingAnimation behind it.
    static LinkingAnimation* AnimOf(Creature* creature)
    {
        return static_cast<LinkingAnimation*>(creature->GetAnimationInst());
    }
    // The owner the runtime hands event functions: the creature as the animation's owner.
    static void* Owner(Creature* creature) { return static_cast<vyk::AnimOwner*>(creature); }

    // Declared before `sounds`, which reads the sound manager's instance that this scope sets up.
    EngineScope engine{{EngineService::Sounds, EngineService::Scripts}, Offline()};
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    vyk::Listener ownListener;
    vyk::Listener* listener = nullptr;
};

TEST_F(AnimEventFunctionsTest, SoundsPlayOnlyWithinTheSoundRangeAndTwoDimensionalSoundsAlways)
{
    vyk::RefCountPtr<CountingSound> boom(new CountingSound("boom"));
    Creature* creature = Make();
    // At (3, 4, 0) the creature is sqrt(9 + 16) = 5 away from the listener at the origin. The
    // distance has to be less than the range: 5 < 5.0 fails and 5 < 5.5 holds.
    creature->SetPosRot({3, 4, 0}, {});
    const std::vector<ArgData> args = Ended({Pointer(boom.Get(), ArgData::kSound)});
    const struct {
        const char* what;
        float range;
        bool listener;
        int32_t inRange;
    } cases[] = {
        {"no keeper: the largest float", FLT_MAX, true, 1},
        {"at the range", 5.0f, true, 0},
        {"just within", 5.5f, true, 1},
        {"range 0 never plays", 0.0f, true, 0},
        {"no listener", FLT_MAX, false, 0},
    };
    for (const auto& test : cases) {
        vyk::LevelEnvironment::Global().soundRange = test.range;
        // Taken out for this case and put back at the end of the loop body, since the last check
        // and the destructor count on it.
        if (!test.listener)
            sounds->RemoveListener(listener);
        boom->started = 0;
        // Owner casts to AnimOwner before the pointer loses its type. The event gets a bare void
        // pointer, and one taken straight from the creature could hold a different address.
        EngineAnimEvents::PlaySoundInRange(args.data(), Owner(creature));
        EXPECT_EQ(boom->started, test.inRange) << test.what;
        EngineAnimEvents::PlaySound2D(args.data(), Owner(creature));
        EXPECT_EQ(boom->started, test.inRange + 1) << test.what << ": a 2-D sound always plays";
        if (!test.listener)
            sounds->AddListener(listener);
    }
    // Range 0 with the listener on the creature still plays nothing.
    vyk::LevelEnvironment::Global().soundRange = 0.0f;
    // A distance of 0 is not less than a range of 0, so the strict comparison refuses this too.
    listener->SetTransform(Placed({3, 4, 0}));
    boom->started = 0;
    EngineAnimEvents::PlaySoundInRange(args.data(), Owner(creature));
    EXPECT_EQ(boom->started, 0);
}

TEST_F(AnimEventFunctionsTest, ACellOfAnotherTypeReadsAsNothing)
{
    const float floats[] = {1, 2, 3};
    // Cells 0, 1 and 2 hold an integer, a text and a structure of three floats. A getter has to
    // check the cell's type before using it: 0x1234 taken as a pointer would be followed to a
    // meaningless address.
    const std::vector<ArgData> args = Ended({Int(0x1234), Text("x"), Structure(floats)});
    const AnimEventArgs values(args.data());
    EXPECT_EQ(values.Text(0), nullptr) << "an integer is never taken as a pointer";
    EXPECT_STREQ(values.TextOrEmpty(0), "");
    EXPECT_EQ(values.Sound(0), nullptr);
    EXPECT_EQ(values.Effect(1), nullptr);
    EXPECT_EQ(values.Int(1), 0);
    EXPECT_EQ(values.Float(0), 0.0f);
    EXPECT_EQ(values.Floats(0), nullptr);
    EXPECT_EQ(values.Vector(2), (Vec3{1, 2, 3}));
    // The reader is given a pointer and no length, so it has to find the end of the list itself.
    EXPECT_EQ(values.Int(7), 0) << "past the end";
    EXPECT_EQ(AnimEventArgs(nullptr).Text(0), nullptr);

    // A text event handed an integer where its text belongs does nothing.
    vyk::RefCountPtr<CountingSound> boom(new CountingSound("boom"));
    Creature* creature = Make();
    const std::vector<ArgData> wrong = Ended({Int(0x1234)});
    EngineAnimEvents::PlayCreatureSoundInRange(wrong.data(), Owner(creature));
    EngineAnimEvents::PlaySoundInRange(wrong.data(), Owner(creature));
    EngineAnimEvents::BirthCreature(wrong.data(), Owner(creature));
    EXPECT_EQ(creature->CurrentSound(), nullptr);
    EXPECT_EQ(boom->started, 0);
    // Not even the failure message is written: the integer reads as no class name, and the event
    // leaves quietly on that.
    EXPECT_EQ(messages.Count("BirthCreature"), 0);
}

TEST_F(AnimEventFunctionsTest, BirthedCreaturesAreNamedAfterClassAndParentAndPlacedByMode)
{
    new CreatureFactory(String::FromText("imp"), nullptr, nullptr, String(), nullptr, String(), String(), {}, nullptr,
                        {});
    Creature* parent = Make({}, "witch");
    const float quarter = 1.5707964f;
    parent->SetPosRot({1, 2, 3}, {0, 0, quarter});
    const float angles[] = {0.0f, 0.0f, 0.5f};
    const float offset[] = {10.0f, 0.0f, 0.0f};
    const struct {
        int32_t mode;
        Vec3 position;
        float turn;
    } cases[] = {
        // Mode 1: the bone's model-space position (the origin without a skeleton) plus the offset, through
        // the bone's world matrix (the entity's own), turned further by the angles.
        {1, {1, 12, 3}, quarter + 0.5f},
        // Other modes: the bone's world position plus the offset, and the angles as given.
        {0, {11, 2, 3}, 0.5f},
    };
    // In mode 1 the parent's quarter turn takes the offset (10, 0, 0) to (0, 10, 0), and its
    // position (1, 2, 3) makes that (1, 12, 3); the turns add up to a quarter plus 0.5. In mode 0
    // the offset is not turned: (1, 2, 3) plus (10, 0, 0) is (11, 2, 3), and the turn is 0.5
    // whatever the parent's is.
    for (const auto& test : cases) {
        const std::vector<ArgData> args =
            Ended({Text("imp"), Int(7), Structure(angles), Structure(offset), Int(test.mode)});
        EngineAnimEvents::BirthCreature(args.data(), Owner(parent));
        Creature* born = Tick().FindCreatureByName(String::FromText("imp birthed by witch"));
        ASSERT_NE(born, nullptr) << test.mode;
        EXPECT_NEAR(born->Position().x, test.position.x, 1e-4f) << test.mode;
        EXPECT_NEAR(born->Position().y, test.position.y, 1e-4f) << test.mode;
        EXPECT_NEAR(born->Position().z, test.position.z, 1e-4f) << test.mode;
        EXPECT_NEAR(born->Rotation().z, test.turn, 1e-5f) << test.mode;
        EXPECT_NEAR(born->Rotation().x, 0.0f, 1e-5f) << test.mode;
        // The next case's creature gets the same name, so this one has to be gone by then or the
        // lookup could return it.
        Tick().ScheduleCreatureForDeletion(born);
        Tick().DeleteScheduledCreatures();
    }
    const std::vector<ArgData> unknown = Ended({Text("ghost"), Int(0), Structure(angles), Structure(offset), Int(0)});
    EngineAnimEvents::BirthCreature(unknown.data(), Owner(parent));
    EXPECT_TRUE(messages.Has({"AniEvent BirthCreature: failed to birth a 'ghost' for creature 'witch'"}));
    const std::vector<ArgData> empty = Ended({Text(""), Int(0), Structure(angles), Structure(offset), Int(0)});
    EngineAnimEvents::BirthCreature(empty.data(), Owner(parent));
    // The count stays at the one message left by the 'ghost' call above.
    EXPECT_EQ(messages.Count("failed to birth"), 1) << "an empty class name does nothing";
}

TEST_F(AnimEventFunctionsTest, LinkEventsLinkTheAnsweredOrNamedCreatureToTheAnimatedOne)
{
    LinkingBehavior* behavior = nullptr;
    Creature* creature = Animated("rider", &behavior);
    Creature* horse = Animated("horse");
    const float rotation[] = {1, 2, 3};
    const float position[] = {4, 5, 6};

    behavior->target = horse;
    // The first cell is what the behaviour is asked about, the other two are the ids on the parent
    // and on the linked instance: 9 goes to the behaviour, 11 and 12 go to Link.
    const std::vector<ArgData> ids = Ended({Int(9), Int(11), Int(12)});
    EngineAnimEvents::LinkWhatToLink(ids.data(), Owner(creature));
    ASSERT_EQ(AnimOf(horse)->links.size(), 1u);
    EXPECT_EQ(AnimOf(horse)->links[0].parent, AnimOf(creature));
    EXPECT_EQ(AnimOf(horse)->links[0].parentId, 11);
    EXPECT_EQ(AnimOf(horse)->links[0].ownId, 12);
    EXPECT_EQ(AnimOf(horse)->links[0].position, (Vec3{-1, -1, -1})) << "no offsets";
    EngineAnimEvents::UnlinkWhatToLink(ids.data(), Owner(creature));
    EXPECT_EQ(AnimOf(horse)->unlinks, 1);
    ASSERT_EQ(behavior->asked.size(), 2u);
    // The first number is 1 when linking and 0 when unlinking; the second is the 9 from the list.
    EXPECT_EQ(behavior->asked[0], (std::pair<uint8_t, int32_t>{1, 9}));
    EXPECT_EQ(behavior->asked[1], (std::pair<uint8_t, int32_t>{0, 9}));

    // Unanswered, nothing further happens.
    behavior->answers = false;
    EngineAnimEvents::LinkWhatToLink(ids.data(), Owner(creature));
    EngineAnimEvents::UnlinkWhatToLink(ids.data(), Owner(creature));
    EXPECT_EQ(AnimOf(horse)->links.size(), 1u);
    EXPECT_EQ(AnimOf(horse)->unlinks, 1);

    // The rotation comes before the position in the list, while Link takes the position first; the
    // different numbers in the two would show a swap.
    const std::vector<ArgData> named =
        Ended({Text("horse"), Int(3), Int(4), Structure(rotation), Structure(position)});
    EngineAnimEvents::LinkToNamedCreatureWithOffset(named.data(), Owner(creature));
    ASSERT_EQ(AnimOf(horse)->links.size(), 2u);
    EXPECT_EQ(AnimOf(horse)->links[1].position, (Vec3{4, 5, 6}));
    EXPECT_EQ(AnimOf(horse)->links[1].rotation, (Vec3{1, 2, 3}));
    EngineAnimEvents::LinkToNamedCreature(named.data(), Owner(creature));
    EXPECT_EQ(AnimOf(horse)->links.size(), 3u);
    EngineAnimEvents::UnlinkNamedCreature(named.data(), Owner(creature));
    EXPECT_EQ(AnimOf(horse)->unlinks, 2);
    const std::vector<ArgData> nobody = Ended({Text("mule"), Int(3), Int(4)});
    EngineAnimEvents::LinkToNamedCreature(nobody.data(), Owner(creature));
    EngineAnimEvents::UnlinkNamedCreature(nobody.data(), Owner(creature));
    EXPECT_EQ(AnimOf(horse)->links.size(), 3u);
    EXPECT_EQ(AnimOf(horse)->unlinks, 2);
    EngineAnimEvents::UnlinkSelf(nullptr, Owner(creature));
    EXPECT_EQ(AnimOf(creature)->unlinks, 1);
}

TEST_F(AnimEventFunctionsTest, CheckpointsSignalsAndMusicRegisters)
{
    LinkingBehavior* behavior = nullptr;
    Creature* creature = Animated("singer", &behavior);
    // The temporary list lives until the end of the statement. That is long enough, because the
    // behaviour copies the text into its own string during the call.
    EngineAnimEvents::AnimCheckpoint(Ended({Text("gate")}).data(), Owner(creature));
    EngineAnimEvents::AnimSignal(Ended({Int(5)}).data(), Owner(creature));
    EXPECT_EQ(behavior->checkpoints, (std::vector<std::string>{"gate"}));
    EXPECT_EQ(behavior->signals, (std::vector<int32_t>{5}));

    // Index and value both have to lie in 0 to 255: 255 is still accepted for either, while 256
    // and -1 are refused for either.
    const struct {
        int32_t index;
        int32_t value;
        bool set;
    } cases[] = {{3, 200, true}, {255, 255, true}, {256, 7, false}, {4, -1, false}, {-1, 1, false}, {5, 256, false}};
    for (const auto& test : cases) {
        // An index out of range names no register to read back, so register 9 is watched in its
        // place. The 77 written beforehand marks a register the event has not touched.
        const int32_t index = test.index >= 0 && test.index <= 255 ? test.index : 9;
        sounds->SetMusicRegister(index, 77);
        EngineAnimEvents::SetMusicRegisterEvent(Ended({Int(test.index), Int(test.value)}).data(), nullptr);
        EXPECT_EQ(sounds->GetMusicRegister(index), test.set ? test.value : 77) << test.index << " " << test.value;
    }
}

TEST_F(AnimEventFunctionsTest, ALinkedSequenceComesFromTheTargetOrTheIndexAndMachineZeroIsNeverEnded)
{
    LinkingBehavior* behavior = nullptr;
    Creature* creature = Animated("rider", &behavior);
    LinkingBehavior* horseBehavior = nullptr;
    Creature* horse = Animated("horse", &horseBehavior);
    vyk::RefCountPtr<TwoSequences> animation(new TwoSequences);
    LinkingAnimation* anim = AnimOf(creature);
    anim->animation = animation.Get();
    vyk::AnimStateMachine machine;
    machine.instance = anim;
    const vyk::AnimSeq* first = &animation->tables.seqs[0];
    const vyk::AnimSeq* second = &animation->tables.seqs[1];

    // No target: the sequence of the index, none for an index equal to the count.
    EngineAnimEvents::PlayLinkedSequence(Ended({Int(0), Text("gallop"), Int(1), Int(2)}).data(), &machine,
                                         Owner(creature));
    EngineAnimEvents::PlayLinkedSequence(Ended({Int(0), Text("gallop"), Int(2), Int(3)}).data(), &machine,
                                         Owner(creature));
    EngineAnimEvents::PlayLinkedSequence(Ended({Int(0), Text("gallop"), Int(2), Int(0)}).data(), &machine,
                                         Owner(creature));
    // Three calls but two plays. Index 1 gives "second" on machine 2. Index 2 equals the count, so
    // machine 3 is played a null sequence, which ends it. The same null for machine 0 is refused
    // with the message and never reaches the instance.
    ASSERT_EQ(anim->played.size(), 2u);
    EXPECT_EQ(anim->played[0].sequence, second);
    EXPECT_EQ(anim->played[0].machine, 2);
    EXPECT_EQ(anim->played[1].sequence, nullptr);
    EXPECT_EQ(anim->played[1].machine, 3);
    EXPECT_TRUE(messages.Has({"Animation StateMachine 0 not allowed to end"}));

    // A target's answered sequence wins when its flag word is 0.
    behavior->target = horse;
    // The index in the call still says 1, so getting "first" shows that the horse's answer was
    // taken. Machine 0 is allowed here because there is a sequence to play.
    horseBehavior->sequence = first;
    EngineAnimEvents::PlayLinkedSequence(Ended({Int(0), Text("gallop"), Int(1), Int(0)}).data(), &machine,
                                         Owner(creature));
    // With a flag word other than 0 the horse is still asked, but its answer is put aside and
    // index 1 gives "second".
    horseBehavior->flags = 1;
    EngineAnimEvents::PlayLinkedSequence(Ended({Int(0), Text("gallop"), Int(1), Int(0)}).data(), &machine,
                                         Owner(creature));
    ASSERT_EQ(anim->played.size(), 4u);
    EXPECT_EQ(anim->played[2].sequence, first);
    EXPECT_EQ(anim->played[3].sequence, second);
    EXPECT_EQ(horseBehavior->requested, (std::vector<std::string>{"gallop", "gallop"}));
}

} // namespace
