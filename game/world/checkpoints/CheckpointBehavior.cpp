#include "game/world/checkpoints/CheckpointBehavior.h"

#include "game/save/CheckpointID.h"
#include "game/save/SavedGameData.h"
#include "game/script/binding/ScriptEvents.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"

vyk::String CheckpointBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

CheckpointID CheckpointBehavior::IdOf(const Creature& checkpoint)
{
    const RegionDBase* region = checkpoint.CurrentRegion();
    return CheckpointID(region ? region->Name() : vyk::String(), checkpoint.Name());
}

bool CheckpointBehavior::HandleDetectorResults(vyk::DetectorResultsMsg& msg)
{
    const Creature* player = vyk::FindPlayerCreature();
    for (uint32_t i = 0; player && !m_triggered && msg.reports && i < msg.results; ++i) {
        if (Creature::AsCreature(msg.reports[i].other.collideable) == player)
            Reach();
    }
    return true;
}

bool CheckpointBehavior::HandleCheckpoint(CheckpointMsg&)
{
    if (!m_triggered)
        Reach();
    return true;
}

bool CheckpointBehavior::HandleRestoreGame(RestoreGameMsg& msg)
{
    const auto* checkpoint = static_cast<Creature*>(GetCreature());
    if (!msg.game || !checkpoint || m_triggered)
        return true;
    // A game saved at the level's start (order 0) or at an unknown checkpoint passed none.
    const float saved = msg.game->checkpoint.order;
    if (saved > 0.0f && IdOf(*checkpoint).order <= saved)
        Close(kRestoredColumn);
    return true;
}

void CheckpointBehavior::Reach()
{
    auto* checkpoint = static_cast<Creature*>(GetCreature());
    Creature* player = vyk::FindPlayerCreature();
    if (!checkpoint || !player)
        return;
    const CheckpointID id = IdOf(*checkpoint);
    // The player restarts where the checkpoint stands, facing its way: a game saved here loads here.
    vyk::Matrix restart;
    restart.SetEulerTranslation(checkpoint->Rotation(), checkpoint->Position());
    CheckpointMsg reached;
    reached.checkpoint = &id;
    reached.transform = &restart;
    player->HandleMsg(reached);
    Close(kReachedColumn);
}

void CheckpointBehavior::Close(int32_t column)
{
    auto* checkpoint = static_cast<Creature*>(GetCreature());
    m_triggered = true;
    if (!checkpoint)
        return;
    // The script's own method, whatever state it is in.
    vyk::ScriptObject* script = checkpoint->Script();
    if (script && scriptbind::IsOfClass(*script, kScriptClass))
        if (const vyk::ScriptMethod* method = script->GetMethod(0, column))
            scriptbind::Invoke<void>(*script, method);
    vyk::RemoveCollideable(checkpoint);
}
