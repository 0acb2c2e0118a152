#pragma once

namespace vyk {

class AnimFuncStateEntity;
struct AnimFuncState;
struct AnimStateMachine;
struct AnimTransition;
struct ArgData;

// The base of the factories of function states, the states that drive bones procedurally. Compiled
// animations name a factory by its number in the function lookup; each factory has one static instance,
// so that the lookup can answer its number from its address. The function states themselves belong to
// the animation runtime.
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
};
class worldOrientBlendAFSFactory : public AnimFuncStateFactory {
public:
    worldOrientBlendAFSFactory() : AnimFuncStateFactory("worldOrientBlend") {}
};
class worldAFSFactory : public AnimFuncStateFactory {
public:
    worldAFSFactory() : AnimFuncStateFactory("world") {}
};
class localAFSFactory : public AnimFuncStateFactory {
public:
    localAFSFactory() : AnimFuncStateFactory("local") {}
};
class NoiseBlendAFSFactory : public AnimFuncStateFactory {
public:
    NoiseBlendAFSFactory() : AnimFuncStateFactory("NoiseBlend") {}
};
class CrossBlendAFSFactory : public AnimFuncStateFactory {
public:
    CrossBlendAFSFactory() : AnimFuncStateFactory("CrossBlend") {}
};
class driveClipTimeAFSFactory : public AnimFuncStateFactory {
public:
    driveClipTimeAFSFactory() : AnimFuncStateFactory("driveClipTime") {}
};
class randomClipTimeAFSFactory : public AnimFuncStateFactory {
public:
    randomClipTimeAFSFactory() : AnimFuncStateFactory("randomClipTime") {}
};
class LipSyncAFSFactory : public AnimFuncStateFactory {
public:
    LipSyncAFSFactory() : AnimFuncStateFactory("LipSync") {}
};

} // namespace vyk
