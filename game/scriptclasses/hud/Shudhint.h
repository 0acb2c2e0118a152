#pragma once

#include "game/hud/HUDHintPopup.h"
#include "game/scriptclasses/hud/_Shudhint.h"
#include "vykSys/containers/RefCountPtr.h"

// The engine side of "hudhint": a script's hold on one hint. The hint stays on the popup while this
// object (or another holder) keeps it.
class Shudhint : public _Shudhint {
public:
    explicit Shudhint(vyk::ScriptType* type) : _Shudhint(type) {}

    // Holds the hint in place of the one before, then starts the object.
    void SetHint(HUDHint* hint);
    HUDHint* GetHint() const { return m_hint.Get(); }

private:
    vyk::RefCountPtr<HUDHint> m_hint;
};
