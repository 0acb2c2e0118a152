/*
 * Tests what the player's attacks have in common: the id taken at the start, the reach test,
 * announcing a blow to the creatures it may touch, delivering the hit, and cleaning up at the end.
 * An attack started with Begin is the player's top behaviour, so messages sent to the player reach
 * it, and setting that behaviour to null ends it. Enemies record each message and answer by
 * writing into it, which is how a block or an evasion gets back to the attack. Target, weapon and
 * bare hands are set by hand in the attack or the state before the message is sent.
 */
#include "game/player/behaviors/combat/BaseAttackBehavior.h"

#include "game/input/Input.h"
#include "game/messages/ClipAndBoneID.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykSound/core/SoundManager.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using malrek::MalrekState;
using vyk::Vec3;

// A creature that writes down what the player's attacks tell it and answers as the test says.
class Enemy final : public ZR2CreatureBehavior {
public:
    // Copied field by field when the announcement arrives, since the sender goes on using and
    // changing the same message.
    struct Announced {
        int32_t attackId;
        uint8_t active;
        uint8_t unblocked;
        float reach;
        Creature* attacker;
        Creature* weapon;
    };
    bool HandleAttackStarting(AttackStartingMsg& msg) override
    {
        // Recorded before the answers below are written, so the entry shows what this enemy was
        // told and not what it replied.
        announced.push_back({msg.attackId, msg.active, msg.unblocked, msg.reach, msg.attacker, msg.weapon});
        // The answer goes into the sender's own message. What an enemy clears here can therefore
        // show in what the next one is told, and the relay test checks which field carries over.
        if (blocks)
            msg.unblocked = 0;
        if (evades)
            msg.active = 0;
        return true;
    }
    bool HandleGetHit(GetHitMsg& msg) override
    {
        // Stored before the result is filled in, so an entry shows the hit as it was sent.
        hits.push_back(msg);
        msg.result = result;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        return true;
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        events.push_back({msg.kind, msg.other});
        return true;
    }
    bool HandleBlurControl(BlurControlMsg& msg) override
    {
        // The order matters to the tests, which compare whole rows: enable, trail, colour, bone
        // and other bone.
        blurs.push_back({msg.enable, msg.trail, msg.colour, msg.boneIndex, msg.otherBone});
        return true;
    }

    bool blocks = false;
    bool evades = false;
    int32_t result = 2;
    // State 16 with type 0 is not a ground target, so an enemy left at its defaults stays in a hit
    // list.
    int32_t state = 16;
    int32_t type = 0;
    std::vector<Announced> announced;
    std::vector<GetHitMsg> hits;
    std::vector<std::pair<int32_t, Creature*>> events;
    std::vector<std::vector<int32_t>> blurs;
};

// The attacks the framework's mixins make, as the concrete attacks combine them.
class MultiAttack final : public malrek::CanHitMultipleBehavior,
                          public malrek::CanMissAttackBehavior,
                          public malrek::ShakeCamAttackBehavior {
public:
    // The creating function doubles as the mark of the class, so each concrete attack has to name
    // itself here.
    vyk::BehaviorCreator ClassKind() override { return vyk::CreateBehaviorOf<MultiAttack>; }
    // Delivers the hit to the target, as a combo does.
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override
    {
        // The target writes its result into this message, so the hit must be delivered before the
        // same message is reported to the music. Without a target just the report is made.
        if (Creature* main = Target())
            main->HandleMsg(msg.hit);
        ReportHitToMusic(msg.hit);
        return true;
    }
};
// Adds nothing but its class, so the tests meet the base's own handling of announcements and hits.
class MustHitAttack final : public malrek::MustHitAttackBehavior {
public:
    vyk::BehaviorCreator ClassKind() override { return vyk::CreateBehaviorOf<MustHitAttack>; }
};

// The game camera as the player reaches it: the shakes asked for, and whether it still shakes.
class ShakeLink final : public PlayerCameraLink {
public:
    void SetShake(int32_t kind, const int32_t words[3]) override
    {
        // The three words are the bits of floats. Copying the bytes reads them back without
        // converting the integers, which would give quite different numbers.
        float values[3];
        std::memcpy(values, words, sizeof values);
        shakes.push_back({float(kind), values[0], values[1], values[2]});
    }
    // Answered from a field the test sets, as nothing in this link makes a shake run out.
    bool IsShaking() const override { return shaking; }
    bool HasSingleView() const override { return true; }
    void SpawnGameCamera() override {}
    void FollowPlayer(Creature*) override {}
    void ForgetPlayer() override {}

    bool shaking = false;
    std::vector<std::vector<float>> shakes;
};

// A player animation whose current state names an attack bone.
class AttackBoneAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    // The bone is given for machine 0 alone; asked about another machine, the instance names none.
    const vyk::AnimData* GetStateUserData(int32_t machine) override { return machine == 0 ? bone : nullptr; }
    ClipAndBoneID* bone = nullptr;
};
class AttackBoneSource final : public vyk::AnimationSource {
public:
    // Remembers the instance it hands out, so that a test can give it a bone, or take it away,
    // after the creature has been made.
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new AttackBoneAnimation; }
    AttackBoneAnimation* made = nullptr;
};

class BaseAttackBehaviorTest : public PlayerCreatureFixture {
protected:
    BaseAttackBehaviorTest()
    {
        AddClass("thing");
        // The factory below refers to the behaviour by this same name, and so does SpawnAt through
        // the factory.
        behaviors->Register("enemy", vyk::CreateBehaviorOf<Enemy>);
        new CreatureFactory(vyk::String::FromText("enemy"), nullptr, nullptr, vyk::String::FromText("enemy"), nullptr,
                            vyk::String(), vyk::String(), {}, nullptr, {});
        player = SpawnAt("thing");
        image.levels = {{10.0f, 100.0f}};
        // Held in a member because the class data is given a bare pointer into these bytes.
        bytes = image.Build();
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state->SetCreature(player);
        state->creature = player;
        // Built on the state's address once the state has its class data and creature; the
        // destructor takes the two down in the opposite order.
        health.emplace(&*state);
        health->SetLevel(0);
        state->SetHealthAndLore(&*health, nullptr);
        MalrekTuning& tune = *state->Tune();
        // The numbers behind the reach cases: 40 along the floor, 20 in height, and a cone whose
        // cosine of 0.5 lets in 60 degrees to either side.
        tune.attackReach = 40.0f;
        tune.attackHeightReach = 20.0f;
        tune.attackConeCos = 0.5f;
    }
    ~BaseAttackBehaviorTest() override
    {
        // Ends a running attack first, while the state it works on is still there: its end looks
        // up the weapon and the hands in that state.
        player->SetTopBehavior(nullptr);
        health.reset();
        state.reset();
        Input::Destroy();
    }
    // Gives back the enemy's log and, if asked, the creature carrying it. The log is that
    // creature's behaviour, so it lasts no longer than the creature keeps it.
    Enemy* EnemyAt(const Vec3& at, Creature** creature = nullptr)
    {
        Creature* made = SpawnAt("enemy", at);
        if (creature)
            *creature = made;
        return dynamic_cast<Enemy*>(made->TopBehavior());
    }
    template <class Attack>
    Attack* Begin()
    {
        return StartBehavior<Attack>(player, *state);
    }

    // The settings come from a lambda called on the spot, as one field differs from the defaults.
    // Standing first among the members, the engine is made before the others and destroyed after
    // them. The music registers need its sounds.
    EngineScope engine{{EngineService::Sounds}, [] {
                           EngineSettings settings;
                           settings.audioOutput = vyk::AudioOutputKind::Offline;
                           return settings;
                       }()};
    Creature* player = nullptr;
    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
    std::optional<MalrekHealth> health;
};

// Ids come from one counter shared by all the attack classes, so a must-hit attack started after a
// multiple one has the next number.
TEST_F(BaseAttackBehaviorTest, EachAttackTakesItsOwnIdAndSuspendsTheCombatCheckUntilItEnds)
{
    malrek::MalrekTopLevelBehavior root(new MalrekTuning);
    state->SetTopLevelBehavior(&root);
    // Asking for an id uses one up, so the first attack gets the number after the one returned
    // here.
    const int32_t next = NextAttackId() + 1;
    MultiAttack* first = Begin<MultiAttack>();
    EXPECT_EQ(first->attackId, next);
    EXPECT_EQ(first->Target(), nullptr);
    EXPECT_EQ(first->strongHit, 0);
    EXPECT_TRUE(root.CombatTestSuspended());
    AttackStateMsg asked;
    // Set after the attack has begun and still reported, so the answer is taken from the target at
    // the time of asking.
    first->target.Set(player);
    EXPECT_TRUE(player->HandleMsg(asked));
    EXPECT_EQ(asked.attacking, 1);
    EXPECT_EQ(asked.target, player);
    // Taking the behaviour away is the end of the attack, and the combat check has to come back
    // with it.
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(root.CombatTestSuspended());
    EXPECT_EQ(Begin<MustHitAttack>()->attackId, next + 1);
    player->SetTopBehavior(nullptr);
    // The root is local to this test and the state is not, so the state must let go of it before
    // the test returns.
    state->SetTopLevelBehavior(nullptr);
}

// The weapon is in the state in all three cases, so it is the flags that decide whether it counts
// as in hand. If it does, the hands are left alone even though they are there.
TEST_F(BaseAttackBehaviorTest, TheEndTurnsTheTrailsOffOfTheWeaponInHandElseOfTheBareHands)
{
    Creature* sword = nullptr;
    Creature* hands = nullptr;
    Enemy* swordLog = EnemyAt({}, &sword);
    Enemy* handsLog = EnemyAt({}, &hands);
    struct Case {
        const char* name;
        bool held;
        bool handsThere;
        size_t swordBlurs;
        size_t handBlurs;
    };
    const Case cases[] = {
        {"weapon in hand: trails 0 and 1", true, true, 2, 0},
        {"no weapon in hand: the hands' trail", false, true, 0, 1},
        {"neither", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same two creatures serve every case, so their logs start empty each time.
        swordLog->blurs.clear();
        handsLog->blurs.clear();
        state->weapon.Set(sword);
        state->flags = c.held ? MalrekState::WeaponHeld | MalrekState::WeaponCarried : 0u;
        state->spawnedCreature.Set(c.handsThere ? hands : nullptr);
        Begin<MultiAttack>();
        player->SetTopBehavior(nullptr);
        // The sizes are asserted before any entry is read, so a missing message ends the test and
        // does not index past the end.
        ASSERT_EQ(swordLog->blurs.size(), c.swordBlurs);
        ASSERT_EQ(handsLog->blurs.size(), c.handBlurs);
        if (c.swordBlurs == 2) {
            // Enable 0 turns the trail off, the second value is the trail's number, and the other
            // three stay at -1.
            EXPECT_EQ(swordLog->blurs[0], (std::vector<int32_t>{0, 0, -1, -1, -1}));
            EXPECT_EQ(swordLog->blurs[1], (std::vector<int32_t>{0, 1, -1, -1, -1}));
        }
        if (c.handBlurs == 1) {
            EXPECT_EQ(handsLog->blurs[0], (std::vector<int32_t>{0, 0, -1, -1, -1}));
        }
    }
}

TEST_F(BaseAttackBehaviorTest, ReachIsHeightThenDistanceThenTheCone)
{
    MultiAttack* attack = Begin<MultiAttack>();
    // Called without a creature the question is about the attack's own target, and none has been
    // set yet.
    EXPECT_FALSE(attack->InReach()) << "no target";
    struct Case {
        const char* name;
        Vec3 at;
        bool extended;
        bool inReach;
    };
    // The cone's edge case is nudged by 0.0001 along x so that rounding cannot push its cosine
    // under 0.5. Straight above, the distance along the floor is zero and there is no direction to
    // compare, which counts as out of reach.
    const Case cases[] = {
        {"ahead, near", {30.0f, 0.0f, 0.0f}, false, true},
        {"at the reach", {40.0f, 0.0f, 0.0f}, false, true},
        {"past the reach", {45.0f, 0.0f, 0.0f}, false, false},
        {"past the reach, within 1.25 of it", {45.0f, 0.0f, 0.0f}, true, true},
        {"past 1.25 of it", {50.5f, 0.0f, 0.0f}, true, false},
        {"half the reach away but too high", {20.0f, 0.0f, 21.0f}, false, false},
        {"30 behind", {-30.0f, 0.0f, 0.0f}, true, false},
        {"60 degrees off, the cone's edge", {20.0f * std::cos(1.0471976f) + 1e-4f, 20.0f * std::sin(1.0471976f), 0.0f},
         false, true},
        {"70 degrees off", {20.0f * std::cos(1.2217305f), 20.0f * std::sin(1.2217305f), 0.0f}, false, false},
        {"straight above", {0.0f, 0.0f, 10.0f}, false, false},
    };
    // Enemies of earlier cases stay in the world. They do not disturb the later ones, as InReach
    // looks at the creature it is given.
    for (const Case& c : cases) {
        Creature* creature = nullptr;
        EnemyAt(c.at, &creature);
        EXPECT_EQ(attack->InReach(creature, c.extended), c.inReach) << c.name;
    }
    // The heading turns the cone.
    Creature* north = nullptr;
    EnemyAt({0.0f, 30.0f, 0.0f}, &north);
    // At +y the creature is 90 degrees off a player facing +x. Turning the player by the same
    // quarter puts it dead ahead without moving either.
    EXPECT_FALSE(attack->InReach(north));
    player->SetRotation({0.0f, 0.0f, 1.5707964f});
    EXPECT_TRUE(attack->InReach(north));
}

// The bystander is in the hit list and in reach, but without a target it gets no announcement,
// just the event of kind 3 with no creature named.
TEST_F(BaseAttackBehaviorTest, WithoutATargetTheRelayOnlyTellsOfAnUntargetedAttack)
{
    Creature* bystander = nullptr;
    Enemy* log = EnemyAt({30.0f, 0.0f, 0.0f}, &bystander);
    MultiAttack* attack = Begin<MultiAttack>();
    malrek::AddTarget(bystander, attack->hitList);
    NotifyEnemyOfAttackMsg msg;
    EXPECT_TRUE(player->HandleMsg(msg));
    EXPECT_TRUE(log->announced.empty());
    EXPECT_EQ(log->events, (std::vector<std::pair<int32_t, Creature*>>{{3, nullptr}}));
}

// The creatures are told one after another from a single message, so an answer may reach the next.
// Out of reach clears both fields for that creature alone, while a block stays cleared for those
// that follow.
TEST_F(BaseAttackBehaviorTest, TheRelayTellsEachCreatureWhetherTheBlowCanTouchIt)
{
    Creature* target = nullptr;
    Creature* behind = nullptr;
    Creature* blocker = nullptr;
    Creature* last = nullptr;
    Enemy* targetLog = EnemyAt({30.0f, 0.0f, 0.0f}, &target);
    Enemy* behindLog = EnemyAt({-30.0f, 0.0f, 0.0f}, &behind);
    // At about 45.3 this one is past the plain reach of 40 and inside the extended 50, so being
    // told it is in reach shows that the relay uses the extended test.
    Enemy* blockerLog = EnemyAt({45.0f, 5.0f, 0.0f}, &blocker);
    Enemy* lastLog = EnemyAt({20.0f, -5.0f, 0.0f}, &last);
    blockerLog->blocks = true;
    Creature* sword = nullptr;
    EnemyAt({}, &sword);
    state->weapon.Set(sword);
    state->flags = MalrekState::WeaponCarried | MalrekState::WeaponHeld;

    MultiAttack* attack = Begin<MultiAttack>();
    attack->target.Set(target);
    // The order of the list matters: the last creature has to come after both the one out of reach
    // and the blocker, to show which clearing carries on.
    for (Creature* creature : {target, behind, blocker, last})
        malrek::AddTarget(creature, attack->hitList);
    NotifyEnemyOfAttackMsg msg;
    // Sent as zero, so the 30 that arrives was filled in by the relay: 0.75 * 40.
    msg.attack.reach = 0.0f;
    msg.attack.strength = 3;
    EXPECT_TRUE(player->HandleMsg(msg));

    // Checks that there was exactly one announcement, and gives back an empty record if there was
    // none, so a failure does not index into an empty list.
    const auto told = [](const Enemy* log) {
        EXPECT_EQ(log->announced.size(), 1u);
        return log->announced.empty() ? Enemy::Announced{} : log->announced[0];
    };
    for (const Enemy* log : {targetLog, behindLog, blockerLog, lastLog}) {
        const Enemy::Announced a = told(log);
        EXPECT_EQ(a.attackId, attack->attackId);
        EXPECT_EQ(a.attacker, player);
        EXPECT_EQ(a.weapon, sword);
        EXPECT_FLOAT_EQ(a.reach, 30.0f) << "0.75 of the attack reach";
    }
    EXPECT_EQ(told(targetLog).active, 1);
    EXPECT_EQ(told(targetLog).unblocked, 1);
    EXPECT_EQ(told(behindLog).active, 0) << "behind the player: out of reach";
    EXPECT_EQ(told(behindLog).unblocked, 0);
    EXPECT_EQ(told(blockerLog).active, 1) << "within 1.25 of the reach";
    EXPECT_EQ(told(blockerLog).unblocked, 1);
    EXPECT_EQ(told(lastLog).active, 1) << "the clearing for the one behind stayed with it";
    EXPECT_EQ(told(lastLog).unblocked, 0) << "the blocker's clearing goes on";
    // These sum up the whole round: one creature in reach and one unblocked are enough to set
    // them, whatever the others answered.
    EXPECT_EQ(attack->anyInReach, 1);
    EXPECT_EQ(attack->anyUnblocked, 1);
    EXPECT_EQ(attack->strongHit, 1);
    // A listed creature that is not the target also gets the event of kind 16, which names the
    // target.
    EXPECT_EQ(lastLog->events, (std::vector<std::pair<int32_t, Creature*>>{{16, target}}));

    // All blocked or out of reach.
    targetLog->blocks = true;
    msg.attack.strength = 2;
    // The same message goes round again. With the target, first in the list, now blocking, the
    // clearing holds for those after it and nobody is left unblocked.
    EXPECT_TRUE(player->HandleMsg(msg));
    EXPECT_EQ(attack->anyUnblocked, 0);
    EXPECT_EQ(attack->strongHit, 0);
    EXPECT_FLOAT_EQ(targetLog->announced.back().reach, 30.0f);
}

// 500 along the floor and 300 up are far beyond the tuning's 40 and 20, so the announcement cannot
// have passed the usual reach test. The creature close by is in the list and is still not
// announced to.
TEST_F(BaseAttackBehaviorTest, AMustHitBlowGoesToItsTargetAloneFromAnyDistance)
{
    Creature* target = nullptr;
    Creature* near = nullptr;
    Enemy* targetLog = EnemyAt({500.0f, 0.0f, 300.0f}, &target);
    Enemy* nearLog = EnemyAt({10.0f, 0.0f, 0.0f}, &near);
    MustHitAttack* attack = Begin<MustHitAttack>();
    malrek::AddTarget(near, attack->hitList);
    NotifyEnemyOfAttackMsg announce;
    EXPECT_TRUE(player->HandleMsg(announce));
    EXPECT_TRUE(targetLog->announced.empty()) << "no target, nothing";
    // Unlike the multiple attack, this one sends no event either while it has no target.
    EXPECT_TRUE(nearLog->events.empty());

    attack->target.Set(target);
    EXPECT_TRUE(player->HandleMsg(announce));
    ASSERT_EQ(targetLog->announced.size(), 1u);
    EXPECT_EQ(targetLog->announced[0].reach, 10000.0f);
    EXPECT_EQ(targetLog->announced[0].attackId, attack->attackId);
    EXPECT_TRUE(nearLog->announced.empty());
    // The creature nearby does hear of the attack on the target, by the event of kind 16.
    EXPECT_EQ(nearLog->events, (std::vector<std::pair<int32_t, Creature*>>{{16, target}}));

    // Each result raises its music register; a miss none.
    vyk::SoundManager& sounds = *vyk::SoundManager::Instance();
    // Indexed by the result: 1 raises register 21, 2 raises 22, 3 raises 24 and 4 raises 26. The
    // -1 for result 0 matches no index from 20 to 29, so there every register is expected to stay
    // at zero.
    const int32_t registers[] = {-1, 21, 22, 24, 26};
    for (int32_t result = 0; result <= 4; ++result) {
        // Set back on each pass, so a register raised by the result before is not taken for this
        // one's.
        for (int32_t index = 20; index < 30; ++index)
            sounds.SetMusicRegister(index, 0);
        targetLog->result = result;
        NotifyEnemyThatAttackHitMsg hit;
        hit.hit.damage = 7.0f;
        EXPECT_TRUE(player->HandleMsg(hit));
        for (int32_t index = 20; index < 30; ++index)
            EXPECT_EQ(sounds.GetMusicRegister(index), index == registers[result] ? 1 : 0) << result << " " << index;
    }
    // A result of 0 silences the music but not the delivery: all five hits reached the target.
    EXPECT_EQ(targetLog->hits.size(), 5u);
}

TEST_F(BaseAttackBehaviorTest, AnnouncementsCarryTheTransformOfTheCurrentAttackBone)
{
    // Creatures get their animation instances through the render device's contexts.
    vyk::RecordingRenderDevice device;
    // Has to stand before the creature is made, since that is when its animation instance is
    // created.
    vyk::RenderDevice::SetInstance(&device);
    AttackBoneSource source;
    CreatureCreateInfo info;
    info.animation = &source;
    Creature* animated = ::new (vyk::AllocKind::Creature) Creature(info);
    ClipAndBoneID bone;
    // Marked as cached, the bone's transform is taken as stored and not worked out from a
    // skeleton, which this test does not have.
    bone.cached = 1;
    bone.cachedTransform.SetIdentity();
    bone.cachedTransform.SetTranslation({1.0f, 2.0f, 3.0f});
    Creature* target = nullptr;
    Enemy* log = EnemyAt({30.0f, 0.0f, 0.0f}, &target);
    // The same creature attacks first without a bone and then with one, so the presence of the
    // bone is the one difference between the passes.
    for (const bool hasBone : {false, true}) {
        source.made->bone = hasBone ? &bone : nullptr;
        auto* attack = StartBehavior<MultiAttack>(animated, *state);
        attack->target.Set(target);
        malrek::AddTarget(target, attack->hitList);
        NotifyEnemyOfAttackMsg msg;
        // The handler is called directly, and the test then reads the transform the attack has
        // written into the message.
        attack->HandleNotifyEnemyOfAttack(msg);
        EXPECT_EQ(msg.attack.hasTransform, hasBone ? 1 : 0);
        if (hasBone) {
            vyk::Vec3 moved;
            msg.attack.transform.GetTranslation(&moved);
            EXPECT_EQ(moved.y, 2.0f);
        }
        animated->SetTopBehavior(nullptr);
    }
    // One announcement a pass: without a bone the attack still tells its target, just without a
    // transform.
    EXPECT_EQ(log->announced.size(), 2u);
    // Deleted while the device, the source and the bone it was given still exist, and before the
    // device stops being the current one.
    delete animated;
    vyk::RenderDevice::SetInstance(nullptr);
}

// The damage is found in two steps, the weapon's row and then the attack within it, and goes out
// to the target as an ordinary hit.
TEST_F(BaseAttackBehaviorTest, TheWeaponAndAttackNamesGiveTheHitsDamageAndTheHandsTheWeaponClass)
{
    Creature* target = nullptr;
    Enemy* log = EnemyAt({30.0f, 0.0f, 0.0f}, &target);
    const malrek::MalrekAttackDamage attacks[] = {{"punch", 12.5f}};
    const malrek::MalrekWeaponDamage row{"hands", attacks, 1};
    state->weaponDamages = &row;
    state->weaponDamageCount = 1;
    MultiAttack* attack = Begin<MultiAttack>();
    attack->target.Set(target);
    NotifyEnemyWhichAttackHitMsg which;
    // Written in capitals against the row's "hands", so the weapon's name is matched without
    // regard to case.
    which.weaponName = "HANDS";
    which.attackName = "punch";
    EXPECT_TRUE(player->HandleMsg(which));
    ASSERT_EQ(log->hits.size(), 1u);
    EXPECT_EQ(log->hits[0].damage, 12.5f);
    EXPECT_EQ(log->hits[0].attacker, player);
    EXPECT_EQ(log->hits[0].weaponType, 0) << "bare-handed";

    // In place before the lookup that fails, so anything logged about it is captured.
    LogCapture quiet;
    which.attackName = "kick";
    // False reports that nothing was delivered. A hit without a known damage is not sent at all,
    // so the log still holds the one from before.
    EXPECT_FALSE(attack->HandleNotifyEnemyWhichAttackHit(which));
    EXPECT_EQ(log->hits.size(), 1u) << "an unknown attack is dropped";
}

// States 20 and 24 make a ground target but 25 does not, so the states are picked out singly and
// are not a range. Type 7 is one even in state 16. That leaves the first, fourth and sixth
// creatures standing.
TEST_F(BaseAttackBehaviorTest, GroundTargetsLeaveTheListAndATargetIsListedOnceAtTheEnd)
{
    struct Case {
        int32_t state;
        int32_t type;
        bool ground;
    };
    const Case cases[] = {{16, 0, false}, {20, 0, true}, {24, 0, true}, {25, 0, false}, {16, 7, true}, {18, 3, false}};
    malrek::AttackHitList list{vyk::AllocKind::Player};
    std::vector<Creature*> standing;
    for (const Case& c : cases) {
        Creature* creature = nullptr;
        Enemy* log = EnemyAt({}, &creature);
        log->state = c.state;
        log->type = c.type;
        EXPECT_EQ(malrek::IsGroundTarget(creature), c.ground) << c.state << " " << c.type;
        malrek::AddTarget(creature, list);
        if (!c.ground)
            standing.push_back(creature);
    }
    EXPECT_FALSE(malrek::IsGroundTarget(nullptr));
    // Adding a creature that is already listed moves it and does not list it twice, and a null is
    // ignored, so the count stays at the six cases.
    malrek::AddTarget(standing[0], list);
    malrek::AddTarget(nullptr, list);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Last().Get(), standing[0]) << "moved to the end, once";
    malrek::RemoveGroundTargets(list);
    std::vector<Creature*> left;
    for (const WeakCreature& entry : list)
        left.push_back(entry.Get());
    // Removal keeps the order of the rest: the first creature stays last, where adding it again
    // had put it.
    EXPECT_EQ(left, (std::vector<Creature*>{standing[1], standing[2], standing[0]}));
}

// One call makes two shakes of kind 1, the first carrying 3 and 2 with a zero, the second two
// zeros and the 0.5. Each recorded row is the kind followed by the three values.
TEST_F(BaseAttackBehaviorTest, AShakeJumpsUpThenDiesAwayAndWaitsForTheLastToEnd)
{
    ShakeLink link;
    PlayerCameraLink::Set(&link);
    malrek::ShakeCamAttackBehavior::ShakeCamera(3.0f, 2.0f, 0.5f);
    EXPECT_EQ(link.shakes, (std::vector<std::vector<float>>{{1, 3, 2, 0}, {1, 0, 0, 0.5f}}));
    link.shaking = true;
    // The whole request is dropped, not kept for later: neither of its two shakes shows in the
    // list.
    malrek::ShakeCamAttackBehavior::ShakeCamera(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(link.shakes.size(), 2u) << "dropped while shaking";
    // The link is local to this test, so it is taken out before it goes out of scope.
    PlayerCameraLink::Set(nullptr);
}

} // namespace
