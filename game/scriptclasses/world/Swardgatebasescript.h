#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Swardgatebasescript.h"
#include "game/world/wardgates/WardgateBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"

// The engine side of "wardgatebasescript": whether the gate is active (it is from its creation) and the
// vampires it watches besides the player, kept sorted and once each. The list holds weak handles: a
// creature deleted meanwhile drops out. The gate's behaviour reads both.
class Swardgatebasescript : public _Swardgatebasescript, public WardgateScriptHook {
public:
    explicit Swardgatebasescript(vyk::ScriptType* type) : _Swardgatebasescript(type) {}

    bool IsGateActive() const override { return m_active != 0; }
    // The creatures of the list that still live, in list order.
    vyk::Array<Creature*> DetectedCreatures() const override;

    // Natives.
    void AddDetectedVampire(const vyk::String& name);
    void RemoveDetectedVampire(const vyk::String& name);
    void ClearDetectedVampires() { m_detected.Clear(); }
    void ActivateGate() { m_active = 1; }
    void DeactivateGate() { m_active = 0; }

private:
    void DropDeleted();

    vyk::Array<WeakCreature> m_detected{vyk::AllocKind::ScriptInst};
    uint8_t m_active = 1;
};
