#pragma once

#include "game/script/classes/Screaturescript.h"
#include "game/scriptclasses/world/_Sabcsuperjumppath.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/containers/RefCountPtr.h"

class Scameratransition;

// The engine side of "abcsuperjumppath": one super-jump path, which the region keeper's script adds to its
// region. A new path flies in without a transition and back out on a runway.
class Sabcsuperjumppath : public _Sabcsuperjumppath {
public:
    explicit Sabcsuperjumppath(vyk::ScriptType* type);

    // The path this object describes; the script object and the keepers that add it hold it.
    vyk::SuperJumpPathInfo* Path() const { return m_path.Get(); }

    // Natives: the transition of the camera script object, or none after a message for Null.
    void SetInTransition(Scameratransition* value);
    void SetOutTransition(Scameratransition* value);

private:
    vyk::RefCountPtr<vyk::SuperJumpPathInfo> m_path;
};
