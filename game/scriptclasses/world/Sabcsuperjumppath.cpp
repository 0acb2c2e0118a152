/*
 * Builds the path record behind a script's super-jump object and lets the script replace the
 * camera transition at either end.
 */
#include "game/scriptclasses/world/Sabcsuperjumppath.h"

#include "game/camera/transition/RunwayCameraTransition.h"
#include "game/camera/transition/Scameratransition.h"
#include "vykSys/log/DebugLog.h"

Sabcsuperjumppath::Sabcsuperjumppath(vyk::ScriptType* type)
    : _Sabcsuperjumppath(type), m_path(new vyk::SuperJumpPathInfo)
{
    // Set here so that a script which never chooses an out transition still has one.
    m_path->outTransition = vyk::RefCountPtr<vyk::RefCount>(new RunwayCameraTransition);
}

void Sabcsuperjumppath::SetInTransition(Scameratransition* value)
{
    if (!value)
        DebugPrint("ABCSuperJump.SetInTransition(CameraTransition value): value == Null\n");
    // The null check only logs; the assignment still runs and drops any transition held before.
    m_path->inTransition = vyk::RefCountPtr<vyk::RefCount>(value ? value->GetTransition() : nullptr);
}

void Sabcsuperjumppath::SetOutTransition(Scameratransition* value)
{
    if (!value)
        DebugPrint("ABCSuperJump.SetOutTransition(CameraTransition value): value == Null\n");
    // Null clears the runway default as well.
    m_path->outTransition = vyk::RefCountPtr<vyk::RefCount>(value ? value->GetTransition() : nullptr);
}
