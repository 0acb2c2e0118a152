#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Runnable.h"

class Creature;
class UI;

// A UI element: the behaviour of one UI entity (or of none, for a bare grouping component), the runnables
// it drives each frame, and its child components. A tree of components is updated parent first and drawn
// parent first; a hidden component hides its whole subtree. Children are not owned: whoever made a
// component deletes it, after taking it out of its parent.
class Component : public vyk::CreatureBehavior, public vyk::RunnableContainer {
public:
    // The base of every component's init-argument record.
    struct InitArgs {
        virtual ~InitArgs() = default;
    };

    Component();
    ~Component() override;

    // The component's own operations, in this order.
    // Registers the entity as a UI entity (never ticked or drawn by the world: its tree updates and draws
    // it) and makes the component visible. A subclass takes what it needs from its own record here.
    virtual void Init(const InitArgs& args);
    // Called with the frame time before the runnables and the children are updated; empty here.
    virtual void Update(float dt);
    // Draws the component's entity; called only while the component is visible.
    virtual void Draw();
    virtual void SetTransform(const vyk::Matrix& transform);
    virtual const vyk::Matrix& GetTransform() const;
    // The transform the entity was placed with: its start position, rotation and scale; the identity for a
    // component without an entity.
    virtual vyk::Matrix GetWorldMatrix() const;
    virtual void SetVisible(bool visible);
    // The own flag and the parent's visibility.
    virtual bool IsVisible() const;
    // Called on every component of the tree when the tree is activated; empty here.
    virtual void OnActivate();
    // Called with the UI the component is attached to (or null); empty here.
    virtual void OnAttach(UI* ui);

    using vyk::CreatureBehavior::Init;
    using vyk::CreatureBehavior::Update;

    // Appends a child (once) and attaches it to this component's UI.
    void AddChild(Component* child);
    // Detaches the child from the UI (AttachToUI(null)) and removes it; nothing when it is no child.
    void RemoveChild(Component* child);
    // Stores the UI, calls OnAttach, then attaches every child the same way.
    void AttachToUI(UI* ui);

    // One frame of the subtree: Update(dt), the runnables with dt, then each child's subtree.
    void UpdateTree(float dt);
    // Draws the subtree: a visible component draws itself, then its children.
    void DrawTree();
    // OnActivate on the component and then on its subtree.
    void ActivateTree();

    UI* GetUI() const { return m_ui; }
    Component* Parent() const { return m_parent; }
    const vyk::Array<Component*>& Children() const { return m_children; }
    bool HasChild(const Component* child) const;
    // The UI entity whose behaviour this is, null for a bare component.
    Creature* Entity() const;
    bool OwnVisible() const { return m_visible; }

    vyk::String Name() override;

private:
    vyk::Array<Component*> m_children;
    Component* m_parent = nullptr;
    UI* m_ui = nullptr;
    vyk::Matrix m_transform;
    bool m_visible = false;
};
