#pragma once

#include "game/ui/component/Component.h"

// Poses the entity's light-weight animation at the fraction of the reel it plays (nothing for an entity
// animated otherwise): what a time-settable component does, for components with other bases.
void SetEntityAnimTime(Creature* entity, float fraction);

// A component whose entity's model plays one animation authored from empty to full: a time fraction
// shows a fill level (a bar, a haze).
class AnimTimeSettable : public Component {
public:
    // Sets the time fraction 0.
    virtual void Reset();
    // The animation's time becomes fraction times the length of the reel it plays; the pose follows at once.
    virtual void SetAnimTime(float fraction);

    // The base's Init, then Reset.
    void Init(const InitArgs& args) override;
    using Component::Init;
};
