#pragma once

#include "game/ui/component/Component.h"

// A component that loops the light-weight animation of its own entity by itself, keeping its own time in
// seconds.
class AnimatedComponent : public Component {
public:
    // The time after a step of dt: a sum greater than the length is brought back by the length once (so
    // a sum equal to the length stays, and a step longer than two lengths leaves more than one length).
    static float AdvanceTime(float time, float dt, float length);

    // The base's Init, then time 0.
    void Init(const InitArgs& args) override;
    // Advances the time by the length of the reel the entity's instance plays, sets the instance's time
    // and applies the pose. An entity without a light-weight instance keeps its pose; the time then still
    // runs, unwrapped.
    void Update(float dt) override;

    using Component::Init;
    using Component::Update;

    float Time() const { return m_time; }

private:
    float m_time = 0.0f;
};
