#pragma once

#include "vykAnim/lookup/AnimFuncStateFactory.h"
#include "vykAnim/runtime/FunctionStates.h"
#include "vykSys/math/Quat.h"

#include <cstdint>

// The game's two bone function states. Both take over the bones their machine wins, as the engine's
// bone-controlling kinds do, and hand the per-update work to a callback: the bone handle that started
// them. boneOrient blends the bones toward a world orientation, boneControl places them at world matrices.

namespace vyk {

class WorldMatrixMap;
class WorldOrientBlendMatrixMap;

// What a bone function state calls once per animation update.
class updateCallbackBase {
public:
    updateCallbackBase() = default;
    virtual ~updateCallbackBase() = default;
    updateCallbackBase(const updateCallbackBase&) = delete;
    updateCallbackBase& operator=(const updateCallbackBase&) = delete;

    // step points at the update's time step in seconds, which the callee may overwrite; extra is what the
    // animation update passes along (its owner). 0.
    virtual int32_t Update(float* step, void* extra) = 0;
    // The entity that calls back is being destroyed (its machine left the function state, or the
    // instance went): no call follows, and the callee must not reach the entity again.
    virtual void EntityDestroyed() {}
};

// A bone function state whose update goes to the callback, which hears when the entity goes.
template <class Base>
class CallbackAFSEntity : public Base {
public:
    using Base::Base;
    ~CallbackAFSEntity() override
    {
        if (m_callback)
            m_callback->EntityDestroyed();
    }

    // No motion; the callback's step, or the whole step consumed without a callback. 0.
    int32_t Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner) override;

    // Null: none.
    void SetCallback(updateCallbackBase* callback) { m_callback = callback; }
    updateCallbackBase* GetCallback() const { return m_callback; }

private:
    updateCallbackBase* m_callback = nullptr;
};

// Blends its machine's bones toward one world orientation, by per-bone and overall weights. Every bone it
// prepares starts at the default orientation (BoneOrientDefault) until the callback sets another.
class boneOrientAFSEntity : public CallbackAFSEntity<worldOrientBlendAFSEntity> {
public:
    boneOrientAFSEntity(const AnimFuncState* state, AnimStateMachine* machine);

    // Called whenever the instance's managers change.
    void Rebind() override { Setup(); }
    // Every joint the machine wins gets a blend entry from the manager it would show without this state,
    // keeping its weight (1.0 for a new entry); bones report priority -127 meanwhile.
    void Setup();

    // Null once the filter manager that owned it is gone.
    WorldOrientBlendMatrixMap* GetBlendMap() const;
};

// Places its machine's bones at the world matrices of its map; the other bones follow their parents.
class boneControlAFSEntity : public CallbackAFSEntity<BoneFuncStateEntity> {
public:
    boneControlAFSEntity(const AnimFuncState* state, AnimStateMachine* machine);

    // Null once the filter manager that owned it is gone.
    WorldMatrixMap* GetWorldMap() const;
};

class boneOrientAFSFactory : public AnimFuncStateFactory {
public:
    boneOrientAFSFactory() : AnimFuncStateFactory("boneOrient") {}
    // A new boneOrientAFSEntity, installed on the machine; the transition and arguments are not read.
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};

class boneControlAFSFactory : public AnimFuncStateFactory {
public:
    boneControlAFSFactory() : AnimFuncStateFactory("boneControl") {}
    // A new boneControlAFSEntity, installed on the machine; the transition and arguments are not read.
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};

// The one instance of each factory.
extern boneOrientAFSFactory g_boneOrientAFSFactory;
extern boneControlAFSFactory g_boneControlAFSFactory;
// The two factories, boneOrient first: the game's function lookup serves the first of them.
extern AnimFuncStateFactory* const g_boneAFSFactories[2];

// The orientation a boneOrient state gives the bones it prepares; the identity unless set.
const Quat& BoneOrientDefault();
void SetBoneOrientDefault(const Quat& orientation);

} // namespace vyk
