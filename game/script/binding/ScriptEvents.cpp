/*
 * Resolves class, member and state names to keys through the script manager's name table and asks
 * a script object about them, with a plain "none" answer when a step fails. The checkpoint
 * broadcast builds on this: it walks the creatures of the loaded common regions and raises the
 * matching event on each one's script.
 */
#include "game/script/binding/ScriptEvents.h"

#include "game/save/CheckpointID.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionManager.h"
#include "vykScript/core/ScriptManager.h"

#include <cstring>

namespace {

// The script classes that hear of checkpoints, with the column of their event.
struct CheckpointEvent {
    const char* className;
    int32_t column;
};
// Order matters: a script takes the first row that raises an event, and a row whose event its
// current state lacks falls through to the next.
constexpr CheckpointEvent kCheckpointEvents[] = {{"zr2creaturescript", 21}, {"monsterscript", 13}};

} // namespace

bool scriptbind::IsOfClass(const vyk::ScriptObject& object, const char* className)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // The name is looked up as given, without lowering; a negative key means no script manager or
    // an unknown name.
    const int32_t key = scripts ? scripts->Names().Find(className, uint32_t(std::strlen(className))) : -1;
    return key >= 0 && object.IsA(uint16_t(key));
}

uint8_t* scriptbind::MemberSlot(const vyk::ScriptObject& object, const char* member)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const int32_t key = scripts ? scripts->Names().Find(member, uint32_t(std::strlen(member))) : -1;
    uint32_t offset = 0;
    // The key is tested before it is narrowed to 16 bits, since -1 would otherwise turn into
    // 65535.
    if (key < 0 || !object.Data() || !object.FindDataOffset(uint16_t(key), offset))
        return nullptr;
    return object.Data() + offset;
}

int32_t scriptbind::StateIndex(const vyk::ScriptObject& object, const char* state)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const int32_t key = scripts ? scripts->Names().Find(state, uint32_t(std::strlen(state))) : -1;
    int32_t index = -1;
    if (key < 0 || !object.FindState(uint16_t(key), index))
        return -1;
    return index;
}

bool scriptbind::BoolMember(const vyk::ScriptObject& object, const char* member)
{
    const uint8_t* slot = MemberSlot(object, member);
    return slot && *slot != 0;
}

void BroadcastCheckpointToScripts(const CheckpointID& reached)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    if (!regions)
        return;
    // Each script takes the checkpoint as a script variable would hold it: a slot with the value.
    CheckpointID checkpoint = reached;
    // There are two levels here: the word holds the address of the local copy and the slot holds
    // the address of the word, so both locals must live until the last event has run.
    vyk::ScriptWord word = vyk::ScriptWord(&checkpoint);
    const scriptwords::NativeSlot<CheckpointID> slot{&word};
    vyk::Array<RegionDBase*> common(vyk::AllocKind::Creature);
    regions->LoadedCommonRegions(common);
    for (RegionDBase* region : common) {
        for (Creature* creature : region->CollectActorCreatures()) {
            vyk::ScriptObject* script = creature->Script();
            if (!script)
                continue;
            for (const CheckpointEvent& event : kCheckpointEvents)
                if (scriptbind::RaiseEvent(*script, event.className, event.column, slot))
                    break;
        }
    }
}
