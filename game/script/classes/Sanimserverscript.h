#pragma once

#include "game/script/classes/Sbasecreaturescript.h"
#include "game/script/classes/_Sanimserverscript.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

namespace vyk {
class AnimReel;
}

// The engine side of "animserverscript": it loads the exported cinematic of its creature's class, which
// lives under "levels", hands it to the creature's animation instance to play, and holds at most one at a
// time until it is unloaded or the object goes.
class Sanimserverscript : public _Sanimserverscript {
public:
    explicit Sanimserverscript(vyk::ScriptType* type);
    ~Sanimserverscript() override;

    // The path of a class's cinematic: "levels/" and the name when it holds no separator, else "levels"
    // and the name from its first '/' or '\' on.
    static vyk::String CinematicPath(const vyk::String& className);

    const vyk::AnimReel* Cinematic() const { return m_cinematic.Get(); }

    // Natives. A second load without an unload says so and keeps the first cinematic, handing nothing over
    // again. Without an animation instance on the creature it says so and keeps the cinematic all the same.
    void LoadCinematic(int32_t unused);
    void UnloadCinematic();

private:
    vyk::RefCountPtr<vyk::AnimReel> m_cinematic;
};
