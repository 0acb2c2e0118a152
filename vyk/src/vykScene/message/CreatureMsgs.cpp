/*
 * Gives the creature-level messages their names and ids; each id is read from the process registry
 * at every call, so it is -1 until start-up registration has taken the ids.
 */
#include "vykScene/message/CreatureMsgs.h"

#include "vykScene/message/MsgTypeRegistry.h"

namespace vyk {

String GetBehaviorCreateFuncMsg::Name() const
{
    static const String name = String::FromText("get_behavior_create_func_msg");
    return name;
}

int32_t GetBehaviorCreateFuncMsg::TypeId() const
{
    return MsgTypeRegistry::Process().CreatureLevelId(CreatureLevelMsg::GetBehaviorCreateFunc);
}

String DeleteBehaviorsMsg::Name() const
{
    return String::FromText("delete_behaviors_msg");
}

int32_t DeleteBehaviorsMsg::TypeId() const
{
    return MsgTypeRegistry::Process().CreatureLevelId(CreatureLevelMsg::DeleteBehaviors);
}

String StartFxMsg::Name() const
{
    static const String name = String::FromText("start_fx_msg");
    return name;
}

int32_t StartFxMsg::TypeId() const
{
    return MsgTypeRegistry::Process().CreatureLevelId(CreatureLevelMsg::StartFx);
}

const String& IsInCombatModeMsg::ClassName()
{
    // Built at the first call and kept until the process exits, so receivers may compare through
    // the returned reference.
    static const String name = String::FromText("is_in_combatmode_msg");
    return name;
}

} // namespace vyk
