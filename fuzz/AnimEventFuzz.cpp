// Calls the game's animation functions (every event, the transitions and the expression) with argument
// cells of random types and values against a recording creature. A cell of another type than a function
// expects must read as nothing: no function may take a number for a pointer, read outside the cells or
// leave a creature, a message or a symbol behind.

#include "fuzz/FuzzSupport.h"
#include "game/messages/GameAnimEvents.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "tests/support/EngineScope.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace AnimEventFuzz {

namespace {

using vyk::ArgData;

// Answers every message as the input says, naming the other creature as the link target.
class RecordingBehavior final : public ZR2CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        ++seen;
        if (auto* link = dynamic_cast<vyk::AniEventWhatToLinkMsg*>(&msg))
            link->linkTarget = target;
        return answers;
    }
    Creature* target = nullptr;
    bool answers = false;
    int32_t seen = 0;
};

Creature* Make(const char* name, RecordingBehavior** behavior)
{
    const vyk::String text = vyk::String::FromText(name);
    CreatureCreateInfo info;
    info.name = &text;
    Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
    *behavior = new (vyk::AllocKind::Behaviors) RecordingBehavior;
    creature->SetTopBehavior(*behavior);
    (*behavior)->SetCreature(creature);
    return creature;
}

const char* const kTexts[] = {"", "guard", "imp", "end", "stone"};
const uint8_t kTags[] = {ArgData::kFloat,  ArgData::kInteger, ArgData::kString,     ArgData::kTransition,
                         ArgData::kTest,   ArgData::kSound,   ArgData::kEffect,     ArgData::kStructure,
                         ArgData::kStructure + 3};

// The engine's services creatures live in, once for the run.
struct World {
    World()
    {
        fuzz::SilenceDebugLog();
        engine.emplace(std::initializer_list<EngineService>{EngineService::Collision, EngineService::CreatureSimLod,
                                                            EngineService::CommonSpace, EngineService::CreatureTick});
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        imp = new CreatureFactory(vyk::String::FromText("imp"), nullptr, nullptr, vyk::String(), nullptr,
                                  vyk::String(), vyk::String(), {}, nullptr, {});
    }
    std::optional<EngineScope> engine;
    // The class births succeed with; it lives for the run.
    CreatureFactory* imp = nullptr;
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 2)
        return 0;
    const int32_t functionCount = GameAnimEvents::kEventCount + GameAnimEvents::kTransitionCount + 1;
    const int32_t function = data[0] % functionCount;
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;

    // Cells of five bytes: a tag and a 32-bit value. Pointer cells point at real data.
    float floats[4] = {};
    std::vector<ArgData> cells;
    while (size >= 5 && cells.size() < 12) {
        ArgData cell{};
        cell.type = kTags[data[0] % std::size(kTags)];
        uint32_t word;
        std::memcpy(&word, data + 1, 4);
        if (cell.type == ArgData::kInteger || cell.type == ArgData::kFloat)
            cell.value.integer = int32_t(word);
        else if (cell.type == ArgData::kString)
            cell.value.text = (word & 8) ? nullptr : kTexts[word % std::size(kTexts)];
        else if (cell.type >= ArgData::kStructure) {
            std::memcpy(&floats[word % 4], &word, 4);
            cell.value.pointer = floats;
        } else
            cell.value.pointer = nullptr;
        cells.push_back(cell);
        data += 5;
        size -= 5;
    }
    cells.push_back(ArgData{{}, ArgData::kEnd});

    RecordingBehavior* behavior = nullptr;
    RecordingBehavior* guardBehavior = nullptr;
    Creature* creature = Make("malrek", &behavior);
    Creature* guard = Make("guard", &guardBehavior);
    behavior->answers = flags & 1;
    behavior->target = (flags & 2) ? guard : nullptr;
    guardBehavior->answers = flags & 4;
    void* owner = static_cast<vyk::AnimOwner*>(creature);

    if (function < GameAnimEvents::kEventCount) {
        GameAnimEvents::kEvents[function](cells.data(), owner);
    } else if (function < GameAnimEvents::kEventCount + GameAnimEvents::kTransitionCount) {
        vyk::AnimStateMachine machine;
        GameAnimEvents::kTransitions[function - GameAnimEvents::kEventCount](cells.data(), &machine, owner);
    } else {
        GameAnimEvents::kExpressions[0](nullptr, nullptr, cells.data(), nullptr, owner);
    }

    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    tick->ClearAllCreatures();
    tick->ResetTimeScales();
    return 0;
}

} // namespace AnimEventFuzz
