/*
 * Starts platform moves for the script, marks the creature's collision and vouches for it as a
 * platform. A move starts only through PlayAnimation; StartAnimation just logs a message.
 */
#include "game/scriptclasses/world/Splatformscript.h"

#include "game/messages/ZR2Msg.h"
#include "game/world/platforms/PlatformMoveBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

namespace {

// The collision category that marks a platform.
constexpr uint32_t kPlatformCategory = 0x200;

} // namespace

bool Splatformscript::HandleMsg(vyk::Msg& msg)
{
    if (_Splatformscript::HandleMsg(msg))
        return true;
    // Only the yes is given here: the message's own fields stay as the inherited handling left
    // them.
    return dynamic_cast<GetPlatformMotionMsg*>(&msg) || msg.Name() == IsPlatformMsg::ClassName();
}

void Splatformscript::SetupLighting(bool /*flag*/)
{
    // 0x200 is 512, the same value Sanimblockablescript names kBlockerCategory, so the bit alone
    // does not tell a platform from a blocking door.
    if (Creature* creature = GetCreatureOf())
        vyk::AddCollisionFlags(creature, kPlatformCategory, 0);
}

vyk::Sequence* Splatformscript::PlayAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& animation,
                                              int32_t /*unused*/)
{
    const PlatformMoveInitData record{animation};
    return StartBehavior(vyk::CreateBehaviorOf<PlatformMoveBehavior>, &record);
}

void Splatformscript::StartAnimation(const vyk::String& /*stateName*/)
{
    DebugPrint("start animation not supported in platform script, use play animation instead");
}
