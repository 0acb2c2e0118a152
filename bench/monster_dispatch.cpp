// Speed of a frame's messages for 100 monsters through the monster script's three votes (the process-wide
// table by type id, the listened behaviours, the default handlers when the second said nothing), beside a
// plain switch on the type id that calls the same handlers. A frame sends each monster a reaction it
// ignores, a contact report, a conversation handshake of an unknown kind, a creature-state query, a
// stealth-kill alignment question, an awareness query and a message no monster answers. Both ways' answers are checked to
// agree before anything is timed.

#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/ZR2Msg.h"
#include "game/scriptclasses/monster/Smonsterscript.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kMonsters = 100;

// A frame's messages for one monster, in sending order, and the count of those handled.
struct Frame {
    ReactionMsg reaction;
    ContactDoneMsg contact;
    ConversationHandshakeMsg handshake;
    CreatureStateMsg state;
    StealthKillAlignMsg align;
    QueryAwarenessMsg awareness;
    GetPlatformMotionMsg unanswered;

    Frame()
    {
        reaction.kind = 0;
        handshake.value = 3;
        align.value = 4;
    }
    // The list points into the frame itself.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    vyk::Msg* const messages[7] = {&reaction, &contact, &handshake, &state, &align, &awareness, &unanswered};
};

// The 100 monsters, each on a creature run by "toplevelai", reset and kept for the program's life.
class Monsters {
public:
    Monsters()
    {
        vyk::SymbolManager::Create();
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::CreatureTick::Create();
        vyk::CollisionManager::Create();
        CrowdControl::Create();
        AttachedMissileRegistry::Create();
        for (int32_t i = 0; i < kMonsters; ++i) {
            const vyk::Vec3 at{float(i) * 50.0f, 0.0f, 0.0f};
            CreatureCreateInfo info;
            info.position = &at;
            info.rotation = &at;
            Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
            vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<TopLevelAIBehavior>, nullptr, nullptr);
            auto* monster = new Smonsterscript(nullptr);
            monster->SetOwnerCreature(creature);
            monster->Reset();
            if (!monster->Started()) {
                std::fprintf(stderr, "bench_monster_dispatch: monster %d did not start\n", i);
                std::exit(1);
            }
            monsters.push_back(monster);
        }
    }

    std::vector<Smonsterscript*> monsters;
};

Monsters& TheMonsters()
{
    static Monsters* monsters = new Monsters;
    return *monsters;
}

int32_t VotedFrame(Monsters& all, std::vector<Frame>& frames)
{
    int32_t handled = 0;
    for (int32_t i = 0; i < kMonsters; ++i)
        for (vyk::Msg* msg : frames[size_t(i)].messages)
            handled += all.monsters[size_t(i)]->HandleMsg(*msg) ? 1 : 0;
    return handled;
}

// The yardstick: one switch on the type id, calling the handler the table holds for it or its default
// handler.
bool SwitchedMessage(Smonsterscript& monster, vyk::Msg& msg)
{
    const int32_t id = msg.TypeId();
    const int32_t base = GameMsgIdBase();
    switch (id - base) {
    case ReactionMsg::kGameIndex:
        return monster.OnReaction(msg);
    case ContactDoneMsg::kGameIndex:
        return monster.OnContactDone(msg);
    case ConversationHandshakeMsg::kGameIndex:
        return monster.OnConversationHandshake(msg);
    case CreatureStateMsg::kGameIndex:
        return monster.OnCreatureState(msg);
    case StealthKillAlignMsg::kGameIndex:
        return monster.OnStealthKillAlign(msg);
    case QueryAwarenessMsg::kGameIndex:
        return monster.OnQueryAwareness(msg);
    default:
        return false;
    }
}

int32_t SwitchedFrame(Monsters& all, std::vector<Frame>& frames)
{
    int32_t handled = 0;
    for (int32_t i = 0; i < kMonsters; ++i)
        for (vyk::Msg* msg : frames[size_t(i)].messages)
            handled += SwitchedMessage(*all.monsters[size_t(i)], *msg) ? 1 : 0;
    return handled;
}

void CheckAgreement()
{
    Monsters& all = TheMonsters();
    std::vector<Frame> voted(kMonsters);
    std::vector<Frame> switched(kMonsters);
    const int32_t a = VotedFrame(all, voted);
    const int32_t b = SwitchedFrame(all, switched);
    const bool sameAnswers = voted[0].state.state == switched[0].state.state &&
                             voted[0].align.offset == switched[0].align.offset &&
                             voted[0].reaction.accepted == switched[0].reaction.accepted &&
                             voted[0].awareness.awareness == switched[0].awareness.awareness;
    if (a != b || a != kMonsters * 6 || !sameAnswers) {
        std::fprintf(stderr, "bench_monster_dispatch: the two ways disagree (%d and %d handled)\n", a, b);
        std::exit(1);
    }
}

void BM_ThreeVotes(benchmark::State& state)
{
    CheckAgreement();
    Monsters& all = TheMonsters();
    std::vector<Frame> frames(kMonsters);
    for (auto _ : state)
        benchmark::DoNotOptimize(VotedFrame(all, frames));
    state.SetItemsProcessed(int64_t(state.iterations()) * kMonsters * 7);
}
BENCHMARK(BM_ThreeVotes);

void BM_PlainSwitch(benchmark::State& state)
{
    CheckAgreement();
    Monsters& all = TheMonsters();
    std::vector<Frame> frames(kMonsters);
    for (auto _ : state)
        benchmark::DoNotOptimize(SwitchedFrame(all, frames));
    state.SetItemsProcessed(int64_t(state.iterations()) * kMonsters * 7);
}
BENCHMARK(BM_PlainSwitch);

} // namespace
