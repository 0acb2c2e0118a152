#pragma once

#include "vykAnim/runtime/BonePose.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>

namespace vyk {

class Matrix;
struct AnimFuncState;
struct AnimStateMachine;

// A function state: a procedural controller that drives a state machine in place of the state graph's
// sequences, made by its factory when a state's action starts it and destroyed when the machine leaves
// that state. The bone-controlling kinds install a FunctionFilterMgr for their machine.
class AnimFuncStateEntity {
public:
    explicit AnimFuncStateEntity(const AnimFuncState* state) : m_state(state) {}
    virtual ~AnimFuncStateEntity() = default;
    AnimFuncStateEntity(const AnimFuncStateEntity&) = delete;
    AnimFuncStateEntity& operator=(const AnimFuncStateEntity&) = delete;

    // Steps the machine by dt, which is left holding what the step did not consume; result bits as a
    // machine's step gives them.
    virtual int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) = 0;
    // The priority of the function state's table for the key, as the filter managers look it up.
    virtual int32_t GetBonePriority(BoneKey key) const;
    // Called through the function state's filter manager whenever the instance's managers change.
    virtual void Rebind() {}
    // The function state's filter manager is being destroyed before the entity.
    virtual void ManagerDestroyed() {}
    // The function's input values, by number; false, doing nothing, for an input the function lacks.
    virtual bool GetInputValue(int32_t /*input*/, float* /*out*/) const { return false; }
    virtual bool SetInputValue(int32_t /*input*/, float /*value*/) { return false; }

    const AnimFuncState* GetFuncState() const { return m_state; }

protected:
    const AnimFuncState* m_state;
};

// Game code knows a running function state as an animation-function instance.
using AnimFuncInst = AnimFuncStateEntity;

// Where a bone-controlling function state keeps its joints' transforms. Owned by the function state's
// filter manager.
class FunctionMatrixMap {
public:
    FunctionMatrixMap() = default;
    virtual ~FunctionMatrixMap() = default;
    FunctionMatrixMap(const FunctionMatrixMap&) = delete;
    FunctionMatrixMap& operator=(const FunctionMatrixMap&) = delete;

    // True when out is local to the parent joint, false when it already is the joint's world matrix. By
    // default GetBoneTransform through TransformToBoneMatrix with the instance's inverse scales: true.
    virtual bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimStateMachine* machine);
    // The attribute records a function state gives: the defaults.
    virtual void GetGroup3Defaults(float* out);
    virtual void GetGroup2Defaults(float* out);
    virtual void GetGroup1Defaults(float* out);
    virtual void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) = 0;
};

} // namespace vyk
