#pragma once

#include "game/camera/_Ssimplecamerashake.h"

// The engine side of "simplecamerashake": the simple shake, enabled, strength 50, second value 10 and a
// blend time of 2 seconds until its natives set them.
class Ssimplecamerashake : public _Ssimplecamerashake {
public:
    static constexpr float kDefaultStrength = 50.0f;
    static constexpr float kDefaultSecondValue = 10.0f;
    static constexpr float kDefaultBlendTime = 2.0f;

    explicit Ssimplecamerashake(vyk::ScriptType* type);

    void SetShakeStrength(float value) { amplitude = value; }
    void SetShakeSecondValue(float value) { parameter2 = value; }
    void SetShakeBlendTime(float value) { duration = value; }
};
