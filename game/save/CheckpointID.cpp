#include "game/save/CheckpointID.h"

CheckpointID::CheckpointID(const vyk::String& levelName, const vyk::String& checkpointName)
    : levelName(levelName), checkpointName(checkpointName)
{
}
