#pragma once

#include "game/scriptclasses/hud/_Shudhintpopup.h"

class HUDHintPopup;
class Shudhint;

// The engine side of "hudhintpopup", the script of the hint popup's creature: it pushes and removes the
// hints that scripts hold.
class Shudhintpopup : public _Shudhintpopup {
public:
    explicit Shudhintpopup(vyk::ScriptType* type) : _Shudhintpopup(type) {}

    // The popup that is this script's creature's top behaviour; null when it is none.
    HUDHintPopup* GetPopup() const;

    // The natives of "hudhintpopup": a null hint is reported and leaves the popup alone.
    void PushHint(Shudhint* h);
    void RemoveHint(Shudhint* h);
    void ClearHints();
    bool IsPopupRunning();
};
