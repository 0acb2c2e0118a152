/*
 * Exercises what the player's root notices around it: creatures sorted into sectors, the awareness
 * that drives the music registers, the objects offered for interaction or feeding, and whether the
 * gift button may be used. The creatures are made by the fixture, and their Foe objects hold the
 * answers they give and record what they were told. Most tests call one pass on root directly and
 * read the result from state(); the timing test runs whole frames instead, so that the awareness
 * period decides when the passes run. Objects left over from one case would compete in the next,
 * so tests that loop over cases delete theirs each time.
 */
#include "game/player/gifts/DarkGift.h"
#include "game/player/tests/root/CombatRootFixture.h"
#include "tests/support/CommandLineOptions.h"
#include "tests/support/EngineScope.h"
#include "vykRender/model/Model.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/tests/SfxSound.h"

#include <cmath>
#include <cstddef>

namespace combatRoot {

// A sound whose instances count how often it was played.
class CountedSound final : public SfxSound {
public:
    // Does no real playback and only reports starts to the sound that made it. It keeps a plain
    // pointer to that sound, which must therefore outlive it.
    class Instance final : public vyk::SoundInst {
    public:
        explicit Instance(CountedSound* sound) : SoundInst(false), m_sound(sound) {}
        void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
        // The instance frees itself, so it has to come from new, as it does in NewInstance, and
        // must not be touched after this call.
        void Destroy() override { delete this; }
        vyk::Sound* GetSound() override { return m_sound; }
        // The count is kept in the sound and not in the instance, so it adds up over all instances
        // and is still there after they are destroyed.
        void Start() override { ++m_sound->plays; }
        void Stop() override {}
        bool IsPlaying() override { return false; }

    private:
        CountedSound* m_sound;
    };

    explicit CountedSound(const char* name) : SfxSound(name) {}
    // Every call allocates a fresh instance, which lives until its Destroy is called.
    vyk::SoundInst* NewInstance() override { return new Instance(this); }

    int32_t plays = 0;
};

// A model that reports itself busy while the test says so.
class BusyModel final : public vyk::Model {
public:
    BusyModel() : Model(vyk::Symbol::FromText("busy sword"), nullptr) {}
    bool IsFogged() const override { return false; }
    bool IsBusy() const override { return busy; }

    // Starts out busy; the test clears it to see the same pickup become available.
    bool busy = true;
};

// Sets up reach, heights and period as round numbers, so that each case below can place its
// objects clearly on one side of a limit.
class RootAwarenessTest : public CombatRootFixture {
protected:
    RootAwarenessTest()
    {
        // With 20 below and 40 above, an object at height 45 is too high and one at -25 too low.
        // The fields must be filled before ApplyEngage, which carries the record over to the
        // tuning.
        engage.interactionHeightBelow = 20.0f;
        engage.interactionHeightAbove = 40.0f;
        engage.interactionAngle = 90.0f;
        engage.chainedDistance = 50.0f;
        engage.awarenessPeriod = 0.5f;
        engage.superJumpTestHeight = 100.0f;
        engage.superJumpTestRadius = 10.0f;
        // The name given is the sound for a gift that can't be used; the gift button test
        // registers its counting sound under the same name.
        ApplyEngage({"nope"});
        // The range is kept as a square: 100 units become 10000, so an object 110 away, with
        // 12100, is out of reach.
        tune().interactionRangeSquared = 100.0f * 100.0f;
    }

    // The sensor's view of the creatures, each in sight, with the state and kind given.
    static vyk::Array<CreatureSensor::Sensed> Sensed(const std::vector<Creature*>& creatures,
                                                     const std::vector<int32_t>& kinds = {},
                                                     const std::vector<int32_t>& states = {})
    {
        // The kind and state lists may be shorter than the creature list. Creatures beyond their
        // end get kind 0 and the fighting state, so a test spells out only what matters to it.
        vyk::Array<CreatureSensor::Sensed> sensed;
        for (size_t i = 0; i < creatures.size(); ++i) {
            CreatureSensor::Sensed entry;
            entry.creature.Set(creatures[i]);
            entry.inSight = true;
            entry.kind = i < kinds.size() ? kinds[i] : 0;
            entry.state = i < states.size() ? states[i] : MalrekState::kFightingState;
            sensed.Add(entry);
        }
        return sensed;
    }
    std::vector<Creature*> Sector(int32_t sector)
    {
        // Keeps the sector's own order, which lets a test compare the nearest-first sorting
        // directly.
        std::vector<Creature*> out;
        for (const MalrekState::SectorEntry& entry : state().sectors[sector])
            out.push_back(entry.creature.Get());
        return out;
    }
    // A creature of the type answering the interaction test with the priority.
    Creature* Interactable(const vyk::Vec3& at, int32_t type, int32_t priority)
    {
        Foe* foe = nullptr;
        Creature* creature = Make(at, &foe);
        // The types used in these tests lead to different candidates: 11 to the nearby weapon, 12
        // to the nearby interactable, 13 to the pushable and 14 to the feeding candidate.
        foe->type = type;
        foe->priority = priority;
        return creature;
    }
};

// The player faces along positive x. The creatures at exactly 45 and 135 degrees pin down the
// borders: the first counts as front and the second as rear. Within a sector the nearer comes
// first, so the rear order is 10, 20 and about 71 units.
TEST_F(RootAwarenessTest, SectorsSplitAtFortyFiveAndOneHundredThirtyFiveDegreesNearestFirst)
{
    Creature* diagonal = Make({50, 50, 0});
    Creature* ahead = Make({30, 0, 0});
    Creature* backDiagonal = Make({-50, 50, 0});
    Creature* right = Make({0, -40, 0});
    Creature* left = Make({0, 40, 0});
    Creature* behind = Make({-10, 0, 0});
    Creature* dead = Make({-20, 0, 0});
    // The last creature has state 25, which puts it in the down sector as well as in the sector of
    // its bearing; the others, with state 16, appear only by bearing.
    const auto sensed = Sensed({diagonal, ahead, backDiagonal, right, left, behind, dead}, {},
                               {16, 16, 16, 16, 16, 16, 25});
    root->SortIntoSectors(sensed);
    EXPECT_EQ(Sector(MalrekState::kSectorFront), (std::vector<Creature*>{ahead, diagonal}));
    EXPECT_EQ(Sector(MalrekState::kSectorRear), (std::vector<Creature*>{behind, dead, backDiagonal}));
    EXPECT_EQ(Sector(MalrekState::kSectorNegative), (std::vector<Creature*>{right}));
    EXPECT_EQ(Sector(MalrekState::kSectorPositive), (std::vector<Creature*>{left}));
    EXPECT_EQ(Sector(MalrekState::kSectorDown), (std::vector<Creature*>{dead}));

    // Keeping the camera turns the facing around.
    state().flags |= MalrekState::WallHugging;
    root->SortIntoSectors(sensed);
    EXPECT_EQ(Sector(MalrekState::kSectorFront), (std::vector<Creature*>{behind, dead}));
    // With the facing reversed, the creature at positive y is now on the negative side. Only the
    // nearest entry is compared here, at 40 units, so the test leaves open what else the sector
    // holds.
    const std::vector<Creature*> negative = Sector(MalrekState::kSectorNegative);
    EXPECT_EQ(negative.front(), left);
}

TEST_F(RootAwarenessTest, AwarenessSetsTheMusicRegistersFromTheCreaturesThatCount)
{
    // The music registers live in the sound manager, so the test needs that service; offline
    // output runs it without an audio device.
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    EngineScope engine({EngineService::Sounds}, settings);
    vyk::SoundManager& sounds = *vyk::SoundManager::Instance();
    auto registers = [&] {
        return std::vector<int32_t>{sounds.GetMusicRegister(0), sounds.GetMusicRegister(1),
                                    sounds.GetMusicRegister(2)};
    };

    Foe* quiet = nullptr;
    Creature* bird = Make({100, 0, 0}, &quiet);
    quiet->awareness = 9;
    Foe* silent = nullptr;
    Creature* mute = Make({10, 0, 0}, &silent);
    // The bird is of kind 2, which raises the highest awareness in the state but does not count
    // for the music. The other creature is nearer, at 10, yet the distance stays at the bird's
    // 100.
    root->UpdateAwarenessAmong(Sensed({bird, mute}, {2, 0}));
    EXPECT_EQ(state().highestAwareness, 9);
    EXPECT_EQ(state().awareDistance, 100.0f);
    EXPECT_EQ(registers(), (std::vector<int32_t>{0, 0, 0})) << "nobody that counts: the distance is 1024";

    Foe* guard = nullptr;
    Creature* watcher = Make({0, 512, 0}, &guard);
    guard->awareness = 3;
    // The pointer is reused: the 3 above went to the watcher, and from here on it refers to the
    // far creature.
    Creature* far = Make({2000, 0, 0}, &guard);
    guard->awareness = 1;
    state().SetCombatMode(true);
    state().engageTarget.Set(watcher);
    root->UpdateAwarenessAmong(Sensed({bird, watcher, far}, {7, 0, 0}));
    EXPECT_EQ(state().highestAwareness, 9);
    EXPECT_EQ(state().awareDistance, 100.0f);
    // Register 0 is the fight, register 1 grows as a counted creature comes closer (0 at 1024, 63
    // at 512), and register 2 is the awareness. The bird, now of kind 7, still holds the highest
    // awareness with 9, but the music takes the watcher's 3.
    EXPECT_EQ(registers(), (std::vector<int32_t>{1, 63, 3}));

    // Combat mode and the engage target stay as they were, and the sensor's kind is 0 here, so the
    // change in register 0 comes from the creature's own type.
    FoeOf(watcher).type = 7;
    root->UpdateAwarenessAmong(Sensed({watcher}));
    EXPECT_EQ(registers()[0], 0) << "an engage target of a quiet type is no fight";
}

TEST_F(RootAwarenessTest, TheInteractionTargetIsTheBestObjectInReach)
{
    struct Object {
        vyk::Vec3 at;
        int32_t type;
        // A negative priority marks an object that can't be used now: the loop below gives it
        // priority 0 and switches its interactable answer off.
        int32_t priority;
    };
    struct Case {
        const char* what;
        std::vector<Object> objects;
        // The interaction target, -1 for none.
        int32_t expected;
        uint32_t flags = 0;
    };
    // Priority is compared before distance, so 60 units with priority 2 beats 40 units with
    // priority 1. The angle limit applies to the lever behind the player but not to the pickup in
    // the same place.
    const Case cases[] = {
        {"equal priorities: the nearer", {{{60, 0, 0}, 12, 1}, {{40, 0, 0}, 12, 1}}, 1},
        {"a higher priority, farther", {{{60, 0, 0}, 12, 2}, {{40, 0, 0}, 13, 1}}, 0},
        {"a pickup behind is offered", {{{-40, 0, 0}, 11, 0}}, 0},
        {"a lever behind is not", {{{-40, 0, 0}, 12, 5}}, -1},
        {"out of range", {{{110, 0, 0}, 12, 1}}, -1},
        {"too high", {{{40, 0, 45}, 12, 1}}, -1},
        {"too low", {{{40, 0, -25}, 12, 1}}, -1},
        {"not interactable now", {{{40, 0, 0}, 12, -2}}, -1},
        {"nothing while the camera is kept", {{{40, 0, 0}, 12, 1}}, -1, MalrekState::WallHugging},
        {"nothing in a cinematic", {{{40, 0, 0}, 12, 1}}, -1, MalrekState::ActionLock},
    };
    for (const Case& c : cases) {
        std::vector<Creature*> objects;
        for (const Object& o : c.objects) {
            objects.push_back(Interactable(o.at, o.type, o.priority < 0 ? 0 : o.priority));
            if (o.priority < 0)
                FoeOf(objects.back()).interactable = 0;
        }
        // Assigned and not or-ed, so that a flag from one case does not carry over to the next.
        state().flags = c.flags;
        root->FindInteraction();
        EXPECT_EQ(state().interactionTarget.Get(), c.expected >= 0 ? objects[size_t(c.expected)] : nullptr)
            << c.what;
        // Deletion takes two steps, scheduling and then carrying it out. Both must be done before
        // the next case, or these objects would still be found; the pointers in the list are not
        // used afterwards.
        for (Creature* creature : objects)
            tick->ScheduleCreatureForDeletion(creature);
        tick->DeleteScheduledCreatures();
    }
}

TEST_F(RootAwarenessTest, EachKindOfObjectHasItsCandidateAndAnObjectThatIgnoresTheTestIsReportedEachTime)
{
    Creature* sword = Interactable({30, 0, 0}, 11, 0);
    Creature* lever = Interactable({40, 0, 0}, 12, 0);
    Creature* crate = Interactable({50, 0, 0}, 13, 3);
    Creature* food = Interactable({20, 10, 0}, 14, 0);
    // Made without a priority, so it does not answer the interaction test. It is nearer than the
    // real lever, about 35 units against 40, and must still not take the lever's place.
    Foe* deaf = nullptr;
    Make({35, 5, 0}, &deaf, "deaf lever");
    deaf->type = 12;
    root->FindInteraction();
    EXPECT_EQ(state().nearbyWeapon.Get(), sword);
    EXPECT_EQ(state().nearbyInteractable.Get(), lever);
    EXPECT_EQ(state().nearbyPushable.Get(), crate);
    EXPECT_EQ(state().bloodSuckCandidate.Get(), food);
    // The crate is the farthest of the four but has priority 3 against 0, so it becomes the target
    // while the others keep their own candidate slots.
    EXPECT_EQ(state().interactionTarget.Get(), crate);
    root->FindInteraction();
    EXPECT_EQ(log.Count("Object 'deaf lever' not handling InteractMsg, tell a programmer"), 2);

    {
        ScopedCommandLineOptions options;
        options.words.push_back(vyk::String::FromText("-oldmalrek"));
        // With the crate gone, the remaining priorities are equal and the sword at 30 would beat
        // the lever at 40. The lever being chosen therefore shows that the option removes pickups
        // as targets too.
        tick->ScheduleCreatureForDeletion(crate);
        tick->DeleteScheduledCreatures();
        root->FindInteraction();
        EXPECT_EQ(state().nearbyWeapon.Get(), nullptr) << "no pickups with -oldmalrek";
        EXPECT_EQ(state().interactionTarget.Get(), lever);
    }

    // The food is still in reach, so the null below shows that the pass clears an earlier
    // candidate and does not just stop looking for new ones.
    root->feedingAllowed = false;
    root->FindInteraction();
    EXPECT_EQ(state().bloodSuckCandidate.Get(), nullptr);
}

TEST_F(RootAwarenessTest, APickupWhoseModelIsBusyIsPassedOver)
{
    // The test holds its own reference, since it changes the model's busy state after the class
    // has been set up with it.
    vyk::RefCountPtr<BusyModel> model(new BusyModel);
    AddClass("busy sword", model.Get());
    Foe* busyFoe = nullptr;
    Creature* busy = Make({30, 0, 0}, &busyFoe, "", "busy sword");
    busyFoe->type = 11;
    busyFoe->priority = 0;
    Creature* idle = Interactable({60, 0, 0}, 11, 0);
    root->FindInteraction();
    EXPECT_EQ(state().nearbyWeapon.Get(), idle);
    EXPECT_EQ(state().interactionTarget.Get(), idle);
    EXPECT_EQ(busyFoe->interactTests, 0) << "a busy pickup is not even asked";

    model->busy = false;
    root->FindInteraction();
    EXPECT_EQ(state().nearbyWeapon.Get(), busy) << "the nearer pickup once its model is free";
}

// These victims are of type 3, not the type 14 used for food elsewhere, so it is their state that
// makes them food. States 24 and 25 qualify and 16 does not. The chain limit is 50, so a chained
// victim is refused at 30 and accepted at 60, which is still within the reach of 100.
TEST_F(RootAwarenessTest, ACreatureOutOfTheFightIsFoodWhenItAllowsItAndIsNotChainedNearby)
{
    struct Case {
        const char* what;
        int32_t state;
        bool feedable;
        bool chained;
        float distance;
        bool food;
    };
    const Case cases[] = {
        {"dead and feedable", 25, true, false, 30.0f, true},
        {"dying and feedable", 24, true, false, 30.0f, true},
        {"still fighting", 16, true, false, 30.0f, false},
        {"refusing", 25, false, false, 30.0f, false},
        {"chained within the distance", 25, true, true, 30.0f, false},
        {"chained beyond it", 25, true, true, 60.0f, true},
    };
    for (const Case& c : cases) {
        // One victim at a time, deleted at the end of its case, so a null candidate can only come
        // from that case's own refusal.
        Creature* victim = Interactable({c.distance, 0, 0}, 3, 0);
        Foe& foe = FoeOf(victim);
        foe.state = c.state;
        foe.feedable = c.feedable;
        foe.chained = c.chained;
        root->FindInteraction();
        EXPECT_EQ(state().bloodSuckCandidate.Get(), c.food ? victim : nullptr) << c.what;
        tick->ScheduleCreatureForDeletion(victim);
        tick->DeleteScheduledCreatures();
    }
}

TEST_F(RootAwarenessTest, TheAwarenessPeriodRunsThePassesAndThePlayerLooksAtFoodWithoutATarget)
{
    Creature* victim = Interactable({30, 0, 0}, 14, 0);
    // The first frame already runs the passes and then sets the countdown to the full period,
    // without taking off the 0.1 just spent.
    Frame(0.1f);
    EXPECT_EQ(state().bloodSuckCandidate.Get(), victim);
    EXPECT_EQ(state().lookAtTarget.Get(), victim) << "the feeding candidate without an interaction target";
    EXPECT_EQ(state().awarenessCountdown, 0.5f);
    EXPECT_EQ(FoeOf(victim).engagedBy, (std::vector<Creature*>{player}));

    Creature* lever = Interactable({40, 0, 0}, 12, 0);
    // The countdown goes from 0.5 to 0.25, so the new lever is not seen yet; the next quarter
    // second brings it to 0 and the pass finds it. Both steps are exact in floating point, so the
    // frame that reaches zero is certain.
    Frame(0.25f);
    EXPECT_EQ(state().interactionTarget.Get(), nullptr) << "not before the period has passed";
    Frame(0.25f);
    EXPECT_EQ(state().interactionTarget.Get(), lever);
    EXPECT_EQ(state().lookAtTarget.Get(), lever);
    EXPECT_EQ(FoeOf(lever).engagedBy.size(), 1u);

    state().suppressInteractionTests = true;
    tick->ScheduleCreatureForDeletion(lever);
    tick->DeleteScheduledCreatures();
    // Two full periods pass without a new search. The deleted lever drops out as a target, and the
    // feeding candidate kept from before is looked at again.
    Frame(0.5f);
    Frame(0.5f);
    EXPECT_EQ(state().lookAtTarget.Get(), victim) << "the candidates stay while the tests are suppressed";

    Creature* enemy = Make({60, 0, 0});
    state().engaged.Add(WeakCreature(enemy));
    // An engaged creature takes the player's look away from the food, though the enemy is twice as
    // far off.
    Frame(0.1f);
    EXPECT_EQ(state().lookAtTarget.Get(), enemy);
    EXPECT_EQ(state().lookAtPriority, 15);

    // The number of times the victim has been told so far; both checks below require that it does
    // not grow, first for the stealth area and then for combat mode alone.
    const size_t told = FoeOf(victim).engagedBy.size();
    state().inStealthArea = true;
    Frame(0.1f);
    EXPECT_EQ(FoeOf(victim).engagedBy.size(), told) << "nothing is engaged in a stealth area";
    state().inStealthArea = false;
    state().SetCombatMode(true);
    Frame(0.1f);
    EXPECT_EQ(FoeOf(victim).engagedBy.size(), told) << "nothing is engaged in combat mode";
}

TEST_F(RootAwarenessTest, TheGiftButtonAsksWhetherTheSelectedGiftCanBeUsedNow)
{
    EngineSettings settings;
    settings.audioOutput = vyk::AudioOutputKind::Offline;
    EngineScope engine({EngineService::Sounds}, settings);
    // Declared after the engine scope, so this reference is released before the sound service goes
    // away.
    vyk::RefCountPtr<CountedSound> nope(new CountedSound("nope"));
    struct Case {
        const char* what;
        int32_t gift;
        bool combat;
        bool floor;
        bool usable;
        bool sound;
    };
    // A refusal is not always heard: charm in combat mode is unusable without the sound, while
    // rupture and fury outside combat mode and stealth without a shadow below play it. The two
    // columns are separate for that reason.
    const Case cases[] = {
        {"rupture outside combat mode", kDarkGiftRupture, false, false, false, true},
        {"rupture in combat mode", kDarkGiftRupture, true, false, true, false},
        {"fury outside combat mode", kDarkGiftFury, false, false, false, true},
        {"charm outside combat mode", kDarkGiftCharm, false, false, true, false},
        {"charm in combat mode", kDarkGiftCharm, true, false, false, false},
        {"super jump with room above", kDarkGiftSuperJump, false, false, true, false},
        {"stealth on a shadow", kDarkGiftStealth, false, true, true, false},
        {"stealth with no shadow below", kDarkGiftStealth, false, false, false, true},
    };
    for (const Case& c : cases) {
        state().Select(c.gift);
        state().SetCombatMode(c.combat);
        collision->floorOn = c.floor;
        collision->floorZ = -10.0f;
        // Both counters run on through the whole loop, so each case compares the change and not
        // the total.
        const int32_t before = nope->plays;
        const int32_t failedBefore = state().GetSelectedGift()->FailedUses();
        // Holding alone must not count. The read after the press is the only one that may succeed
        // or be refused aloud, and the sound and failed-use counts below are for that one
        // question.
        buttons.Hold(MalrekTopLevelBehavior::kGiftButton, true);
        EXPECT_FALSE(state().PlayerFlag(47)) << c.what << ": only when the button is pressed this frame";
        buttons.Press(MalrekTopLevelBehavior::kGiftButton);
        EXPECT_EQ(state().PlayerFlag(47), c.usable) << c.what;
        EXPECT_EQ(nope->plays - before, c.sound ? 1 : 0) << c.what;
        EXPECT_EQ(state().GetSelectedGift()->FailedUses() - failedBefore, c.sound ? 1 : 0)
            << c.what << ": the gift is told of a failed use with the sound";
    }

    state().Select(kDarkGiftCharm);
    state().SetCombatMode(false);
    state().GetGift(kDarkGiftCharm)->Use();
    EXPECT_FALSE(state().PlayerFlag(47)) << "a gift in use";
    // Ends the use before combat is blocked, so the next refusal comes from the block and not from
    // the gift still being in use. Charm outside combat mode is a usable case in the table above.
    state().GetGift(kDarkGiftCharm)->Finish();
    state().combatBlocked = 1;
    EXPECT_FALSE(state().PlayerFlag(47)) << "while combat is blocked";
}

// The record keeps the angle in degrees and the tuning in radians, 90 becoming 1.5707964, while
// the period passes through unchanged.
TEST_F(RootAwarenessTest, TheEngageRecordGivesTheTuningItsAngleInRadians)
{
    engage.interactionAngle = 90.0f;
    engage.awarenessPeriod = 0.75f;
    ApplyEngage();
    EXPECT_EQ(tune().interactionAngle, 1.5707964f);
    EXPECT_EQ(tune().awarenessPeriod, 0.75f);

    // A class data that ends inside the record reads the fields it lacks as 0.
    const size_t held = size_t(kMalrekEngageOffset) + offsetof(MalrekEngageRecord, awarenessPeriod);
    // The size ends exactly where awarenessPeriod begins, so interactionAngle is the kind of field
    // that still lies whole inside it. The image itself holds 0.75 for the period, and the reader
    // must return 0 instead of looking past the given size.
    const MalrekClassData shortData(image.data(), int32_t(held), vyk::String::FromText("malrek"));
    const MalrekEngageRecord record = MalrekEngageData(shortData).Record();
    EXPECT_EQ(record.interactionAngle, 90.0f);
    EXPECT_EQ(record.awarenessPeriod, 0.0f);
    EXPECT_STREQ(MalrekEngageData(shortData).GiftUnavailableSound(), "");
}

} // namespace combatRoot
