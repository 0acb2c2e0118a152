/*
 * Sends messages to a spawned player creature and checks four outcomes: the answer written back
 * into the message, the replacement behaviour left pending, the player state, and what a second
 * creature is told. The behaviour under test adds nothing of its own, so the shared base-class
 * handlers do all the work. A reaction is requested but not installed, so the checks look at the
 * pending replacement and its init record. State, health and the pending replacement last through
 * a whole test, so the order of steps matters in the longer ones. The last test calls the restore
 * path directly, first without a saved game and then with one.
 */
#include "game/input/Input.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykSound/core/SoundManager.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using malrek::GetBehaviorCreator;
using malrek::MalrekBehavior;
using malrek::MalrekState;
using vyk::Vec3;

// Left empty so that a message reaching it runs the base class handlers unchanged.
class Handler final : public MalrekBehavior {};

// A superseded replacement is entered while the change that supersedes it is applied: this one is hit
// then, and keeps its answer.
class HitOnEntering final : public MalrekBehavior {
public:
    // The base Init runs first, so the hit meets a behaviour already set up from its record.
    void Init(const void* record) override
    {
        MalrekBehavior::Init(record);
        GetHitMsg hit;
        hit.damage = 30.0f;
        HandleGetHit(hit);
        answer = hit.result;
    }
    // Static, because the superseded instance is gone by the time the test reads the answer. It
    // starts at -1, which no hit in these tests answers.
    static inline int32_t answer = -1;
};

// A creature that keeps the kinds of the interesting events it is told of.
class Witness final : public ZR2CreatureBehavior {
public:
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        kinds.push_back(msg.kind);
        return true;
    }
    std::vector<int32_t> kinds;
};

class MalrekHandlersTest : public PlayerCreatureFixture {
protected:
    // Both creatures share one class and stand 50 units apart. The class data has to be in the
    // state before the health is created and set to level 0, and the handler starts last, when
    // state, health and player are all connected.
    MalrekHandlersTest()
    {
        AddClass("thing");
        player = SpawnAt("thing");
        other = SpawnAt("thing", {50.0f, 0.0f, 0.0f});
        witness = new (vyk::AllocKind::Behaviors) Witness;
        other->SetTopBehavior(witness);
        witness->SetCreature(other);
        image.levels = {{10.0f, 100.0f}};
        // The class data is built from a pointer into this buffer, so the buffer is a member and
        // outlasts the state that uses it.
        bytes = image.Build();
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state->SetCreature(player);
        health.emplace(&*state);
        health->SetLevel(0);
        state->SetHealthAndLore(&*health, nullptr);
        handler = StartBehavior<Handler>(player, *state);
    }
    // Health was built on the state, so it goes first. Both are ended here by hand so that they
    // are gone before the input service is destroyed; left to the members' own destruction, they
    // would go after it.
    ~MalrekHandlersTest() override
    {
        health.reset();
        state.reset();
        Input::Destroy();
    }
    // The kind of the pending replacement; null without one.
    vyk::BehaviorCreator Pending() const { return handler->Replacement() ? handler->Replacement()->Kind() : nullptr; }

    // Declared ahead of the state and health, so the engine is up before them and is taken down
    // after them. The sound service is needed for the music registers, and the offline output lets
    // it run without an audio device.
    EngineScope engine{{EngineService::Sounds}, [] {
                           EngineSettings settings;
                           settings.audioOutput = vyk::AudioOutputKind::Offline;
                           return settings;
                       }()};
    Creature* player = nullptr;
    Creature* other = nullptr;
    Witness* witness = nullptr;
    Handler* handler = nullptr;
    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
    std::optional<MalrekHealth> health;
};

// A hit's answer and reaction follow the incoming attack's kind and level and whether it kills; the
// invulnerable player is not even damaged.
TEST_F(MalrekHandlersTest, AHitAnswersAndReactsByTheIncomingAttackAndTheDamage)
{
    // A null reaction means that no replacement is expected. The music field is the one register
    // from 20 to 29 that should read 1, or -1 for none.
    struct Case {
        bool invulnerable;
        int32_t kind;
        int32_t level;
        float damage;
        int32_t answer;
        const char* reaction;
        float health;
        int32_t music;
    };
    // Kind 5 or level 3 picks the fall-down reaction, and a killing blow answers 4 whichever
    // reaction it gets. Damage of 30 leaves 100 - 30 = 70, while 130 stops at 0 instead of going
    // to -30. The invulnerable row has to come first: the later rows leave a replacement pending,
    // and its check expects none.
    const Case cases[] = {
        {true, 1, 1, 30.0f, 0, nullptr, 100.0f, -1},
        {false, 1, 2, 30.0f, 2, "b_hitreact", 70.0f, 23},
        {false, 5, 1, 30.0f, 3, "b_falldownhitreact", 70.0f, 25},
        {false, 1, 3, 30.0f, 3, "b_falldownhitreact", 70.0f, 25},
        {false, 1, 1, 130.0f, 4, "b_hitreact", 0.0f, 27},
        {false, 5, 1, 130.0f, 4, "b_falldownhitreact", 0.0f, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Setting the level again refills health to 100, so damage does not add up from case to
        // case.
        health->SetLevel(0);
        // A register set by the previous case would otherwise still read 1 and fail this one.
        for (int32_t index = 20; index < 30; ++index)
            vyk::SoundManager::Instance()->SetMusicRegister(index, 0);
        witness->kinds.clear();
        state->flags = c.invulnerable ? MalrekState::ActionLock : 0u;
        state->attackPhase = 2;
        state->incomingAttack.attackId = 41;
        state->incomingAttack.attackClass = c.kind;
        state->incomingAttack.strength = c.level;
        GetHitMsg hit;
        hit.damage = c.damage;
        hit.attacker = other;
        hit.weaponType = 8;
        hit.source = -3;
        // No case answers 9, so a handler that left the result alone would be caught, even in the
        // row expecting 0.
        hit.result = 9;
        EXPECT_TRUE(player->HandleMsg(hit));
        EXPECT_EQ(hit.result, c.answer);
        EXPECT_EQ(state->attackPhase, 7);
        EXPECT_EQ(state->attackTimer, -1.0f);
        EXPECT_EQ(health->Health(), c.health);
        EXPECT_EQ(Pending(), c.reaction ? GetBehaviorCreator(c.reaction) : nullptr);
        // Checks the whole range, so a second register set by mistake fails as well as a missing
        // one.
        for (int32_t index = 20; index < 30; ++index)
            EXPECT_EQ(vyk::SoundManager::Instance()->GetMusicRegister(index), index == c.music ? 1 : 0) << index;
        if (!c.reaction)
            continue;
        // The record's type follows from the pending behaviour: both hit reactions are given a
        // HitReactInitData.
        const auto* record = static_cast<const HitReactInitData*>(handler->ReplacementInitData());
        EXPECT_EQ(record->state, &*state);
        // Heavy depends on the level alone. The kind 5 blow of level 1 knocks the player down and
        // is still not heavy.
        EXPECT_EQ(record->heavy, c.level >= 3) << "a blow of level 3 and more is heavy";
        EXPECT_EQ(record->hitReact, -3);
        EXPECT_EQ(record->animName, nullptr) << "the hit's word names no animation";
        EXPECT_EQ(state->lastHit.attackId, 41);
        EXPECT_EQ(state->lastHit.attacker.Get(), other);
        // The message's two numbers part ways: weaponType 8 becomes the last hit's source, while
        // the message's own source, -3, goes to the record's hitReact.
        EXPECT_EQ(state->lastHit.source, 8);
        // Exactly one event is expected, as the list was cleared at the start of the case.
        EXPECT_EQ(witness->kinds, std::vector<int32_t>{21});
    }
}

// A hit while another change is being applied still hurts, but the behaviour stays and the record made
// for the reaction is freed.
TEST_F(MalrekHandlersTest, AHitDuringAChangeDamagesWithoutChangingTheBehaviour)
{
    // Counted before any change, so the final check measures only the records these two changes
    // leave behind.
    const int32_t live = LivePlayerInitDataCount();
    // This only makes HitOnEntering pending. The next change supersedes it, which enters it and
    // fires its hit in the middle of that change: health falls from 100 to 70 and the answer is 2,
    // yet b_run stays the pending behaviour.
    handler->ChangeBehaviorNow(vyk::CreateBehaviorOf<HitOnEntering>, nullptr);
    handler->ChangeBehaviorNow(GetBehaviorCreator("b_run"), nullptr);
    EXPECT_EQ(HitOnEntering::answer, 2);
    EXPECT_EQ(health->Health(), 70.0f);
    EXPECT_EQ(Pending(), GetBehaviorCreator("b_run"));
    EXPECT_EQ(LivePlayerInitDataCount(), live + 1) << "only the pending replacement's record";
}

// The attack announced is copied field by field, its matrix by its kind: the entries the kind leaves
// without meaning keep what the record held.
TEST_F(MalrekHandlersTest, AnAnnouncedAttackIsCopiedWithItsMatrixByKind)
{
    // Rows and columns bound the entries that the matrix kind gives meaning to; everything outside
    // them must stay untouched.
    struct Case {
        int32_t kind;
        int32_t rows;
        int32_t columns;
    };
    for (const Case& c : {Case{vyk::Matrix::kIdentity, 0, 0}, Case{vyk::Matrix::kLinear, 3, 3},
                          Case{vyk::Matrix::kAffine, 4, 3}, Case{vyk::Matrix::kFull, 4, 4}}) {
        SCOPED_TRACE(c.kind);
        // -1 cannot be mistaken for a copied entry, since the source matrix holds 0 to 15.
        for (auto& row : state->incomingAttack.transform.m)
            for (float& value : row)
                value = -1.0f;
        AttackStartingMsg attack;
        attack.attackClass = 5;
        attack.attackId = 12;
        attack.attacker = other;
        attack.blockTrack = 2.5f;
        attack.answer = 7.0f;
        attack.unblocked = 0;
        // Each entry gets its own number, row 1 column 2 being 6, so a transposed or shifted copy
        // would show.
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 4; ++column)
                attack.transform.m[row][column] = float(row * 4 + column);
        attack.transform.kind = c.kind;
        EXPECT_TRUE(player->HandleMsg(attack));
        const GameMsgFields<8>& copy = state->incomingAttack;
        EXPECT_EQ(copy.attackClass, 5);
        EXPECT_EQ(copy.attackId, 12);
        EXPECT_EQ(copy.attacker, other);
        EXPECT_EQ(copy.blockTrack, 2.5f);
        EXPECT_EQ(copy.answer, 7.0f);
        EXPECT_EQ(copy.unblocked, 0);
        EXPECT_EQ(copy.transform.kind, c.kind);
        // For the linear kind, entry [1][2] arrives as 6, while [1][3] and the whole of row 3 keep
        // -1. The affine kind also copies row 3 but still leaves column 3 alone.
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 4; ++column)
                EXPECT_EQ(copy.transform.m[row][column],
                          row < c.rows && column < c.columns ? float(row * 4 + column) : -1.0f)
                    << row << " " << column;
    }
}

// The rest of the shared handlers, each in a few lines.
TEST_F(MalrekHandlersTest, TheOtherSharedHandlersAnswerAsThePlayerStands)
{
    LogCapture log;
    state->attackPhase = 3;
    AttackStoppingMsg stopping;
    EXPECT_TRUE(player->HandleMsg(stopping));
    EXPECT_EQ(state->attackPhase, 7);
    EXPECT_EQ(state->attackTimer, -1.0f);

    // The attack state: the weapon only while it is in hand.
    state->engageTarget.Set(other);
    // Target and weapon are the same creature, so a null weapon in the answer can only come from
    // the missing WeaponHeld flag.
    state->weapon.Set(other);
    state->attackCounter = 4;
    for (const bool inHand : {false, true}) {
        state->flags = inHand ? uint32_t(MalrekState::WeaponHeld) : 0u;
        AttackStateMsg question;
        // Preset to 1 to prove that the handler writes the 0 itself.
        question.attacking = 1;
        EXPECT_TRUE(player->HandleMsg(question));
        EXPECT_EQ(question.attacking, 0);
        EXPECT_EQ(question.target, other);
        EXPECT_EQ(question.weapon, inHand ? other : nullptr);
        EXPECT_EQ(question.blockCount, 4);
    }
    state->flags = 0;

    // A missile's impact: its strength chooses the reaction, and it is a hit of a new attack by its owner.
    for (const auto& [strength, reaction] : {std::pair{0, "b_hitreact"}, std::pair{1, "b_falldownhitreact"}}) {
        // Refilled for each strength, so both impacts end at 100 - 20 = 80.
        health->SetLevel(0);
        MissileImpactMsg impact;
        impact.source = other;
        impact.damage = 20.0f;
        impact.strength = strength;
        EXPECT_TRUE(player->HandleMsg(impact));
        EXPECT_EQ(impact.result, 1);
        EXPECT_EQ(health->Health(), 80.0f);
        EXPECT_EQ(Pending(), GetBehaviorCreator(reaction));
        EXPECT_EQ(state->lastHit.attacker.Get(), other);
        // A missile's hit is recorded with source 7, where the direct hit above recorded its
        // weapon type.
        EXPECT_EQ(state->lastHit.source, 7);
    }
    // Names no owner and does far more damage than the 80 health left. The result tells the
    // outcomes apart: 1 for a hit survived, 2 for a kill, 0 for one ignored.
    MissileImpactMsg killing;
    killing.damage = 500.0f;
    player->HandleMsg(killing);
    EXPECT_EQ(killing.result, 2);
    // The lock stays on into the next section, where it is what makes the first reaction be
    // refused.
    state->flags = MalrekState::ActionLock;
    MissileImpactMsg ignored;
    ignored.result = 5;
    player->HandleMsg(ignored);
    EXPECT_EQ(ignored.result, 0);

    // A reaction: refused while invulnerable, else the reaction behaviour with a copy of the message.
    ReactionMsg reaction;
    reaction.kind = 6;
    reaction.name = "zapped_forwards";
    // Starts as true, so the refusal has to clear it.
    reaction.accepted = true;
    EXPECT_TRUE(player->HandleMsg(reaction));
    EXPECT_FALSE(reaction.accepted);
    state->flags = 0;
    // The record's copy must point to this same counted object, not to a duplicate of it.
    reaction.sequence = new vyk::RefCount;
    EXPECT_TRUE(player->HandleMsg(reaction));
    EXPECT_TRUE(reaction.accepted);
    EXPECT_EQ(Pending(), GetBehaviorCreator("b_reaction"));
    const auto* record = static_cast<const ReactionInitData*>(handler->ReplacementInitData());
    EXPECT_EQ(record->state, &*state);
    EXPECT_EQ(record->reaction.kind, 6);
    EXPECT_STREQ(record->reaction.name, "zapped_forwards");
    EXPECT_EQ(record->reaction.sequence.Get(), reaction.sequence.Get());

    // Teleported outside a cinematic the player readies where it stands; inside one it is placed.
    TeleportMsg teleport;
    teleport.heading = 1.5f;
    teleport.position = {10.0f, 20.0f, 30.0f};
    EXPECT_TRUE(player->HandleMsg(teleport));
    EXPECT_EQ(Pending(), GetBehaviorCreator("b_ready"));
    EXPECT_EQ(state->animState, 12);
    // The player was spawned at the origin and stays there, so the requested position was ignored.
    EXPECT_EQ(player->Position(), Vec3());
    EXPECT_EQ(log.Count("Attempt to teleport Malrek outside a cinematic.  Don't do that."), 1);
    // With a cinematic set, the very same message now moves the player.
    state->cinematic.Set(other);
    player->SetRotation({0.25f, 0.5f, 0.0f});
    EXPECT_TRUE(player->HandleMsg(teleport));
    EXPECT_EQ(player->Position(), teleport.position);
    // Only the heading is replaced, by 1.5; the other two angles keep the values set just before.
    EXPECT_EQ(player->Rotation(), (Vec3{0.25f, 0.5f, 1.5f}));
    // Both walkers move along with the creature, so they agree with it on where the player stands.
    EXPECT_EQ(state->walkers[0].Position(), teleport.position);
    EXPECT_EQ(state->walkers[1].Position(), teleport.position);

    // A missile to hold: a half turn when it points back against the player's facing.
    player->SetRotation({});
    // The player faces heading 0. A missile at 3.0 radians points almost the opposite way, so a
    // half turn is added to the rotation passed in: 0.25 becomes about 3.39. At heading 0 it stays
    // 0.25.
    for (const auto& [heading, turned] : {std::pair{0.0f, false}, std::pair{3.0f, true}}) {
        other->SetRotation({0.0f, 0.0f, heading});
        AttachMissileMsg attach;
        attach.missile = other;
        attach.rotation = {0.0f, 0.0f, 0.25f};
        EXPECT_TRUE(player->HandleMsg(attach));
        EXPECT_FLOAT_EQ(attach.rotation.z, turned ? 0.25f + 3.14159265f : 0.25f) << heading;
    }
    // A message without a missile is still accepted.
    AttachMissileMsg none;
    EXPECT_TRUE(player->HandleMsg(none));
}

// Choosing a gift on the HUD ends stealth, and everybody may notice the player leave it.
TEST_F(MalrekHandlersTest, AHudSelectionEndsStealth)
{
    state->stealthState = 1;
    HudSelectionChangedMsg changed;
    EXPECT_TRUE(player->HandleMsg(changed));
    EXPECT_EQ(state->stealthState, 0);
    EXPECT_EQ(witness->kinds, std::vector<int32_t>{MalrekState::kLeftStealthEvent});
}

} // namespace

namespace {

// Restoring resumes the game the manager holds; without one the player is resurrected.
TEST_F(MalrekHandlersTest, RestoringWithoutASavedGameResurrects)
{
    // Puts a saved game manager in place for this test alone; it holds no game until one is
    // captured below.
    vyktest::ScopedService<SavedGameManager, WinSavedGameManager> saves;
    LogCapture log;
    EXPECT_FALSE(handler->RestoreGame());
    EXPECT_EQ(log.Count("Malrek : trying to restore non-existent game"), 1);
    EXPECT_EQ(Pending(), GetBehaviorCreator("b_resurrect"));

    saves->CaptureGame(SavedPlayerRecord{});
    // Replaces the pending b_resurrect, so that a second resurrection would be noticed.
    handler->ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    EXPECT_TRUE(handler->RestoreGame());
    // A successful restore leaves the pending replacement as it was.
    EXPECT_EQ(Pending(), GetBehaviorCreator("b_ready"));
    // Still one message in the log, the one from the first attempt.
    EXPECT_EQ(log.Count("non-existent game"), 1);
}

} // namespace
