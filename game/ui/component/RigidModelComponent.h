#pragma once

#include "game/ui/component/Component.h"

#include <memory>

namespace vyk {
class AnimModelInst;
class CellMarker;
} // namespace vyk

// A component without an entity that draws a rigid model: the model of a cell group's marker, placed at
// the marker.
class RigidModelComponent : public Component {
public:
    // The marker's model at its transform; nothing to draw when the marker has no model.
    explicit RigidModelComponent(const vyk::CellMarker& marker);
    ~RigidModelComponent() override;

    void Draw() override;
    void SetTransform(const vyk::Matrix& transform) override;
    vyk::Matrix GetWorldMatrix() const override;

    vyk::AnimModelInst& ModelInstance() { return *m_model; }

private:
    std::unique_ptr<vyk::AnimModelInst> m_model;
    vyk::Matrix m_placement;
};
