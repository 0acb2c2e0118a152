#include "game/player/react/StandInBehavior.h"

namespace malrek {

void StandInBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    msg.dt = 0.0f;
}

} // namespace malrek
