// Speed of a frame's melee choices for 100 guards fighting one target: each guard rolls its first attack
// (AttackBehavior::ChooseAttack, with its two AttackStateMsg queries of the target), the follow-up after
// that blow was blocked or hit (ChooseFollowUp), and its defence against an announced blow of the target
// (DefendBehavior::ChooseDefence). Beside it a plain hand-written loop over the same tables, copied into a
// struct, with the target's answers read from a struct and the same chance sequence (GameRand seeded alike
// each frame). Both ways' choices are checked to agree before anything is timed.

#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/GameRand.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using T = MeleeCombatTune;

constexpr int32_t kGuards = 100;
constexpr uint32_t kSeed = 12345;

// The target's answers to AttackStateMsg: busy with nobody, blocking twice in a row.
struct TargetAnswers {
    uint8_t attacking = 0;
    int32_t blockCount = 2;
};

class AnsweringTarget final : public ZR2CreatureBehavior {
public:
    bool HandleAttackState(AttackStateMsg& msg) override
    {
        msg.attacking = answers.attacking;
        msg.target = nullptr;
        msg.blockCount = answers.blockCount;
        return true;
    }
    TargetAnswers answers;
};

// The tune every guard shares: a three-swing combo, two specials and a non-grab unstoppable, tables
// summing to 100.
class Tune {
public:
    Tune() : bytes(T::kSize)
    {
        const AttackRegion reach{50.0f, 0.0f, 200.0f, -100.0f, 100.0f, 180.0f, 180.0f};
        Word(T::kComboLength, 3);
        Put(T::kTriggerPos, reach);
        Triple(T::kInitialBranch, 50.0f, 30.0f, 20.0f);
        Triple(T::kBlockyBranch, 30.0f, 40.0f, 30.0f);
        Triple(T::kAttackingBranch, 20.0f, 40.0f, 40.0f);
        Word(T::kBlockyThreshold, 3);
        Triple(T::kAfterBlockStartBranch, 60.0f, 30.0f, 10.0f);
        Triple(T::kAfterHitStartBranch, 80.0f, 10.0f, 10.0f);
        Triple(T::kAfterBlockLinkerBranch, 50.0f, 25.0f, 25.0f);
        Triple(T::kAfterHitLinkerBranch, 70.0f, 20.0f, 10.0f);
        Triple(T::kAfterBlockEndBranch, 40.0f, 40.0f, 20.0f);
        // No combo after a special: a combo cannot go on from one.
        Triple(T::kAfterBlockSpecialBranch, 0.0f, 60.0f, 40.0f);
        Triple(T::kDefaultDefence, 50.0f, 25.0f, 25.0f);
        Triple(T::kDodgeBranch, 40.0f, 30.0f, 30.0f);
        Word(T::kMaxBlocks, 5);
        Rows(T::kComboHitPos, T::kComboHitPosCount, std::vector<AttackRegion>{reach, reach, reach});
        Rows(T::kSpecials, T::kSpecialCount,
             std::vector<SpecialAttackEntry>{{0, 60.0f, reach, reach}, {0, 40.0f, reach, reach}});
        UnstoppableAttackEntry unstoppable{};
        unstoppable.chance = 100.0f;
        unstoppable.triggerPos = reach;
        unstoppable.hitPos = reach;
        Rows(T::kUnstoppables, T::kUnstoppableCount, std::vector<UnstoppableAttackEntry>{unstoppable});
        view = MeleeCombatTune(vyk::StructImageView(bytes.data(), int32_t(bytes.size())), 0);
    }

    std::vector<uint8_t> bytes;
    MeleeCombatTune view;

private:
    template <class V>
    void Put(int32_t offset, const V& value)
    {
        std::memcpy(&bytes[size_t(offset)], &value, sizeof(V));
    }
    void Word(int32_t offset, int32_t value) { Put(offset, value); }
    void Triple(int32_t offset, float a, float b, float c) { Put(offset, ChanceTriple{{a, b, c}}); }
    template <class V>
    void Rows(int32_t slot, int32_t countSlot, const std::vector<V>& rows)
    {
        const int32_t at = int32_t(bytes.size());
        bytes.resize(bytes.size() + rows.size() * sizeof(V));
        std::memcpy(&bytes[size_t(at)], rows.data(), rows.size() * sizeof(V));
        Word(slot, at);
        Word(countSlot, int32_t(rows.size()));
    }
};

// One frame's choices of a guard: its attack, its follow-up and its defence.
struct Choices {
    int32_t attackFlavor = -1;
    int32_t attackIndex = -1;
    int32_t followFlavor = -1;
    int32_t followIndex = -1;
    int32_t defenceType = -1;
    int32_t defenceId = -1;
    bool operator==(const Choices&) const = default;
};

// A guard as the fight lends it its records, with its attack and defence behaviours.
struct Guard {
    Creature* creature = nullptr;
    CombatActorStateData state;
    MeleeCombatState fight;
    CombatSteering steering;
    AttackBehavior* attack = nullptr;
    DefendBehavior* defend = nullptr;
};

// The 100 guards on a ring around the target, which stands at the origin. Made once and kept for the
// program's life, with its creatures.
class Fight {
public:
    Fight()
    {
        vyk::SymbolManager::Create();
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::CreatureTick::Create();
        const vyk::Vec3 origin;
        CreatureCreateInfo info;
        info.position = &origin;
        info.rotation = &origin;
        target = ::new (vyk::AllocKind::Creature) Creature(info);
        target->SetTopBehavior(&answering);
        answering.SetCreature(target);
        for (int32_t i = 0; i < kGuards; ++i) {
            // Half a step round, so that no guard stands straight behind the target, where only a guard
            // getting up defends.
            const float angle = (float(i) + 0.5f) * vyk::kTwoPi / float(kGuards);
            const vyk::Vec3 at{60.0f * std::cos(angle), 60.0f * std::sin(angle), 0.0f};
            const vyk::Vec3 rotation{0.0f, 0.0f, angle + vyk::kPi};
            CreatureCreateInfo placed;
            placed.position = &at;
            placed.rotation = &rotation;
            auto* guard = new (vyk::AllocKind::Game) Guard;
            guard->creature = ::new (vyk::AllocKind::Creature) Creature(placed);
            MeleeCombatSubInitData record(&guard->state);
            record.target = target;
            record.tune = &tune.view;
            record.steering = &guard->steering;
            record.melee = &guard->fight;
            guard->attack = static_cast<AttackBehavior*>(vyk::CreateBehaviorOf<AttackBehavior>());
            guard->attack->SetCreature(guard->creature);
            guard->attack->InitMelee(record);
            guard->defend = static_cast<DefendBehavior*>(vyk::CreateBehaviorOf<DefendBehavior>());
            guard->defend->SetCreature(guard->creature);
            guard->defend->InitMelee(record);
            guards.push_back(guard);
        }
    }

    Tune tune;
    AnsweringTarget answering;
    Creature* target = nullptr;
    std::vector<Guard*> guards;
};

Fight& TheFight()
{
    static Fight* fight = new Fight;
    return *fight;
}

// The blow the target announces to guard i: a plain blow landing high in the centre.
AttackStartingMsg Announcement(int32_t i)
{
    AttackStartingMsg blow;
    blow.attackId = 1000 + i;
    blow.attackClass = 1;
    blow.param = 1;
    return blow;
}

// The result of guard i's first blow: blocked for even guards, a hit for odd ones; an unstoppable attack
// is followed by nothing.
int32_t ResultOf(int32_t i, int32_t flavor)
{
    if (flavor == AttackChoice::kUnstoppable)
        return 0;
    return i % 2 == 0 ? 1 : 2;
}

// A frame of the behaviours' choices.
void BehaviourFrame(Fight& fight, std::vector<Choices>& out)
{
    GameRand::Seed(kSeed);
    for (int32_t i = 0; i < kGuards; ++i) {
        Guard& guard = *fight.guards[size_t(i)];
        MeleeCombatState& state = guard.fight;
        state.counterPending = false;
        state.attack.index = -1;
        state.attack.flavor = AttackChoice::kNone;
        AttackChoice first;
        guard.attack->ChooseAttack(first);
        state.attack = first;
        AttackChoice next;
        guard.attack->ChooseFollowUp(next, ResultOf(i, first.flavor));
        state.defence.attackId = -1;
        AttackStartingMsg blow = Announcement(i);
        guard.defend->ChooseDefence(blow);
        out[size_t(i)] = {first.flavor, first.index, next.flavor, next.index, state.defence.type, state.defence.attackId};
    }
}

// The same tables as plain floats.
struct PlainTables {
    int32_t comboLength;
    int32_t blockyThreshold;
    int32_t maxBlocks;
    float initial[3], blocky[3];
    float afterBlock[4][3];
    float afterHit[2][3];
    float specials[2];
    float unstoppable;
    float defence[3];
    float dodge[3];
};

PlainTables PlainTablesOf(const MeleeCombatTune& tune)
{
    PlainTables plain{};
    plain.comboLength = tune.ComboLength();
    plain.blockyThreshold = tune.Word(T::kBlockyThreshold);
    plain.maxBlocks = tune.Word(T::kMaxBlocks);
    const auto copy = [&](float* to, int32_t offset) { std::memcpy(to, tune.Triple(offset).chances, sizeof(float) * 3); };
    copy(plain.initial, T::kInitialBranch);
    copy(plain.blocky, T::kBlockyBranch);
    copy(plain.afterBlock[0], T::kAfterBlockStartBranch);
    copy(plain.afterBlock[1], T::kAfterBlockLinkerBranch);
    copy(plain.afterBlock[2], T::kAfterBlockEndBranch);
    copy(plain.afterBlock[3], T::kAfterBlockSpecialBranch);
    copy(plain.afterHit[0], T::kAfterHitStartBranch);
    copy(plain.afterHit[1], T::kAfterHitLinkerBranch);
    copy(plain.defence, T::kDefaultDefence);
    copy(plain.dodge, T::kDodgeBranch);
    SpecialAttackEntry special{};
    for (int32_t i = 0; i < 2; ++i)
        plain.specials[i] = tune.Special(i, special) ? special.chance : 0.0f;
    UnstoppableAttackEntry unstoppable{};
    plain.unstoppable = tune.Unstoppable(0, unstoppable) ? unstoppable.chance : 0.0f;
    return plain;
}

struct PlainChoice {
    int32_t flavor = AttackChoice::kNone;
    int32_t index = -1;
    char name[24] = {};
};

float PlainRoll()
{
    return float(GameRand::Next() % 100);
}

bool PlainRollBranch(const PlainTables& t, const float* triple, const PlainChoice& current, PlainChoice& out)
{
    float r = PlainRoll();
    if (r < triple[0]) {
        const bool restart = current.index >= 0 && current.flavor == AttackChoice::kComboEnd;
        const int32_t index = current.index >= 0 && !restart ? current.index + 1 : 0;
        out.index = index;
        out.flavor = index == 0 && !restart ? 0 : (index == t.comboLength - 1 ? 2 : 1);
        std::snprintf(out.name, 16, "swing%d", index + 1);
        return true;
    }
    r -= triple[0];
    if (r < triple[1]) {
        float s = PlainRoll();
        for (int32_t i = 0; i < 2; ++i) {
            if (s < t.specials[i]) {
                out.index = i;
                out.flavor = AttackChoice::kSpecial;
                std::snprintf(out.name, sizeof out.name, "special_attack_%d", i + 1);
                return true;
            }
            s -= t.specials[i];
        }
        return false;
    }
    r -= triple[1];
    if (r < triple[2]) {
        // Every guard stands in front of the target, which is not the player: the non-grab roll.
        const int32_t total = int32_t(t.unstoppable);
        if (total < 1 || !(float(GameRand::Next() % total) < t.unstoppable))
            return false;
        out.index = 0;
        out.flavor = AttackChoice::kUnstoppable;
        std::snprintf(out.name, sizeof out.name, "unstoppable_%d", 1);
        return true;
    }
    return false;
}

void PlainFrame(const PlainTables& t, const TargetAnswers& target, std::vector<Choices>& out)
{
    GameRand::Seed(kSeed);
    for (int32_t i = 0; i < kGuards; ++i) {
        const PlainChoice none;
        PlainChoice first;
        PlainRollBranch(t, target.blockCount >= t.blockyThreshold ? t.blocky : t.initial, none, first);
        PlainChoice next;
        const int32_t result = ResultOf(i, first.flavor);
        if (result == 1 && first.flavor >= 0 && first.flavor < 4)
            PlainRollBranch(t, t.afterBlock[first.flavor], first, next);
        else if (result == 2 && first.flavor >= 0 && first.flavor < 2)
            PlainRollBranch(t, t.afterHit[first.flavor], first, next);
        int32_t type = DefenceChoice::kBlock;
        int32_t id = -1;
        float r = PlainRoll();
        if (r < t.defence[0]) {
            id = 1000 + i;
            type = DefenceChoice::kBlock;
        } else if ((r -= t.defence[0]) < t.defence[1]) {
            id = 1000 + i;
            type = DefenceChoice::kDuck;
        } else if (r - t.defence[1] < t.defence[2]) {
            float d = PlainRoll();
            for (int32_t k = 0; k < 3; ++k) {
                if (d < t.dodge[k]) {
                    id = 1000 + i;
                    type = DefenceChoice::kDodge;
                    break;
                }
                d -= t.dodge[k];
            }
        }
        out[size_t(i)] = {first.flavor, first.index, next.flavor, next.index, type, id};
    }
}

// Both ways must choose alike, frame after frame, before either is timed.
void CheckAgreement()
{
    static const bool checked = [] {
        Fight& fight = TheFight();
        const PlainTables plain = PlainTablesOf(fight.tune.view);
        std::vector<Choices> ours(kGuards);
        std::vector<Choices> theirs(kGuards);
        BehaviourFrame(fight, ours);
        PlainFrame(plain, fight.answering.answers, theirs);
        for (int32_t i = 0; i < kGuards; ++i) {
            if (!(ours[size_t(i)] == theirs[size_t(i)])) {
                const Choices& a = ours[size_t(i)];
                const Choices& b = theirs[size_t(i)];
                fprintf(stderr,
                        "melee_choice: guard %d chose (%d %d, %d %d, %d %d), the plain loop (%d %d, %d %d, %d %d)\n",
                        i, a.attackFlavor, a.attackIndex, a.followFlavor, a.followIndex, a.defenceType, a.defenceId,
                        b.attackFlavor, b.attackIndex, b.followFlavor, b.followIndex, b.defenceType, b.defenceId);
                exit(1);
            }
        }
        return true;
    }();
    (void)checked;
}

void BM_MeleeChoiceFrame(benchmark::State& state)
{
    CheckAgreement();
    Fight& fight = TheFight();
    std::vector<Choices> out(kGuards);
    for (auto _ : state) {
        BehaviourFrame(fight, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuards);
}
BENCHMARK(BM_MeleeChoiceFrame);

void BM_PlainChoiceFrame(benchmark::State& state)
{
    CheckAgreement();
    const PlainTables plain = PlainTablesOf(TheFight().tune.view);
    const TargetAnswers answers = TheFight().answering.answers;
    std::vector<Choices> out(kGuards);
    for (auto _ : state) {
        PlainFrame(plain, answers, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuards);
}
BENCHMARK(BM_PlainChoiceFrame);

} // namespace
