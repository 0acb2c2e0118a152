#pragma once

#include "game/camera/GameCamera.h"
#include "game/camera/_Scamerashake.h"

// The engine side of "camerashake": a shake value a script hands to GameCamera.SetShake, held in the
// object itself. A plain camera shake is disabled and still.
class Scamerashake : public _Scamerashake, public CameraShakeInfo {
public:
    explicit Scamerashake(vyk::ScriptType* type);
};
