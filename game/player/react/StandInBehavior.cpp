#include "game/player/react/StandInBehavior.h"

#include "game/player/react/ReactTables.h"

#include <cstring>

namespace malrek {

int32_t StandInBehavior::Reaction() const
{
    const char* name = ReactTables::BehaviorName(m_tableNumber);
    // A number outside the table has no name and gets the ready reaction.
    return name && std::strcmp(name, "b_run") == 0 ? kRunReaction : kReadyReaction;
}

void StandInBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    RunReaction(Reaction());
    msg.dt = 0.0f;
}

} // namespace malrek
