/*
 * Keeps a tree of UI elements and passes frame updates, drawing, activation and the current UI
 * down it. AddChild and RemoveChild change the parent pointer and the child list together, and the
 * tree walks rely on the two agreeing. The entity is optional: without one, the entity steps are
 * skipped and the children are still walked.
 */
#include "game/ui/component/Component.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"

Component::Component() : m_children(vyk::AllocKind::Ui) {}

Component::~Component()
{
    // Children outlive this component, so their back pointers are cleared first. Removal from the
    // parent then runs AttachToUI(nullptr), which still reaches these children through m_children.
    for (Component* child : m_children)
        child->m_parent = nullptr;
    if (m_parent)
        m_parent->RemoveChild(this);
}

void Component::Init(const InitArgs& /*args*/)
{
    if (Creature* entity = Entity()) {
        entity->SetFlags(Creature::kUIEntity);
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::ProcessMsgName(), entity);
    }
    m_visible = true;
}

void Component::Update(float /*dt*/) {}

void Component::Draw()
{
    if (Creature* entity = Entity())
        entity->Draw(vyk::RenderDevice::Instance());
}

void Component::SetTransform(const vyk::Matrix& transform)
{
    m_transform = transform;
    if (Creature* entity = Entity())
        entity->SetTransform(transform);
}

const vyk::Matrix& Component::GetTransform() const
{
    return m_transform;
}

vyk::Matrix Component::GetWorldMatrix() const
{
    vyk::Matrix matrix;
    if (Creature* entity = Entity())
        matrix = entity->GetStartMatrix();
    return matrix;
}

void Component::SetVisible(bool visible)
{
    m_visible = visible;
}

bool Component::IsVisible() const
{
    // Visibility is worked out up the parent chain on each call, so hiding a parent leaves the
    // children's own flags as they were.
    return m_visible && (!m_parent || m_parent->IsVisible());
}

void Component::OnActivate() {}

void Component::OnAttach(UI* /*ui*/) {}

void Component::AddChild(Component* child)
{
    if (!child || HasChild(child))
        return;
    // A child has one parent at most. Moving it calls OnAttach twice, first with null and then
    // with the new UI, even when both parents share one UI.
    if (child->m_parent)
        child->m_parent->RemoveChild(child);
    m_children.Add(child);
    child->m_parent = this;
    child->AttachToUI(m_ui);
}

void Component::RemoveChild(Component* child)
{
    for (int32_t i = 0; i < m_children.Count(); ++i) {
        if (m_children[i] == child) {
            // Detaching comes first, so OnAttach(nullptr) still sees the old parent.
            child->AttachToUI(nullptr);
            child->m_parent = nullptr;
            m_children.RemoveAt(i);
            return;
        }
    }
}

void Component::AttachToUI(UI* ui)
{
    m_ui = ui;
    OnAttach(ui);
    for (Component* child : m_children)
        child->AttachToUI(ui);
}

void Component::UpdateTree(float dt)
{
    Update(dt);
    // Runnables take the address of the frame time, as the hook's do.
    Run(reinterpret_cast<uintptr_t>(&dt));
    // A child may take itself or a sibling out while it updates: walk a copy.
    const vyk::Array<Component*> children = m_children;
    // HasChild looks in the live list and only compares pointers, so a child removed or deleted
    // earlier in the pass is skipped. One added during the loop waits for the next pass.
    for (Component* child : children) {
        if (HasChild(child))
            child->UpdateTree(dt);
    }
}

void Component::DrawTree()
{
    if (!IsVisible())
        return;
    Draw();
    for (Component* child : m_children)
        child->DrawTree();
}

void Component::ActivateTree()
{
    OnActivate();
    for (Component* child : m_children)
        child->ActivateTree();
}

bool Component::HasChild(const Component* child) const
{
    for (const Component* own : m_children) {
        if (own == child)
            return true;
    }
    return false;
}

Creature* Component::Entity() const
{
    return static_cast<Creature*>(GetCreature());
}

vyk::String Component::Name()
{
    return vyk::String::FromText("Component");
}
