#pragma once

#include "vykAnim/lookup/LipSyncSource.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class AnimFuncStateEntity;
struct AnimFuncState;
struct AnimStateMachine;
struct AnimTransition;
struct ArgData;

// The base of the factories of function states, the states that drive bones procedurally. Compiled
// animations name a factory by its number in the function lookup; each factory has one static instance,
// so that the lookup can answer its number from its address. The function states themselves belong to
// the animation runtime, which also defines the engine's factories' Create.
class AnimFuncStateFactory {
public:
    explicit AnimFuncStateFactory(const char* name) : m_name(name) {}
    virtual ~AnimFuncStateFactory() = default;
    AnimFuncStateFactory(const AnimFuncStateFactory&) = delete;
    AnimFuncStateFactory& operator=(const AnimFuncStateFactory&) = delete;

    const char* Name() const { return m_name; }
    // The function state's new entity for the machine, reading its arguments; null when the factory
    // makes none.
    virtual AnimFuncStateEntity* Create(const AnimFuncState* /*state*/, AnimStateMachine* /*machine*/,
                                        const AnimTransition* /*transition*/, const ArgData* /*args*/)
    {
        return nullptr;
    }

private:
    const char* m_name;
};

// The engine's factories, in the order of their numbers.
class worldOrientAFSFactory : public AnimFuncStateFactory {
public:
    worldOrientAFSFactory() : AnimFuncStateFactory("worldOrient") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class worldOrientBlendAFSFactory : public AnimFuncStateFactory {
public:
    worldOrientBlendAFSFactory() : AnimFuncStateFactory("worldOrientBlend") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class worldAFSFactory : public AnimFuncStateFactory {
public:
    worldAFSFactory() : AnimFuncStateFactory("world") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class localAFSFactory : public AnimFuncStateFactory {
public:
    localAFSFactory() : AnimFuncStateFactory("local") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class NoiseBlendAFSFactory : public AnimFuncStateFactory {
public:
    NoiseBlendAFSFactory() : AnimFuncStateFactory("NoiseBlend") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class CrossBlendAFSFactory : public AnimFuncStateFactory {
public:
    CrossBlendAFSFactory() : AnimFuncStateFactory("CrossBlend") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class driveClipTimeAFSFactory : public AnimFuncStateFactory {
public:
    driveClipTimeAFSFactory() : AnimFuncStateFactory("driveClipTime") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
class randomClipTimeAFSFactory : public AnimFuncStateFactory {
public:
    randomClipTimeAFSFactory() : AnimFuncStateFactory("randomClipTime") {}
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;
};
// Binds the speaker that game code named last: SetPending before the state is requested.
class LipSyncAFSFactory : public AnimFuncStateFactory {
public:
    LipSyncAFSFactory() : AnimFuncStateFactory("LipSync") {}
    // Takes the pending speaker, who is then pending no more.
    AnimFuncStateEntity* Create(const AnimFuncState* state, AnimStateMachine* machine,
                                const AnimTransition* transition, const ArgData* args) override;

    void SetPending(LipSyncSource* speaker, int32_t mouthChannel)
    {
        m_pendingSpeaker = speaker;
        m_pendingChannel = mouthChannel;
    }

private:
    RefCountPtr<LipSyncSource> m_pendingSpeaker;
    int32_t m_pendingChannel = 0;
};

} // namespace vyk
