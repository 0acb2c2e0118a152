#pragma once

#include "vykAnim/lookup/AnimPriority.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykScene/bone/BoneFuncStates.h"

#include <cstdint>
#include <memory>

namespace vyk {
class AnimInst;
class AnimationInst;
} // namespace vyk

// The bones a handle's function state wins, by priority per bone; the handle owns it.
struct BonePriorityDelete {
    void operator()(vyk::AnimPriority* table) const;
};
using BonePriorityTable = std::unique_ptr<vyk::AnimPriority, BonePriorityDelete>;

// What the three bone handles share: each takes one state machine of an animation instance, starts one
// of the two bone function states (Entity, made by its factory) on it and is called back by the entity
// once per animation update. Deleting a handle takes its function state off the machine, so that the
// update never calls a freed handle; an entity the machine destroys first tells the handle, which then
// leaves the machine alone.
template <class Entity>
class BoneHandle : public vyk::updateCallbackBase {
public:
    ~BoneHandle() override;

    void EntityDestroyed() override { m_entity = nullptr; }

    // Null without an animation instance with machines, and once the machine has left the function state.
    Entity* GetEntity() const { return m_entity; }
    const vyk::AnimFuncState& GetFuncState() const { return m_funcState; }

protected:
    // Takes machine `machine` (0 to 15) of the instance, made when it does not exist yet, and starts the
    // factory's function state on it with the priority table data, which the handle takes (null: every
    // bone at priority 0). An instance without machines, or a machine number outside 0 to 15, leaves the
    // handle without an entity.
    BoneHandle(vyk::AnimFuncStateFactory& factory, int32_t machine, vyk::AnimationInst* instance,
               vyk::AnimPriority* data);

    // The instance of the machine while the entity lives, else null.
    vyk::AnimInst* LiveInstance() const { return m_entity ? m_instance : nullptr; }

    BonePriorityTable m_data;
    vyk::AnimFuncState m_funcState;
    Entity* m_entity = nullptr;

private:
    vyk::AnimInst* m_instance = nullptr;
    vyk::AnimStateMachine* m_machine = nullptr;
};

extern template class BoneHandle<vyk::boneOrientAFSEntity>;
extern template class BoneHandle<vyk::boneControlAFSEntity>;
