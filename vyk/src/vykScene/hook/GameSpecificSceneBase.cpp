/*
 * Finds the scene's side of the installed hook by a run-time type check on each call.
 */
#include "vykScene/hook/GameSpecificSceneBase.h"


GameSpecificSceneBase* GameSpecificSceneBase::Instance()
{
    return dynamic_cast<GameSpecificSceneBase*>(GameSpecificBase::Instance());
}
