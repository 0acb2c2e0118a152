#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

// The records of a compiled animation, as the runtime and the animation functions read them. Records
// point at each other once the animation's reader has resolved them; in memory every reference and every
// argument value is pointer-sized, whatever width the written form gives it.

namespace vyk {

class AnimData;
struct AnimEvents;
struct AnimMotion;
struct AnimPriority;
struct AnimTTest;
struct AnimTransition;

// One argument of a call. A call's argument list is a run of these that ends with a kEnd entry.
struct ArgData {
    enum Type : uint8_t {
        kEnd = 0,
        kFloat = 1,
        kInteger = 2,
        kString = 3,
        kTransition = 6,
        kTest = 8,
        kSound = 9,
        kEffect = 10,
        // From here up: structure data of the structure type (type - kStructure).
        kStructure = 11,
    };

    union Value {
        int32_t integer;
        float real;
        // kString: the text in the animation's string pool.
        const char* text;
        // kTest: the test an operand of NOT, OR and AND refers to.
        const AnimTTest* test;
        const void* pointer;
    };

    // Argument n of a list, or null when the list ends (or is null) before it.
    static const ArgData* At(const ArgData* args, int32_t n)
    {
        for (int32_t i = 0; args && args[i].type != kEnd; ++i) {
            if (i == n)
                return &args[i];
        }
        return nullptr;
    }
    // The value of argument n as an integer, 0 when there is no such argument.
    static int32_t IntegerAt(const ArgData* args, int32_t n)
    {
        const ArgData* arg = At(args, n);
        return arg ? arg->value.integer : 0;
    }
    static float FloatAt(const ArgData* args, int32_t n)
    {
        const ArgData* arg = At(args, n);
        return arg ? arg->value.real : 0.0f;
    }

    Value value;
    uint8_t type;
};

// A test with its arguments: the operands of the logic tests and the tests of transitions.
struct AnimTTest {
    const ArgData* args;
    AnimTestFunc test;
};

// One target of a transition.
struct AnimStateEntry {
    enum Kind : int32_t {
        kPlaySequence = 1,
        kGoToState = 2,
        kSpawnState = 3,
        kSpawnSequence = 4,
        kStartFuncState = 5,
        kRunAction = 6,
    };

    int32_t kind;
    // The sequence or state.
    int32_t index;
    const AnimTransition* transition;
    const ArgData* args;
    // The machine for kinds 3 and 4, the function state for 5, the action for 6.
    uintptr_t last;
};

struct AnimTransTest {
    const ArgData* args;
    AnimTestFunc test;
    Array<AnimStateEntry> targets;
};

struct AnimStateDef {
    Array<AnimTransTest> transitions;
    const ArgData* continueArgs;
    AnimTestFunc continueTest;
    // A state index, or -1.
    int32_t continueState;
    const AnimTransition* defaultTransition;
    const AnimData* userData;
    const char* name;
};

struct AnimSeqEntry {
    // -1 ends the sequence.
    int32_t clip;
    const AnimTransition* transition;
};

struct AnimSeq {
    const AnimSeqEntry* first;
    const AnimEvents* events;
    const char* name;
};

struct AnimClip {
    // Seconds, and the play-speed factor.
    float in;
    float out;
    float speed;
    // Reel number * 2 + 1: below kUniqueReelBase an entry of the reel list, from it up an entry of the
    // unique reels.
    uint32_t reel;
    const AnimEvents* events;
    const AnimMotion* motion;
    const AnimTransition* transition;
    const AnimPriority* priority;
    const char* name;

    static constexpr uint32_t kUniqueReelBase = 0x4000;
};

// The data of a compiled state-machine animation: what the animation functions read of it. The compiler
// fills it; its arrays use allocation kind Animation.
struct AnimTransData {
    int32_t startState = 0;
    Array<AnimStateDef> stateDefs{AllocKind::Animation};
    Array<AnimTTest> tests{AllocKind::Animation};
    Array<AnimSeq> sequences{AllocKind::Animation};
    Array<AnimSeqEntry> sequenceEntries{AllocKind::Animation};
    Array<AnimClip> clips{AllocKind::Animation};
    Array<char> stringPool{AllocKind::Animation};
};

} // namespace vyk
