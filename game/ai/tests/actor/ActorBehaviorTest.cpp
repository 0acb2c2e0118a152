/*
 * Drives the actor layer on a single guard: animations by name, root motion, walking, lip sync,
 * collision masks and looking about. The fixture puts a behaviour on the guard and binds it to a
 * state record, after which tests call either the behaviour or the static Actor functions. Both
 * work on that same record, so results are read back from it, from the look handle it owns and
 * from the fake animation machines and collision probes. The small helper behaviours and sounds at
 * the top keep their answers in static members, because the tests do not hold the instances that
 * the creators make.
 */
#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorBehavior.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameRand.h"
#include "game/planning/walker/Polywalker.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/lookup/LipSyncSource.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/stream/StrStream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace aitest {

namespace {

// Lends the sequence "swing" to those who ask it; it writes down every name asked.
class Lender final : public vyk::CreatureBehavior {
public:
    // The name is written down before it is judged, so refused requests show up in the list too.
    // On refusal the message is left as it came; on success it carries a newly allocated handle
    // that is not freed here.
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        asked().push_back(msg.sequenceName);
        if (std::string(msg.sequenceName) != "swing")
            return false;
        msg.sequence = new vyk::AnimSeqHandle;
        msg.sequence->sequence = &kSwing;
        return true;
    }
    // One list for all lenders, living as long as the program. A test has to clear it before it
    // counts on its contents.
    static std::vector<std::string>& asked()
    {
        static std::vector<std::string> names;
        return names;
    }
    // Static so that it outlives the handles that point to it, and so that a test can compare its
    // address with what the machine was given.
    static inline const vyk::AnimSeq kSwing{nullptr, nullptr, "swing"};
};

// A sound instance that plays nothing, speaking the line given, as a sound of layers speaks its voice layer's.
class SilentInst final : public vyk::SoundInst {
public:
    // The line is borrowed, so the caller must keep it alive as long as this sound is asked for
    // it. The default of null makes a sound that has no voice line.
    explicit SilentInst(vyk::LipStreamInst* line = nullptr) : SoundInst(false), m_line(line) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    void Destroy() override {}
    vyk::Sound* GetSound() override { return nullptr; }
    void Start() override {}
    void Stop() override {}
    bool IsPlaying() override { return false; }
    vyk::LipStreamInst* GetLipStream() override { return m_line; }

private:
    vyk::LipStreamInst* m_line;
};

// A creature answering its type.
class Typed final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    // Static because the creator makes the instance; a test can then change the answer between two
    // calls without holding the behaviour.
    static inline int32_t type = 0;
};

class ActorBehaviorTest : public ActorFixture {
protected:
    // The behaviour is made directly and not through a creator, so the creature and the record
    // have to be handed over here by hand. InitActor receives the address of the member record,
    // which is why changes a test makes to the record reach the behaviour at once.
    ActorBehaviorTest()
    {
        creature = MakeCreature("guard", {0.0f, 0.0f, 0.0f});
        actor = new (vyk::AllocKind::Behaviors) ActorBehavior;
        creature->SetTopBehavior(actor);
        actor->SetCreature(creature);
        actor->InitActor(ActorInitData(&state));
    }
    // A look handle the record owns; it needs no animation to keep its flags.
    BoneOrientHandle& GiveHandle()
    {
        // Takes in whatever is logged while the handle is built from null arguments, so that it
        // does not mix with the output of the test.
        LogCapture quiet;
        state.lookHandle = std::make_unique<BoneOrientHandle>(creature, 0, 0, nullptr, nullptr);
        return *state.lookHandle;
    }

    CombatActorStateData state;
    Creature* creature = nullptr;
    ActorBehavior* actor = nullptr;
};

// The record is read after InitActor has been given it, so these values hold for a bound record
// and not only for a newly made one.
TEST_F(ActorBehaviorTest, AStateRecordStartsWithTheLayersValues)
{
    EXPECT_EQ(state.startPhase, 3);
    EXPECT_EQ(state.creatureType, 16);
    EXPECT_EQ(state.lookDirection, 1);
    // A quarter turn in radians; the tests of the lock further down rely on this same starting
    // angle.
    EXPECT_EQ(state.lookAngle, 1.5707964f);
    EXPECT_EQ(state.lookMode, 0);
    EXPECT_FALSE(state.restoreAnimVars);
    EXPECT_EQ(state.walker, nullptr);
    for (const void* block : state.tuneBlocks)
        EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(state.vulnerable);
    EXPECT_TRUE(state.secondFlag);
    EXPECT_FALSE(state.dead);
    EXPECT_EQ(state.hitReactSound.attackId, -1);
    EXPECT_EQ(state.hitReactSound.attacker.Get(), nullptr);
    EXPECT_EQ(state.hitReactSound.weaponClass, 8);
    EXPECT_EQ(state.lastAttack.attackId, -1);
    EXPECT_EQ(state.lastAttack.active, 1);
    EXPECT_EQ(state.lastAttack.param, 4);
    EXPECT_EQ(state.lastAttack.unblocked, 1);
    EXPECT_EQ(state.weaponSet, nullptr);
}

// Builds the smallest weapon image by hand: the description record followed by one class name,
// reached through an offset stored in the record.
TEST_F(ActorBehaviorTest, DestroyingTheRecordDeletesTheWeaponsAndTheWalker)
{
    AddWeaponClass("sword", 1);
    auto record = std::make_unique<CombatActorStateData>();
    record->walker = std::make_unique<Polywalker>();
    WeaponDescriptionRecord description{};
    description.primaryAttach = 2;
    std::vector<uint8_t> image(sizeof description);
    // The name goes right behind the record, so its offset is the size of the image before
    // anything is appended. It has to be taken before the loop below grows the image.
    description.primaryClass = int32_t(image.size());
    for (char c : std::string("sword"))
        image.push_back(uint8_t(c));
    image.push_back(0);
    // The record is copied in last, when its offset is filled in and the vector has stopped
    // growing, so the pointer from data() stays good for the view made next.
    std::memcpy(image.data(), &description, sizeof description);
    record->weaponSet = std::make_unique<CreatureWeaponSet>(
        creature, WeaponDescription(vyk::StructImageView(image.data(), int32_t(image.size())), 0));
    record->weaponSet->MakeWeapons();
    // Kept outside the record, because the entries are gone once the record is reset.
    Creature* sword = record->weaponSet->Entries()[0].weapon.Get();
    ASSERT_NE(sword, nullptr);
    record.reset();
    // The weapon is only marked at this point and not yet freed, so it can still be read through
    // the plain pointer.
    EXPECT_TRUE(sword->HasFlags(Creature::kScheduledForDeletion));
}

// A name may be written as sequence@creature, which asks the named creature to lend the sequence.
// Both kinds are played here, with the failures of each, and a failed request must leave the
// earlier animation name and flags standing.
TEST_F(ActorBehaviorTest, AnimationsArePlayedByNameOrBorrowedFromAnotherCreature)
{
    behaviors->Register("lender", vyk::CreateBehaviorOf<Lender>);
    new CreatureFactory(vyk::String::FromText("lenderclass"), nullptr, nullptr, vyk::String::FromText("lender"),
                        nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    // The creature is spawned under the name that the cases write behind the @, since the lookup
    // goes by creature name and not by class.
    SpawnCreatureScaled(vyk::String::FromText("lenderclass"), {}, {}, {1, 1, 1}, nullptr,
                        vyk::String::FromText("keeper"));
    FakeMachines& animation = Animation(creature);
    Lender::asked().clear();

    struct Case {
        const char* name;
        bool played;
        const char* animName;
        const char* printed;
    };
    // The order matters, because a failing case expects the name left by the last success: "dance"
    // still finds "walk", and the two failures after "swing@keeper" still find that full name.
    const Case cases[] = {
        {"walk", true, "walk", ""},
        {"dance", false, "walk", "guard: Animation dance requested but could not be found\n"},
        {"swing@keeper", true, "swing@keeper", ""},
        {"swing@nobody", false, "swing@keeper",
         "guard: External animation \"swing\" requested from creature \"nobody\" but could not be found\n"},
        {"@keeper", false, "swing@keeper",
         "guard: External animation \"\" requested from creature \"keeper\" but could not be found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value other than zero tells the outcomes apart: playing clears the flags to 0, while a
        // failure leaves the 9.
        state.animFlags = 9;
        LogCapture printed;
        EXPECT_EQ(actor->PlayAnimation(c.name), c.played);
        EXPECT_STREQ(state.animName.CText(), c.animName);
        EXPECT_EQ(state.animFlags, c.played ? 0u : 9u);
        EXPECT_EQ(printed.All(), c.printed);
    }
    // Still the state that "walk" chose. The borrowed sequence was handed to the machine directly
    // and did not pass through a named state.
    EXPECT_EQ(animation.state, 2);
    ASSERT_EQ(animation.sequences.size(), 1u);
    EXPECT_EQ(animation.sequences[0].second, &Lender::kSwing);
    // The missing creature could not be asked, so "swing" stands here once although two cases name
    // it. The empty name did reach the keeper and was refused there.
    EXPECT_EQ(Lender::asked(), (std::vector<std::string>{"swing", ""}));

    LogCapture printed;
    EXPECT_FALSE(actor->PlayAnimationIfPresent("dance"));
    EXPECT_TRUE(printed.lines.empty()) << "if present: nothing said";
    EXPECT_TRUE(actor->PlayAnimationIfPresent("idle"));
    EXPECT_EQ(animation.state, 1);
}

// Root motion comes in the creature's own frame and has to be turned by its heading before it is
// added to the position.
TEST_F(ActorBehaviorTest, UpdatingTheAnimationMovesByTheTurnedRootMotion)
{
    FakeMachines& animation = Animation(creature);
    // With these values 0.2 s gives 10 * 0.2 = 2 units forward and 0.5 * 0.2 = 0.1 radians of
    // turn. The heading of a quarter turn sends the 2 units along y, from 2 to 4, and x stays at
    // 1.
    animation.speed = 10.0f;
    animation.turnRate = 0.5f;
    animation.clipLength = 0.3f;
    creature->SetPosRot({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.5707964f});
    ASSERT_TRUE(actor->PlayAnimation("walk"));
    // Starts at a value the update would not give, so the 0 below proves that it was written.
    int32_t blocked = 7;
    EXPECT_EQ(actor->UpdateAnimation(0.2f, nullptr, nullptr, &blocked), 0u);
    EXPECT_EQ(blocked, 0);
    EXPECT_NEAR(creature->Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(creature->Position().y, 4.0f, 1e-5f) << "forward along the heading";
    EXPECT_NEAR(creature->Rotation().z, 1.5707964f + 0.1f, 1e-5f);
    // The second step brings the time to 0.4 s, past the clip of 0.3 s. The end is both returned
    // and kept in the record.
    EXPECT_EQ(actor->UpdateAnimation(0.2f), ActorStateData::kAnimEnded);
    EXPECT_EQ(state.animFlags, ActorStateData::kAnimEnded);

    // With a walker that has no ground, a still animation asks nothing of it and is never blocked; a move
    // straight up has no direction to walk in.
    state.walker = std::make_unique<Polywalker>();
    animation.speed = 0.0f;
    animation.turnRate = 0.0f;
    const vyk::Vec3 before = creature->Position();
    blocked = 7;
    actor->UpdateAnimation(0.1f, nullptr, nullptr, &blocked);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(creature->Position(), before);
    // Emptied just before the call, so that a probe found afterwards can only come from placing
    // the walker or from the move.
    collision->probes.clear();
    state.walker->SetPosition(before, nullptr);
    // Only the horizontal part of a move gives a walking direction. Here it is zero, so the height
    // of 30 is not applied either.
    actor->MoveBy({0.0f, 0.0f, 30.0f});
    EXPECT_EQ(creature->Position(), before);
    EXPECT_TRUE(collision->probes.empty()) << "the walker was not asked";

    // Without a walker MoveBy does nothing.
    state.walker.reset();
    actor->MoveBy({5.0f, 0.0f, 0.0f});
    EXPECT_EQ(creature->Position(), before);
}

// A walker that finds no face anywhere: after the place itself and the ground below it, the 40 points of
// the five rings are tried, nearest ring first, each from +x round, around the ground found.
TEST_F(ActorBehaviorTest, PlacingAWalkerWithNoFaceTriesFortyPointsRingByRing)
{
    Polywalker walker;
    collision->probes.clear();
    EXPECT_FALSE(Actor::PlaceWalker(walker, *creature, {100.0f, 50.0f, 10.0f}));
    // One probe at the place, one for the ground below it, and five rings of eight points: 1 + 1 +
    // 40 = 42.
    ASSERT_EQ(collision->probes.size(), 42u);
    // The ground probe runs from 24 above the place to 48 below it: 10 + 24 = 34 and 10 - 48 =
    // -38.
    EXPECT_EQ(collision->probes[1].start, (vyk::Vec3{100.0f, 50.0f, 34.0f}));
    EXPECT_EQ(collision->probes[1].end, (vyk::Vec3{100.0f, 50.0f, -38.0f}));
    EXPECT_EQ(collision->probes[1].mask, 0x200000u);
    const vyk::Vec3 tried0 = collision->probes[0].start;
    for (size_t i = 2; i < collision->probes.size(); ++i) {
        // Eight points make a ring. Index 2 is the first point of ring 1 at radius 15, index 10
        // the first of ring 2 at radius 30, and index 41 gives 39 / 8 + 1 = 5, the last point at
        // radius 75.
        const int32_t ring = int32_t(i - 2) / 8 + 1;
        // Steps of an eighth of a turn, beginning again at +x in each ring.
        const float angle = 0.7853982f * float((i - 2) % 8);
        // Each start probes down from the same height above its point as the first one did above the place.
        const vyk::Vec3 expected{100.0f + 15.0f * float(ring) * std::cos(angle) + (tried0.x - 100.0f),
                                 50.0f + 15.0f * float(ring) * std::sin(angle) + (tried0.y - 50.0f),
                                 tried0.z - 10.0f};
        // The height is lower by 10 than that of the first probe, because the rings lie around the
        // ground at z 0 and not around the asked place at z 10.
        EXPECT_NEAR(collision->probes[i].start.x, expected.x, 1e-3f) << i;
        EXPECT_NEAR(collision->probes[i].start.y, expected.y, 1e-3f) << i;
        EXPECT_NEAR(collision->probes[i].start.z, expected.z, 1e-3f) << "around the ground found " << i;
    }
}

// Starting without a sound and starting with one both make a request of machine ten, with
// different values; which line moves the mouth is then a separate matter, settled by what the
// sound returns from GetLipStream.
TEST_F(ActorBehaviorTest, LipSyncFollowsAVoiceLineOnMachineTenAndEndsWithoutOne)
{
    FakeMachines& animation = Animation(creature);
    animation.requests.clear();
    actor->PlayLipSync(vyk::VoiceOverBeginsMsg(nullptr, 0));
    SilentInst line;
    actor->PlayLipSync(vyk::VoiceOverBeginsMsg(&line, 2));
    EXPECT_EQ(animation.requests, (std::vector<std::pair<int32_t, int32_t>>{{-1, 10}, {4, 10}}));
    EXPECT_EQ(actor->GetLipSyncSource()->GetStream(), nullptr) << "a sound without a line moves no mouth";

    // The mouth follows the line the sound speaks, though the sound is not the line itself.
    vyk::RefCountPtr<vyk::LipStream> voice(new vyk::LipStream(vyk::Symbol::FromText("vo/line")));
    // The stream instance is built on a plain pointer, so the counted pointer above has to stay in
    // scope as long as the instance is used.
    vyk::LipStreamInst spoken(voice.Get());
    SilentInst layered(&spoken);
    actor->PlayLipSync(vyk::VoiceOverBeginsMsg(&layered, 2));
    EXPECT_EQ(actor->GetLipSyncSource()->GetStream(), &spoken);
}

TEST_F(ActorBehaviorTest, CollisionMasksFollowTheCreatureType)
{
    behaviors->Register("typed", vyk::CreateBehaviorOf<Typed>);
    // The actor behaviour is taken off first, so that the type asked for by the mask functions is
    // answered by the typed behaviour alone. From here on the test uses only static functions.
    creature->SetTopBehavior(nullptr);
    vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<Typed>, nullptr, nullptr);
    for (int32_t type : {2, 7}) {
        SCOPED_TRACE(type);
        // Cleared for each type, so an empty map means that nothing was set in this round and not
        // that an earlier setting was kept.
        collision->masks.clear();
        Typed::type = type;
        Actor::SetStandardCollisionMasks(creature);
        if (type == 7)
            EXPECT_TRUE(collision->masks.empty());
        else
            EXPECT_EQ(collision->masks[creature], (std::pair<uint32_t, uint32_t>{0x822, 0xE00}));
    }
    // The type is still 7 from the last round. The alternate masks are set even so, unlike the
    // standard ones.
    Actor::SetAlternateCollisionMasks(creature);
    EXPECT_EQ(collision->masks[creature], (std::pair<uint32_t, uint32_t>{0x802, 0x400000}));
    // A null creature is accepted; the check is simply that the call returns.
    Actor::SetStandardCollisionMasks(nullptr);
}

// Changing the mode stops the head and lets the target go, whereas setting the current mode again
// must not disturb a look in progress.
TEST_F(ActorBehaviorTest, LookModesStopTheHandleOnlyWhenTheyChange)
{
    BoneOrientHandle& handle = GiveHandle();
    Creature* other = MakeCreature("other", {10.0f, 0.0f, 0.0f});
    state.lookTarget.Set(other);
    Actor::LookAtCreature(state, other, 16);
    actor->SetLookMode(ActorStateData::kLookAtTarget);
    EXPECT_FALSE(handle.flags & BoneOrientHandle::kActive);
    EXPECT_EQ(state.lookTarget.Get(), nullptr);
    // Any reset of the timer would show against this 3, as would a stop of the handle activated on
    // the next line.
    state.lookTimer = 3.0f;
    Actor::LookAtCreature(state, other, 16);
    actor->SetLookMode(ActorStateData::kLookAtTarget);
    EXPECT_TRUE(handle.flags & BoneOrientHandle::kActive) << "the same mode again changes nothing";
    EXPECT_EQ(state.lookTimer, 3.0f);

    // Looking around: the timer at its largest, the side by the parity of the game's random number.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        GameRand::Seed(seed);
        // The side is foretold by drawing the number first. Seeding again afterwards makes the
        // behaviour draw the same one: odd gives 1, even gives -1.
        const int32_t expected = (GameRand::Next() & 1) ? 1 : -1;
        GameRand::Seed(seed);
        // The mode has to leave looking around first. From the second seed on it is already set,
        // and setting it again would draw no new side.
        actor->SetLookMode(ActorStateData::kLookNone);
        actor->SetLookMode(ActorStateData::kLookAround);
        // The largest time counts as overdue, so the first glance needs no waiting.
        EXPECT_EQ(state.lookTimer, FLT_MAX);
        EXPECT_EQ(state.lookDirection, expected);
    }

    // While locked the behaviour's setters change nothing; the free ones still do.
    state.lookLock = 1;
    // The lock is looked at by the behaviour's own setters only. The static functions below write
    // to the same record regardless of it.
    actor->SetLookMode(ActorStateData::kLookNone);
    actor->SetLookAngle(0.25f);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookAround);
    EXPECT_EQ(state.lookAngle, 1.5707964f);
    Actor::SetLookMode(state, ActorStateData::kLookNone);
    Actor::SetLookAngle(state, 0.25f);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNone);
    EXPECT_EQ(state.lookAngle, 0.25f);

    // Without a handle the wrappers do nothing and the mode still changes.
    Actor::DeleteLookHandle(state);
    Actor::SetLookMode(state, ActorStateData::kLookNearest);
    Actor::StopLook(state);
    Actor::LookAtCreature(state, other, 16);
    Actor::SetLookBlendTime(state, 1.0f);
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNearest);
}

// The creature stands at the origin with heading 0, so +x is ahead and -x is behind. Turning out
// of view drops the target at once, even with time left.
TEST_F(ActorBehaviorTest, LookingAtATargetTracksItWhileItIsInFrontAndForTheTime)
{
    BoneOrientHandle& handle = GiveHandle();
    Creature* ahead = MakeCreature("ahead", {10.0f, 1.0f, 0.0f});
    Creature* behind = MakeCreature("behind", {-10.0f, 0.0f, 0.0f});
    Actor::SetLookMode(state, ActorStateData::kLookAtTarget);
    state.lookTimer = 1.0f;
    Actor::UpdateLookAtTarget(state, *creature, ahead, 0.4f);
    EXPECT_EQ(state.lookTarget.Get(), ahead);
    EXPECT_TRUE(handle.flags & BoneOrientHandle::kTrackCreature);
    // The time of the frame is taken off the one second given: 1.0 - 0.4 = 0.6.
    EXPECT_NEAR(state.lookTimer, 0.6f, 1e-6f);
    Actor::UpdateLookAtTarget(state, *creature, behind, 0.4f);
    EXPECT_EQ(state.lookTarget.Get(), nullptr);
    EXPECT_FALSE(handle.flags & BoneOrientHandle::kActive);
    Actor::UpdateLookAtTarget(state, *creature, ahead, 0.4f);
    Actor::UpdateLookAtTarget(state, *creature, ahead, 0.4f);
    // The timer is held at 0 and does not go negative, and running out also ends the mode.
    EXPECT_EQ(state.lookTimer, 0.0f) << "the time is up";
    EXPECT_EQ(state.lookMode, ActorStateData::kLookNone);

    // The target is held weakly: one deleted meanwhile is no longer looked at.
    new CreatureFactory(vyk::String::FromText("passer"), nullptr, nullptr, vyk::String::FromText("donothing"), nullptr,
                        vyk::String(), vyk::String(), {}, nullptr, {});
    Creature* passing = SpawnCreatureScaled(vyk::String::FromText("passer"), {10.0f, 0.0f, 0.0f}, {}, {1, 1, 1},
                                            nullptr, vyk::String::FromText("passing"));
    ASSERT_NE(passing, nullptr);
    state.lookTarget.Set(passing);
    // Deletion takes two steps: scheduling only marks the creature, and the second call is the one
    // that removes it and empties the weak reference.
    tick->ScheduleCreatureForDeletion(passing);
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(state.lookTarget.Get(), nullptr);
}

TEST_F(ActorBehaviorTest, LookingAtTheNearestTakesTheStrictlyNearestSeenCreatureInFront)
{
    // The two that qualify both stand 10 away. The two nearer ones, at 3 and 2, each fail one
    // condition, sight or being in front, so picking either would show that the condition was
    // skipped.
    BoneOrientHandle& handle = GiveHandle();
    Creature* first = MakeCreature("first", {10.0f, 0.0f, 0.0f});
    Creature* equal = MakeCreature("equal", {0.0f, 10.0f, 0.0f});
    Creature* unseen = MakeCreature("unseen", {3.0f, 0.0f, 0.0f});
    Creature* behind = MakeCreature("behind", {-2.0f, 0.0f, 0.0f});
    SensedCreatures::Register(first, 1);
    SensedCreatures::Register(equal, 1);
    SensedCreatures::Register(unseen, 1);
    SensedCreatures::Register(behind, 1);
    CreatureSensor sensor(creature, vyk::SenseSettings{}, 100.0f, vyk::kTargetTypeMask, CreatureSensor::kBands, 1.0f);
    sensor.Update(1.0f);
    ASSERT_EQ(sensor.InRange().Count(), 4);
    // The sensor's sight is its own business: the test says which it currently sees.
    for (CreatureSensor::Sensed& sensed : const_cast<vyk::Array<CreatureSensor::Sensed>&>(sensor.InRange()))
        sensed.inSight = sensed.creature.Get() != unseen;

    Actor::UpdateLookNearest(state, *creature, sensor, 0.5f);
    EXPECT_EQ(state.lookTarget.Get(), first) << "the first of equals stays";
    // A newly chosen target gets the full 2 seconds, without the 0.5 of this frame taken off. The
    // next frames count it down: 2.0 - 1.5 = 0.5, then 0.
    EXPECT_EQ(state.lookTimer, 2.0f);
    EXPECT_TRUE(handle.flags & BoneOrientHandle::kActive);
    Actor::UpdateLookNearest(state, *creature, sensor, 1.5f);
    EXPECT_EQ(state.lookTimer, 0.5f);
    Actor::UpdateLookNearest(state, *creature, sensor, 0.5f);
    EXPECT_EQ(state.lookTimer, 0.0f);
    EXPECT_FALSE(handle.flags & BoneOrientHandle::kActive) << "the head rests, the target stays";
    EXPECT_EQ(state.lookTarget.Get(), first);

    // Nobody seen any more: the target is let go and the head stopped.
    for (CreatureSensor::Sensed& sensed : const_cast<vyk::Array<CreatureSensor::Sensed>&>(sensor.InRange()))
        sensed.inSight = false;
    Actor::UpdateLookNearest(state, *creature, sensor, 0.5f);
    EXPECT_EQ(state.lookTarget.Get(), nullptr);
    // The registry is reached through static functions and does not belong to the sensor, so the
    // creatures are taken out by hand before they go away.
    for (Creature* registered : {first, equal, unseen, behind})
        SensedCreatures::Unregister(registered);
}

TEST_F(ActorBehaviorTest, LookingAroundGlancesToAlternateSidesEveryOneAndAHalfSeconds)
{
    BoneOrientHandle& handle = GiveHandle();
    GameRand::Seed(1);
    Actor::SetLookMode(state, ActorStateData::kLookAround);
    // A glance flips the side before it looks, so the first one goes opposite to the side drawn
    // when the mode was set.
    const int32_t first = -state.lookDirection;
    Actor::UpdateLookAround(state, *creature, 0.5f);
    EXPECT_EQ(state.lookDirection, first) << "the first glance comes at once";
    EXPECT_TRUE(handle.flags & BoneOrientHandle::kFixedOrientation);
    EXPECT_EQ(state.lookTimer, 0.5f);
    Actor::UpdateLookAround(state, *creature, 1.0f);
    EXPECT_EQ(state.lookDirection, first);
    // The timer is compared before the frame is added. It holds 0.5 + 1.0 = 1.5 here, which is not
    // more than 1.5, so the side stays and the timer becomes 2.0. The next frame finds 2.0, flips
    // and starts again from 0 plus its own 0.5.
    Actor::UpdateLookAround(state, *creature, 0.5f);
    EXPECT_EQ(state.lookDirection, first) << "1.5 s is not past";
    Actor::UpdateLookAround(state, *creature, 0.5f);
    EXPECT_EQ(state.lookDirection, -first);
    EXPECT_EQ(state.lookTimer, 0.5f);
}

} // namespace

} // namespace aitest
