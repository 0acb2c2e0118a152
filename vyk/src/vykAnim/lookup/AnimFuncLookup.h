#pragma once

#include "vykAnim/lookup/AnimFuncStateFactory.h"

#include <cstdint>

namespace vyk {

class AnimData;
class ResourceInput;
struct AnimStateMachine;
struct AnimTables;
struct ArgData;

// The functions an animation script calls, by kind. An argument list is the run of ArgData entries of
// the call.
// Kind 0: run when a transition fires, with the object the runtime passes along with the actions.
using AnimActionFunc = void (*)(const ArgData* args, AnimStateMachine* machine, void* owner);
// Kind 2: fired at clip times, with the object the runtime passes along with the events.
using AnimEventFunc = void (*)(const ArgData* args, void* object);
// Kind 3: decides a transition. first and second are passed through from the caller to nested tests.
using AnimTestFunc = bool (*)(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                              void* second);
// Kind 4: the user data of a state, a new object.
using AnimUserDataFunc = AnimData* (*)(const AnimTables* data, int32_t state, const ArgData* args);
// Kind 5: user data read back from compiled data.
using AnimUserDataReader = AnimData* (*)(ResourceInput& input);

// Turns the numbers that compiled animations store into functions and functions back into numbers. The
// numbering is part of the compiled data's format: every kind numbers the engine's functions from 0 in
// table order, then the functions a game's lookup adds; tests keep 1024, 1025 and 1026 for NOT, OR and
// AND. This class answers the engine's functions; a game derives from it, answers its own numbers and
// falls back to this class for the rest.
class AnimFuncLookup {
public:
    enum Kind : int32_t {
        kAction = 0,
        kFuncStateFactory = 1,
        kEvent = 2,
        kTest = 3,
        kUserDataFunc = 4,
        kUserDataReader = 5,
        kKindCount = 6,
    };
    static constexpr int32_t kTestNot = 1024;
    static constexpr int32_t kTestOr = 1025;
    static constexpr int32_t kTestAnd = 1026;
    // The engine's functions of each kind; a game's own numbers start here.
    static constexpr int32_t kEngineActionCount = 5;
    static constexpr int32_t kEngineFuncStateFactoryCount = 9;
    static constexpr int32_t kEngineEventCount = 0;
    static constexpr int32_t kEngineTestCount = 9;
    static constexpr int32_t kEngineUserDataFuncCount = 1;
    static constexpr int32_t kEngineUserDataReaderCount = 1;

    AnimFuncLookup();
    virtual ~AnimFuncLookup() = default;
    // The engine's factories are the lookup's own: compiled data names them by their addresses.
    AnimFuncLookup(const AnimFuncLookup&) = delete;
    AnimFuncLookup& operator=(const AnimFuncLookup&) = delete;

    // Null for a number that names no function.
    virtual AnimActionFunc GetAction(int32_t index) const;
    virtual AnimFuncStateFactory* GetFuncStateFactory(int32_t index) const;
    virtual AnimEventFunc GetEvent(int32_t index) const;
    virtual AnimTestFunc GetTest(int32_t index) const;
    virtual AnimUserDataFunc GetUserDataFunc(int32_t index) const;
    virtual AnimUserDataReader GetUserDataReader(int32_t index) const;
    // The first number that gives the function, or -1.
    virtual int32_t ActionIndex(AnimActionFunc function) const;
    virtual int32_t FuncStateFactoryIndex(const AnimFuncStateFactory* factory) const;
    virtual int32_t EventIndex(AnimEventFunc function) const;
    virtual int32_t TestIndex(AnimTestFunc function) const;
    virtual int32_t UserDataFuncIndex(AnimUserDataFunc function) const;
    virtual int32_t UserDataReaderIndex(AnimUserDataReader function) const;

    // The lip-sync factory keeps the speaker that game code names before it requests a lip-sync state.
    LipSyncAFSFactory& GetLipSyncFactory() { return m_lipSync; }

    // The logic tests: each operand is an argument of type ArgData::kTest. NOT negates operand 0; OR and
    // AND evaluate operand 1 only when operand 0 does not decide.
    static bool Not(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first, void* second);
    static bool Or(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first, void* second);
    static bool And(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first, void* second);

private:
    // The engine's tests and actions that read or set a state machine; the runtime, which the machine
    // belongs to, defines them.
    static bool InState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*);
    static bool PlayingClip(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*);
    static bool PlayingSequence(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*,
                                void*);
    static bool OtherMachineInState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*,
                                    void*);
    static bool StateNamed(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*);
    static bool ClipAtEnd(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*);
    static bool SequenceEntryZero(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*,
                                  void*);
    static void ContinueAtCurrentTime(const ArgData* args, AnimStateMachine* machine, void* owner);
    static void ContinueWithinWindow(const ArgData* args, AnimStateMachine* machine, void* owner);
    static void SetAttachment(const ArgData* args, AnimStateMachine* machine, void* owner);
    static void SelectRootMotionMachine(const ArgData* args, AnimStateMachine* machine, void* owner);
    static void SetCaptureMode(const ArgData* args, AnimStateMachine* machine, void* owner);

    static const AnimActionFunc kActions[kEngineActionCount];
    static const AnimTestFunc kTests[kEngineTestCount];

    worldOrientAFSFactory m_worldOrient;
    worldOrientBlendAFSFactory m_worldOrientBlend;
    worldAFSFactory m_world;
    localAFSFactory m_local;
    NoiseBlendAFSFactory m_noiseBlend;
    CrossBlendAFSFactory m_crossBlend;
    driveClipTimeAFSFactory m_driveClipTime;
    randomClipTimeAFSFactory m_randomClipTime;
    LipSyncAFSFactory m_lipSync;
    // The factories above in the order of their numbers.
    AnimFuncStateFactory* const m_factories[kEngineFuncStateFactoryCount];
};

} // namespace vyk
