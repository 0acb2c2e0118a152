#pragma once

#include "vykSys/text/String.h"

// Plays the pad's named rumble effects. The game has no rumble effects yet: every name is reported as
// unknown. Tests and the game layer may install their own manager; the default one is used while none is.
class RumbleManager {
public:
    virtual ~RumbleManager() = default;

    // Starts the named effect, stopping running ones of that name.
    virtual void PlayEffect(const vyk::String& name);
    // Stops every running effect of that name.
    virtual void StopEffect(const vyk::String& name);

    static RumbleManager& Instance();
    // Null restores the default manager. The caller keeps ownership.
    static void SetInstance(RumbleManager* manager);
};
