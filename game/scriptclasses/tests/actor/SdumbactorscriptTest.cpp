/*
 * Drives two scripted actor classes through their native calls and handshake messages, and checks
 * the actor state, the behaviors they start and the text they log. Each test compiles the same
 * small package and then starts a creature whose class carries a hand-made tuning record; until
 * that start, the shared creature and script pointers are null. The copy tests start the second
 * script in the same way and add a player double, whose weapons and accessories are the source of
 * the copies.
 */
#include "game/scriptclasses/actor/Sdumbactorscript.h"

#include "game/scriptclasses/actor/Smalrekactorscript.h"
#include "game/scriptclasses/tests/actor/ActorScriptFixture.h"
#include "vykScene/creature/CreatureFactory.h"

#include <cfloat>
#include <cstring>
#include <string>

namespace actortest {
namespace {

using D = Sdumbactorscript;

const char* const kActorPackage = R"(
script Monk : DumbActorScript
{
    data Waypoints route = "$1 2 3;4 5 6";
}
script Double : MalrekActorScript
{
}
)";

// A dumb actor class: a record of the full size with the head bone 16 in its head-tracking table.
CreatureFactory* ActorClass(const char* base, bool headTable = true)
{
    // The counter makes each class name new, such as monk1 and then monk2, because one test may
    // start several actors. It is not reset between tests.
    static int32_t made = 0;
    const std::string name = std::string(base) + std::to_string(++made);
    // The record is raw zeroed memory, so whatever is not written below reads as zero, and without
    // the head table entry the table counts as empty.
    void* record = operator new(DumbActorRecord::kSize);
    std::memset(record, 0, DumbActorRecord::kSize);
    if (headTable) {
        const int32_t bone = 16;
        const float weight = 1.0f;
        // The entry is written by byte offset: the bone as a four-byte integer, then the weight as
        // a float right behind it.
        std::memcpy(static_cast<uint8_t*>(record) + DumbActorRecord::kHeadTable, &bone, sizeof bone);
        std::memcpy(static_cast<uint8_t*>(record) + DumbActorRecord::kHeadTable + 4, &weight, sizeof weight);
    }
    auto* factory = new CreatureFactory(vyk::String::FromText(name.c_str()), nullptr, nullptr,
                                        vyk::String::FromText("dumbactor"), record, vyk::String(), vyk::String(), {},
                                        nullptr, {});
    // The constructor only gets a bare pointer to the record, so its size has to be told
    // separately.
    factory->SetTuneDataSize(DumbActorRecord::kSize);
    return factory;
}

// A class whose creatures are copies that keep their messages.
CreatureFactory* CopyClass(const char* name)
{
    return new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr, vyk::String::FromText("copyrecorder"),
                               nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
}

class SdumbactorscriptTest : public ActorScriptFixture {
protected:
    void SetUp() override { Compile(kActorPackage); }
    // The script path must begin with a five-character prefix: adding 5 to "test/monk" skips
    // "test/" and leaves "monk" as the base of the class name. The creature is called monk
    // whichever script it runs, which is why the log texts below name monk for the double too.
    D* StartMonk(const char* script = "test/monk", bool headTable = true)
    {
        monk = StartScripted("monk", ActorClass(script + 5, headTable), "dumbactor", script);
        actor = dynamic_cast<D*>(monk->Script());
        EXPECT_NE(actor, nullptr);
        return actor;
    }
    bool Handle(vyk::Msg& msg) { return monk->HandleMsg(msg); }
    void Join(int32_t value, Creature* controlling)
    {
        ConversationHandshakeMsg join;
        join.value = value;
        join.controlling = controlling;
        Handle(join);
    }
    void Phrase(int32_t kind)
    {
        PhraseHandshakeMsg phrase;
        phrase.kind = kind;
        Handle(phrase);
    }

    // Both follow the latest StartMonk. The stray case sets only the creature, so the script
    // pointer then still belongs to the actor before it.
    Creature* monk = nullptr;
    D* actor = nullptr;
};

TEST_F(SdumbactorscriptTest, TheEngineReadsTheDeclaredMembersAtTheirPlaces)
{
    StartMonk();
    const struct {
        const char* name;
        uint32_t place;
    } cases[] = {{"conversationidle", 8}, {"captionedname", 16}};
    for (const auto& c : cases) {
        const int32_t key = scripts->Names().Find(c.name, uint32_t(std::strlen(c.name)));
        uint32_t offset = 0;
        // The key is tested first because a failed lookup is negative, and -1 cast to uint16_t
        // would turn into the key 65535.
        ASSERT_TRUE(key >= 0 && actor->FindDataOffset(uint16_t(key), offset)) << c.name;
        EXPECT_EQ(offset, c.place) << c.name;
    }
}

TEST_F(SdumbactorscriptTest, StartBuildsTheHeadTrackingFromTheTableOrRemovesAStranger)
{
    StartMonk();
    ASSERT_NE(actor->ActorState(), nullptr);
    EXPECT_NE(actor->ActorState()->lookHandle, nullptr);
    StartMonk("test/monk", false);
    EXPECT_EQ(actor->ActorState()->lookHandle, nullptr) << "an empty table makes none";

    // Started with neither a class nor a behavior, so only the script runs. The script reports
    // this and queues its own creature for deletion.
    monk = StartScripted("stray", nullptr, nullptr, "test/monk");
    EXPECT_EQ(log.Count("Creature 'stray' running dumbactorscript must also be running dumbactor behavior."), 1);
    EXPECT_TRUE(tick->DeletionQueue().Contains(monk));
    tick->DeletionQueue().Clear();
}

TEST_F(SdumbactorscriptTest, TheNativesHandTheirArgumentsOn)
{
    StartMonk();
    vyk::Vec3 points[2] = {{10.0f, 0.0f, 0.0f}, {10.0f, 50.0f, 0.0f}};
    // Both lists are built over the same array, so they begin at the same point and differ only in
    // their count.
    WaypointList one{1, points};
    WaypointList two{2, points};
    vyk::Vec3 at{30.0f, 0.0f, 0.0f};
    vyk::ScriptWord word = 0;
    EXPECT_TRUE(Stopped(actor->WalkWaypointsLite(nullptr, Slot(word, &two), vyk::String::FromText("walk"))));
    EXPECT_EQ(LastLogged(), "walkwaypoints_lite 2 walk");
    Stopped(actor->JumpToWaypointLite(nullptr, Slot(word, &one), 45.0f, vyk::String(), vyk::String()));
    EXPECT_EQ(LastLogged(), "jumptowaypoint_lite 45 0 0") << "never sets the facing";
    Stopped(actor->JumpToPosLite(nullptr, Slot(word, &at), 30.0f, vyk::String(), vyk::String(), false, 90.0f));
    EXPECT_EQ(LastLogged(), "jumptopos_lite 30 30 90 0");
    // Only the bool differs from the call before: the last logged number goes from 0 to 1, while
    // the 90 is handed on either way.
    Stopped(actor->JumpToPosLite(nullptr, Slot(word, &at), 30.0f, vyk::String(), vyk::String(), true, 90.0f));
    EXPECT_EQ(LastLogged(), "jumptopos_lite 30 30 90 1");
    // The cast gives Slot a typed null pointer. A missing list yields no behavior, so the calling
    // script has nothing to wait for.
    EXPECT_EQ(actor->WalkWaypointsLite(nullptr, Slot(word, static_cast<WaypointList*>(nullptr)), vyk::String()),
              nullptr);

    // Teleport also returns null, but here because the move is done at once: the creature already
    // stands at x 10 when the call returns.
    EXPECT_EQ(actor->Teleport(nullptr, Slot(word, &two)), nullptr);
    EXPECT_EQ(monk->Position().x, 10.0f);
    EXPECT_EQ(actor->ActorState()->walker, nullptr) << "a dumb actor has no walker";

    Creature* box = MakeCreature("box");
    // A time of zero is stored as FLT_MAX, so in practice the look lasts until StopLooking.
    actor->LookAt(Slot(word, box), 0.0f);
    EXPECT_EQ(actor->ActorState()->lookTimer, FLT_MAX);
    EXPECT_EQ(actor->ActorState()->lookMode, ActorStateData::kLookAtTarget);
    actor->StopLooking();
    EXPECT_EQ(actor->ActorState()->lookMode, ActorStateData::kLookNone);
}

TEST_F(SdumbactorscriptTest, TheActorLeavesAtOnceAndMayJoinAgainInTheSameFrame)
{
    StartMonk();
    Creature* talk = MakeCreature("talk");
    auto* conversation = Start<Conversation>(talk, nullptr);
    Join(0, talk);
    ASSERT_NE(actor->AIBehavior(), nullptr);
    // Refused only because a behavior is already running; the same join value is accepted further
    // down, once the actor has left.
    Join(1, talk);
    EXPECT_EQ(log.Count("DumbActor 'monk' : trying to spawn another ai behavior, tell a programmer"), 1);

    // No frame is run between these phrases and the checks, so the leaving has to happen inside
    // the message handling itself.
    Phrase(PhraseHandshakeMsg::kSpeakingStarts);
    Phrase(PhraseHandshakeMsg::kListeningStarts);
    Phrase(PhraseHandshakeMsg::kSpeakingEnds);
    EXPECT_EQ(conversation->leavers, (std::vector<std::string>{"monk"}));
    EXPECT_EQ(actor->AIBehavior(), nullptr) << "no wait in between";
    Join(1, talk);
    EXPECT_NE(actor->AIBehavior(), nullptr);
    EXPECT_EQ(actor->ConversationController(), talk);

    // After leaving, a phrase start only marks the actor speaking.
    Phrase(PhraseHandshakeMsg::kSpeakingEnds);
    Phrase(PhraseHandshakeMsg::kSpeakingStarts);
    EXPECT_TRUE(actor->Speaking());
    // The two leavers come from the two speaking ends; the speaking start after the second one
    // adds none.
    EXPECT_EQ(conversation->leavers.size(), 2u);
}

TEST_F(SdumbactorscriptTest, TheHookAnswersWaypointsOnceAndAnUnansweredStateIsZero)
{
    StartMonk();
    vyk::GetWaypointsMsg waypoints;
    EXPECT_TRUE(Handle(waypoints));
    EXPECT_EQ(waypoints.count, 3);
    CreatureStateMsg state;
    EXPECT_TRUE(Handle(state));
    EXPECT_EQ(state.state, 0);
    vyk::CollisionPostmortemMsg postmortem(nullptr);
    EXPECT_TRUE(Handle(postmortem));
}

class CopyTest : public SdumbactorscriptTest {
protected:
    Smalrekactorscript* StartDouble()
    {
        StartMonk("test/double");
        return dynamic_cast<Smalrekactorscript*>(actor);
    }
    // A copyable creature linked to the player at the bone.
    Creature* Held(const char* name, int32_t bone)
    {
        // MakePlayer must have run before this for a bone of zero or more, since the link goes to
        // the player's animation. A negative bone leaves the creature unlinked.
        Creature* held = MakeCreature(name, {}, 0.0f, CopyClass(name));
        if (bone >= 0)
            Animation(held).Link(player->GetAnimationInst(), bone, 0, nullptr, nullptr);
        return held;
    }
    // Copies are recognized by name alone: a copy of cloak is called "cloak of monk".
    int32_t Copies() const
    {
        vyk::Array<Creature*> all;
        tick->GetAllCreatures(all);
        int32_t count = 0;
        for (Creature* creature : all)
            count += std::strstr(creature->Name().CText(), " of monk") ? 1 : 0;
        return count;
    }
};

TEST_F(CopyTest, WithoutAPlayerNothingChanges)
{
    Smalrekactorscript* double_ = StartDouble();
    double_->CopyAccessoriesFromPlayer();
    EXPECT_EQ(double_->WeaponCopy(), nullptr);
    EXPECT_TRUE(double_->AccessoryCopies().empty());
}

TEST_F(CopyTest, TwoWeaponsAreToldOfAndOnlyTheFirstIsCopiedAndToldItsLinkAndState)
{
    Smalrekactorscript* double_ = StartDouble();
    PlayerDouble* held = MakePlayer();
    // The number beside each weapon is its state. The sword's 7 comes back in the "weapon state 7
    // 0" line below.
    held->weapons = {{Held("gear/sword", 12), 7}, {Held("axe", 12), 1}};
    double_->CopyAccessoriesFromPlayer();
    EXPECT_EQ(log.Count("malrekactor 'monk' CopyAccessoriesFromPlayer: Malrek has 2 weapons.  He should hanve 0 or 1."),
              1);
    Creature* copy = double_->WeaponCopy();
    ASSERT_NE(copy, nullptr);
    // The copy's name drops the part up to the slash and adds the owner.
    EXPECT_STREQ(copy->Name().CText(), "sword of monk");
    // The search needs both lines next to each other and in this order: the copy hears of its link
    // before its weapon state.
    const std::vector<std::string> told = {"link 1 monk", "weapon state 7 0"};
    EXPECT_TRUE(std::search(Log().begin(), Log().end(), told.begin(), told.end()) != Log().end());

    // A second copy takes the first one's place.
    held->weapons.clear();
    // Even with no weapon to copy, the call gives up the earlier copy. That copy is queued rather
    // than deleted on the spot.
    double_->CopyAccessoriesFromPlayer();
    EXPECT_EQ(double_->WeaponCopy(), nullptr);
    EXPECT_TRUE(tick->DeletionQueue().Contains(copy));
    tick->DeletionQueue().Clear();
}

TEST_F(CopyTest, AnUnlinkedAccessoryIsToldOfAndLeavesItsEntryEmpty)
{
    Smalrekactorscript* double_ = StartDouble();
    PlayerDouble* held = MakePlayer();
    held->accessories = {Held("cloak", 3), Held("ring", -1)};
    double_->CopyAccessoriesFromPlayer();
    // The ring keeps an empty entry, so an index here matches the same index in the player's
    // accessories.
    ASSERT_EQ(double_->AccessoryCopies().size(), 2u);
    EXPECT_NE(double_->AccessoryCopies()[0].Get(), nullptr);
    EXPECT_EQ(double_->AccessoryCopies()[1].Get(), nullptr);
    EXPECT_EQ(log.Count("CopyCreature: source creature 'ring' is not linked."), 1);
    EXPECT_EQ(Copies(), 1);
}

} // namespace
} // namespace actortest
