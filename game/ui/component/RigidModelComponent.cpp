/*
 * Draws a model it owns in place of an entity, forwarding transform changes to it while
 * remembering the marker's placement.
 */
#include "game/ui/component/RigidModelComponent.h"

#include "vykRender/model/AnimModelInst.h"
#include "vykScene/world/CellMarker.h"

RigidModelComponent::RigidModelComponent(const vyk::CellMarker& marker)
    : m_model(new (vyk::AllocKind::Ui) vyk::AnimModelInst(marker.transform, marker.model.Get(), nullptr)),
      m_placement(marker.transform)
{
    Component::SetTransform(marker.transform);
}

RigidModelComponent::~RigidModelComponent() = default;

void RigidModelComponent::Draw()
{
    m_model->Draw();
}

void RigidModelComponent::SetTransform(const vyk::Matrix& transform)
{
    Component::SetTransform(transform);
    m_model->SetTransform(transform);
}

vyk::Matrix RigidModelComponent::GetWorldMatrix() const
{
    // SetTransform leaves this value alone, so it still gives the marker's transform after the
    // model has moved.
    return m_placement;
}
