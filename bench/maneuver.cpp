// Speed of a frame's maneuver decisions for 100 guards around one target: for each guard the circling
// direction the target's attacker record gives (MobMgr::GetCircleDirection, which sorts the attackers by
// angle once a frame), the animation it wants (ManeuverBehavior::ChooseAnimation, with its hop roll) and
// whether it may switch to it now (ManeuverBehavior::CanSwitchAnimation), all over animation names. Beside
// it a hand-written loop over enumerated animation keys, with one sort of the angles a frame and the same
// chance sequence (GameRand seeded alike each frame). Both ways are checked to agree before anything is
// timed.

#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/combat/MobMgr.h"
#include "game/ai/melee/CombatBehavior.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/GameRand.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using T = MeleeCombatTune;

// Times one frame of maneuver decisions for a ring of guards, once through the game's behaviours
// and once through a plain loop over numbers. Field builds the guards once, and PlainGuardsOf
// copies their settings so that both ways start from the same state. Each frame seeds GameRand
// alike and visits the guards in the same order, so guard i has to meet the same roll on both
// sides; an extra or missing draw would shift all later ones. CheckAgreement compares one frame of
// each and ends the program on a difference, and both benchmarks call it before their loops.
constexpr int32_t kGuards = 100;
constexpr uint32_t kSeed = 4242;
// With the tolerance below, the band runs from 40 to 60: beyond it a guard advances, inside it a
// guard circles or stands.
constexpr float kOptimal = 50.0f;
constexpr float kTolerance = 10.0f;
constexpr float kHopChance = 20.0f;
constexpr float kFrame = 1.0f / 60.0f;

// The animation keys of the plain loop.
enum Key : int32_t { kReady, kReadyTired, kAdvance, kRetreat, kHopBack, kLeft, kRight, kHopLeft, kHopRight, kKeys };
constexpr const char* kKeyNames[kKeys] = {"ready", "ready_tired", "advance",  "retreat",  "hop_back",
                                          "left",  "right",       "hop_left", "hop_right"};

// One frame's decisions of a guard; the behaviours name the animation, the plain loop its key.
struct Decision {
    int32_t direction = -1;
    // BehaviourFrame leaves this at -1 and fills wantedName, PlainFrame does the reverse;
    // CheckAgreement turns the name into a key, so the lookup is not timed.
    int32_t wanted = -1;
    const char* wantedName = nullptr;
    bool switches = false;
};

int32_t KeyOf(const char* name)
{
    for (int32_t k = 0; k < kKeys; ++k)
        if (std::strcmp(kKeyNames[k], name) == 0)
            return k;
    // The plain loop never wants -1, so an animation name outside the table shows up as a
    // disagreement.
    return -1;
}

// Holds the state that the behaviour's init record points into. Field allocates each guard by
// itself and stores pointers, so these members keep their addresses while the list grows.
struct Guard {
    Creature* creature = nullptr;
    CombatActorStateData state;
    MeleeCombatState fight;
    CombatSteering steering;
    ManeuverBehavior* maneuver = nullptr;
    float distance = 0.0f;
    int32_t current = kReady;
};

// The guards on a ring around the target at the origin, at distances across the band, each with a current
// animation and circling direction of its own. Made once and kept for the program's life.
class Field {
public:
    Field() : bytes(T::kSize)
    {
        vyk::SymbolManager::Create();
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::CreatureTick::Create();
        MobMgr::CreateRegistry();
        Put(T::kOptimalRange, kOptimal);
        Put(T::kRangeTolerance, kTolerance);
        Put(T::kHopChance, kHopChance);
        // The tune is given the address of bytes, so the three values are written first and bytes
        // must not be resized afterwards. Everything else in it stays zero.
        tune = MeleeCombatTune(vyk::StructImageView(bytes.data(), int32_t(bytes.size())), 0);
        const vyk::Vec3 origin;
        CreatureCreateInfo info;
        info.position = &origin;
        info.rotation = &origin;
        target = ::new (vyk::AllocKind::Creature) Creature(info);
        mob = MobMgr::ForTarget(target);
        for (int32_t i = 0; i < kGuards; ++i) {
            // Uneven spacing, so that some guards stand too close to a neighbour.
            const float angle = vyk::kTwoPi * (float(i) + 0.4f * std::sin(float(i) * 1.7f)) / float(kGuards);
            // 37 shares no factor with 50, so the distances take each whole number from 30 to 79
            // twice over 100 guards: below, inside and above the band. Guard 1 stands at 67, guard
            // 2 at 54.
            const float distance = 30.0f + float((i * 37) % 50);
            const vyk::Vec3 at{distance * std::cos(angle), distance * std::sin(angle), 0.0f};
            const vyk::Vec3 rotation{0.0f, 0.0f, angle + vyk::kPi};
            CreatureCreateInfo placed;
            placed.position = &at;
            placed.rotation = &rotation;
            auto* guard = new (vyk::AllocKind::Game) Guard;
            guard->creature = ::new (vyk::AllocKind::Creature) Creature(placed);
            guard->distance = distance;
            // 7 shares no factor with 9, so the guards run through all nine keys: guard 1 starts
            // with hop_left, guard 2 with left.
            guard->current = (i * 7) % kKeys;
            guard->state.animName = vyk::String::FromText(kKeyNames[guard->current]);
            guard->fight.mob = mob;
            MeleeCombatSubInitData record(&guard->state);
            record.target = target;
            record.tune = &tune;
            record.steering = &guard->steering;
            record.melee = &guard->fight;
            guard->maneuver = static_cast<ManeuverBehavior*>(vyk::CreateBehaviorOf<ManeuverBehavior>());
            guard->maneuver->SetCreature(guard->creature);
            guard->maneuver->InitMelee(record);
            // Set after InitMelee, so that the init cannot overwrite them.
            guard->maneuver->circle = i % 3;
            guard->maneuver->standing = i % 11 == 0;
            // Multiples of 22 are also multiples of 11, so all 5 tired guards are among the 10
            // standing ones, and both ready animations get chosen.
            guard->fight.tired = i % 22 == 0;
            mob->AddAttacker(guard->creature);
            guards.push_back(guard);
        }
    }

    std::vector<uint8_t> bytes;
    MeleeCombatTune tune;
    Creature* target = nullptr;
    vyk::RefCountPtr<MobMgr> mob;
    std::vector<Guard*> guards;

private:
    // Copies bytes because the target is a plain byte array at an arbitrary offset, where writing
    // through a float pointer would break aliasing rules.
    void Put(int32_t offset, float value) { std::memcpy(&bytes[size_t(offset)], &value, sizeof value); }
};

Field& TheField()
{
    static Field* field = new Field;
    return *field;
}

void BehaviourFrame(Field& field, std::vector<Decision>& out)
{
    GameRand::Seed(kSeed);
    // Moves the game's clock on, so that each pass is a new frame to MobMgr and the sorting of
    // attackers is part of what is timed.
    MobMgr::AdvanceClock(kFrame);
    for (int32_t i = 0; i < kGuards; ++i) {
        Guard& guard = *field.guards[size_t(i)];
        const int32_t direction = field.mob->GetCircleDirection(guard.creature);
        const char* wanted = guard.maneuver->ChooseAnimation(guard.distance);
        const bool switches = ManeuverBehavior::CanSwitchAnimation(guard.state.animName.CText(), wanted);
        out[size_t(i)] = {direction, -1, wanted, switches};
    }
}

// The guards as plain numbers.
struct PlainGuard {
    float x;
    float y;
    float angle;
    float distance;
    int32_t current;
    int32_t circle;
    bool standing;
    bool tired;
};

int32_t PlainChoose(const PlainGuard& g, bool neverRetreat)
{
    // Rolled before any return, even for a standing guard that cannot hop, so that every guard
    // uses up one draw. Rolls 0 to 19 of 100 mean a hop.
    const bool hop = float(GameRand::Next() % 100) < kHopChance;
    if (g.standing)
        return g.tired ? kReadyTired : kReady;
    if (g.distance > kOptimal + kTolerance)
        return kAdvance;
    // Retreat starts below 40 but, once under way, goes on until 50, which keeps a guard at the
    // edge from flickering. A guard at 45 retreats only if it was retreating already; neverRetreat
    // stops the start, not the continuation.
    if ((g.distance < kOptimal - kTolerance && !neverRetreat) || (g.current == kRetreat && g.distance < kOptimal))
        return hop ? kHopBack : kRetreat;
    // The same in the other direction: a guard at 55 that is advancing carries on to 50, while any
    // other goes on to the circling choice.
    if (g.current == kAdvance && g.distance > kOptimal)
        return kAdvance;
    if (g.circle == 1)
        return hop ? kHopRight : kRight;
    if (g.circle == 2)
        return hop ? kHopLeft : kLeft;
    return kReady;
}

// Only movement keys meet here: no attack, block or hit-reaction key is wanted or current.
bool PlainCanSwitch(int32_t current, int32_t wanted)
{
    const bool side = wanted == kLeft || wanted == kRight;
    // Neither restarting the current animation nor stepping sideways out of a ready stance counts
    // as a switch allowed now.
    if (wanted == current || (side && (current == kReady || current == kReadyTired)))
        return false;
    if (wanted == kHopBack || wanted == kHopLeft || wanted == kHopRight || (side && (current == kHopLeft || current == kHopRight)))
        return false;
    if ((wanted == kLeft && (current == kRight || current == kHopRight)) ||
        (wanted == kRight && (current == kLeft || current == kHopLeft)))
        return false;
    // What is left: a ready stance, advance or retreat from any other key, and left or right from
    // advance, retreat or hop_back.
    return true;
}

void PlainFrame(std::vector<PlainGuard>& guards, std::vector<int32_t>& order, std::vector<int32_t>& rank,
                std::vector<Decision>& out)
{
    GameRand::Seed(kSeed);
    for (PlainGuard& g : guards)
        g.angle = std::atan2(g.y, g.x);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return guards[size_t(a)].angle < guards[size_t(b)].angle; });
    for (int32_t k = 0; k < kGuards; ++k)
        rank[size_t(order[size_t(k)])] = k;
    // Half the even spacing of 2 pi / 100, about 0.0314; a neighbour nearer than this is too
    // close.
    const float share = 3.1415927f / float(kGuards);
    for (int32_t i = 0; i < kGuards; ++i) {
        const PlainGuard& g = guards[size_t(i)];
        const int32_t at = rank[size_t(i)];
        const float self = g.angle;
        const float next = guards[size_t(order[size_t((at + 1) % kGuards)])].angle;
        // Adding kGuards - 1 instead of taking 1 away keeps the index from going negative: place 0
        // looks at place 99.
        const float previous = guards[size_t(order[size_t((at + kGuards - 1) % kGuards)])].angle;
        // The ring closes between the last and first angle: from 3.1 to -3.1 the difference is
        // -6.2, which wraps to about 0.083.
        const float gapNext = vyk::WrapTwoPi(next - self);
        const float gapPrevious = vyk::WrapTwoPi(self - previous);
        int32_t direction = 0;
        if (gapNext < share)
            direction = 1;
        // When both neighbours are too close the nearer one decides: gaps of 0.030 to the next and
        // 0.025 to the previous give 2. Equal gaps keep 1.
        if (gapPrevious < share && gapPrevious < gapNext)
            direction = 2;
        const int32_t wanted = PlainChoose(g, false);
        out[size_t(i)] = {direction, wanted, nullptr, PlainCanSwitch(g.current, wanted)};
    }
}

std::vector<PlainGuard> PlainGuardsOf(const Field& field)
{
    std::vector<PlainGuard> plain;
    for (const Guard* guard : field.guards) {
        const vyk::Vec3 at = guard->creature->Position();
        // The position is read back from the creature, so both ways sort the same coordinates. The
        // angle is a filler until PlainFrame computes it.
        plain.push_back({at.x, at.y, 0.0f, guard->distance, guard->current, guard->maneuver->circle,
                         guard->maneuver->standing, guard->fight.tired});
    }
    return plain;
}

void CheckAgreement()
{
    // The static makes the check run once, for whichever benchmark comes first.
    static const bool checked = [] {
        Field& field = TheField();
        std::vector<PlainGuard> plain = PlainGuardsOf(field);
        std::vector<int32_t> order(kGuards);
        std::vector<int32_t> rank(kGuards);
        for (int32_t i = 0; i < kGuards; ++i)
            order[size_t(i)] = i;
        std::vector<Decision> ours(kGuards);
        std::vector<Decision> theirs(kGuards);
        BehaviourFrame(field, ours);
        PlainFrame(plain, order, rank, theirs);
        for (int32_t i = 0; i < kGuards; ++i) {
            const Decision& a = ours[size_t(i)];
            const Decision& b = theirs[size_t(i)];
            const int32_t wanted = KeyOf(a.wantedName);
            if (a.direction != b.direction || wanted != b.wanted || a.switches != b.switches) {
                fprintf(stderr, "maneuver: guard %d decided (%d %d %d), the plain loop (%d %d %d)\n", i, a.direction,
                        wanted, int(a.switches), b.direction, b.wanted, int(b.switches));
                exit(1);
            }
        }
        return true;
    }();
    (void)checked;
}

void BM_ManeuverFrame(benchmark::State& state)
{
    CheckAgreement();
    Field& field = TheField();
    std::vector<Decision> out(kGuards);
    for (auto _ : state) {
        BehaviourFrame(field, out);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one guard's decision, 100 a frame, counted the same way for the plain loop.
    state.SetItemsProcessed(state.iterations() * kGuards);
}
BENCHMARK(BM_ManeuverFrame);

void BM_PlainManeuverFrame(benchmark::State& state)
{
    CheckAgreement();
    std::vector<PlainGuard> plain = PlainGuardsOf(TheField());
    std::vector<int32_t> order(kGuards);
    std::vector<int32_t> rank(kGuards);
    std::vector<Decision> out(kGuards);
    for (auto _ : state) {
        // PlainFrame leaves order sorted; resetting it makes each frame sort from the same
        // starting order instead of from a finished one.
        for (int32_t i = 0; i < kGuards; ++i)
            order[size_t(i)] = i;
        PlainFrame(plain, order, rank, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kGuards);
}
BENCHMARK(BM_PlainManeuverFrame);

} // namespace
