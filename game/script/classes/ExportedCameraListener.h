#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

class ExportedCamera;

namespace vyk {
class ScriptObject;
}

// Who hears of an exported camera's shot: its start, its end, an early stop and each animation
// checkpoint the camera creature passes. Each notification does nothing unless overridden. Creature
// scripts listen through it, so it lives below the cameras; the camera module tells it how to reach a
// camera's script object.
class ExportedCameraListener : public vyk::RefCount {
public:
    using ScriptLookup = vyk::ScriptObject* (*)(ExportedCamera* camera);

    virtual void Started(ExportedCamera* camera);
    virtual void Ended(ExportedCamera* camera);
    virtual void Stopped(ExportedCamera* camera);
    // checkpoint: the name the animation's checkpoint carries.
    virtual void Checkpoint(ExportedCamera* camera, const vyk::String& checkpoint);

    // The camera's script object; null for null, or before the camera module installed its lookup.
    static vyk::ScriptObject* ScriptOf(ExportedCamera* camera);
    static void SetScriptLookup(ScriptLookup lookup) { s_lookup = lookup; }

private:
    static inline ScriptLookup s_lookup = nullptr;
};
