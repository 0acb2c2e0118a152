#pragma once

#include "game/ui/component/Component.h"

namespace vyk {
struct Vec4;
}

// The colour override of the entity's model, set or removed and committed (nothing without a model): what
// a colour-settable component does, for components with other bases.
void SetEntityColor(Creature* entity, const vyk::Vec4& rgba);
void ResetEntityColor(Creature* entity);

// A component that tints its entity's model: the colour is the model instance's colour override.
class ColorSettable : public Component {
public:
    // Removes the override.
    virtual void ResetColor();
    virtual void SetColor(const vyk::Vec4& rgba);

    // The base's Init, then ResetColor.
    void Init(const InitArgs& args) override;
    using Component::Init;
};
