#include "vykScene/bone/BoneHandle.h"

#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"

void BonePriorityDelete::operator()(vyk::AnimPriority* table) const
{
    table->FreeValues();
    delete table;
}

template <class Entity>
BoneHandle<Entity>::BoneHandle(vyk::AnimFuncStateFactory& factory, int32_t machine, vyk::AnimationInst* instance,
                               vyk::AnimPriority* data)
    : m_data(data)
{
    m_funcState.factory = &factory;
    m_funcState.priority = data;
    auto* machines = dynamic_cast<vyk::AnimInst*>(instance);
    if (!machines || machine < 0 || machine >= vyk::AnimMachineInstance::kMachineCount)
        return;
    m_instance = machines;
    m_machine = machines->GetMachine(machine);
    // A function state already there gives way, as it does to one the state graph starts.
    m_machine->DestroyFuncState();
    m_entity = static_cast<Entity*>(factory.Create(&m_funcState, m_machine, nullptr, nullptr));
    m_machine->funcState = m_entity;
    m_entity->SetCallback(this);
}

template <class Entity>
BoneHandle<Entity>::~BoneHandle()
{
    if (!m_entity)
        return;
    m_entity->SetCallback(nullptr);
    // The entity takes its filter manager out of the instance's holder as it goes.
    m_machine->DestroyFuncState();
}

template class BoneHandle<vyk::boneOrientAFSEntity>;
template class BoneHandle<vyk::boneControlAFSEntity>;
