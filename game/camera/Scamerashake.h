#pragma once

#include "game/camera/GameCamera.h"
#include "game/script/NativeTable.h"
#include "game/script/classes/Sbasescript.h"

// The engine side of "camerashake": a shake value a script hands to GameCamera.SetShake, held in the
// object itself. A plain camera shake is disabled and still.
class Scamerashake : public Sbasescript, public CameraShakeInfo {
public:
    explicit Scamerashake(vyk::ScriptType* type);
};

// The engine side of "simplecamerashake": the simple shake, enabled, strength 50, second value 10 and a
// blend time of 2 seconds until its natives set them: 0 SetShakeStrength, 1 SetShakeSecondValue,
// 2 SetShakeBlendTime (one float each).
class Ssimplecamerashake : public Scamerashake {
public:
    static constexpr float kDefaultStrength = 50.0f;
    static constexpr float kDefaultSecondValue = 10.0f;
    static constexpr float kDefaultBlendTime = 2.0f;

    explicit Ssimplecamerashake(vyk::ScriptType* type);
};

// "camerashake" binds no natives.
class ScamerashakeFactory : public NativeTableFactory<Scamerashake> {
public:
    static constexpr const char* kClassName = "camerashake";

    ScamerashakeFactory() : NativeTableFactory(kClassName) {}
};

class SsimplecamerashakeFactory : public NativeTableFactory<Ssimplecamerashake> {
public:
    static constexpr const char* kClassName = "simplecamerashake";
    static constexpr int32_t kNativeCount = 3;

    SsimplecamerashakeFactory();
};
