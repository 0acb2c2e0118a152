#pragma once

#include "game/scriptclasses/world/_Scheckpointscript.h"
#include "game/scriptclasses/world/_Scollectablescript.h"
#include "game/scriptclasses/world/_Sconveyorscript.h"
#include "game/scriptclasses/world/_Sdoorscript.h"
#include "game/scriptclasses/world/_Sinteractablescript.h"
#include "game/world/interact/InteractableBehavior.h"

// The engine side of "checkpointscript": the checkpoint behaviour calls the script when the checkpoint is
// reached or restored; a hidden checkpoint ("hidden" set) is reached through HiddenTrigger.
class Scheckpointscript : public _Scheckpointscript {
public:
    // The state a hidden checkpoint waits in until its script triggers it.
    static constexpr const char* kWaitState = "waitstate";

    explicit Scheckpointscript(vyk::ScriptType* type) : _Scheckpointscript(type) {}

    // Hands the checkpoint's own creature a checkpoint message, which its behaviour takes as the player
    // reaching it. Misuse is told but does not stop it.
    void HiddenTrigger();
};

// The engine side of "collectablescript": the collectable behaviour calls its script methods.
class Scollectablescript : public _Scollectablescript {
public:
    explicit Scollectablescript(vyk::ScriptType* type) : _Scollectablescript(type) {}
};

// The engine side of "conveyorscript": the conveyor behaviour reads "moving" and "velocity".
class Sconveyorscript : public _Sconveyorscript {
public:
    explicit Sconveyorscript(vyk::ScriptType* type) : _Sconveyorscript(type) {}
};

// The engine side of "doorscript": the door behaviour reads its two locks and raises its two events,
// whose default bodies do nothing.
class Sdoorscript : public _Sdoorscript {
public:
    explicit Sdoorscript(vyk::ScriptType* type) : _Sdoorscript(type) {}

    void OnOpening() {}
    void OnClosed() {}
};

// The engine side of "interactablescript": the script side of its creature's interactable behaviour,
// which it joins at its start and leaves when it goes. "enabled" and "locked" are its members.
class Sinteractablescript : public _Sinteractablescript, public InteractableScriptHook {
public:

    explicit Sinteractablescript(vyk::ScriptType* type) : _Sinteractablescript(type) {}
    ~Sinteractablescript() override;

    // In place of the lighting: becomes the script of the creature's interactable behaviour.
    void SetupLighting(bool flag) override;

    bool IsEnabled() override;
    bool IsLocked() override;
    vyk::String Name() override;
    // Raises "activate" in the current state.
    void InvokeActivate() override { _Sinteractablescript::InvokeActivate(); }

    // Native.
    void Deactivate() {}

private:
    InteractableBehavior* Behavior() const;
};
