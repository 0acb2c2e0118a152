#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimPriority.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykSound/core/Sound.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// The records of a compiled animation, as the runtime and the animation functions read them. Records
// point at each other once the animation's reader has resolved them; in memory every reference and every
// argument value is pointer-sized, whatever width the written form gives it.

namespace vyk {

class AnimChan;
class AnimFuncStateFactory;
class AnimMachineInstance;
class ChunkOutput;
class Matrix;
class ResourceInput;
struct AnimTables;
struct AnimEvents;
struct SkeletonJoint;
struct AnimMotion;
struct AnimStateMachine;
struct AnimTTest;
struct AnimTransition;

// Until the animation's reader resolves them, the compiled data refers from one record to another by
// index * 2 + 1 into the array of the record's kind, 0 meaning none; a reference is kept in the field that
// will hold the pointer, so that the record keeps one layout.
template <typename T>
inline T* EncodeRef(int32_t index)
{
    return reinterpret_cast<T*>(uintptr_t(uint32_t(index)) * 2 + 1);
}
// The reference that a 32-bit reference number (index * 2 + 1, or 0) stands for.
template <typename T>
inline T* RefOfNumber(int32_t number)
{
    return reinterpret_cast<T*>(uintptr_t(uint32_t(number)));
}
// The index a reference names, or -1 for none.
inline int32_t RefIndex(const void* reference)
{
    return reference ? int32_t((reinterpret_cast<uintptr_t>(reference) - 1) / 2) : -1;
}
// A reference as the 32-bit number the written form stores.
inline int32_t RefNumber(const void* reference)
{
    return int32_t(reinterpret_cast<uintptr_t>(reference));
}

// An object the game attaches to a state. The animation owns it; the written form holds it as the
// record its Write gives, which begins with the number of the user-data reader (kind 5) that reads it
// back.
class AnimData {
public:
    virtual ~AnimData() = default;
    AnimData() = default;
    AnimData(const AnimData&) = delete;
    AnimData& operator=(const AnimData&) = delete;

    virtual void Reset() {}
    // Called once when the animation's references become pointers.
    virtual void Link(AnimTables& /*data*/) {}
    virtual void Write(ChunkOutput& out) const = 0;
    // The object's own fields, after the reader number; the reader that made the object calls it.
    virtual void Read(ResourceInput& /*input*/) {}
};

// The movement a clip or a blend adds to its entity; rotation in radians.
struct AnimMotion {
    // Moves an entity by the motion: the translation turned by the angles (about x, then y, then z, as
    // they are on entry) is added to position, the rotation to the angles; scaleOut, when given,
    // receives the scale.
    void Apply(Vec3* angles, Vec3* position, Vec3* scaleOut) const;

    Vec3 translation;
    Vec3 rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

// One event of a clip, a sequence or a blend: a function fired at a time, or by a time.
struct EventChannel {
    enum Flags : uint32_t {
        // Fired by the time rather than at it.
        kBy = 1,
    };

    float time;
    uint32_t flags;
    AnimEventFunc function;
    const ArgData* args;
};

struct AnimEvents {
    // Moves every event time into [in, out]: raised to in, then lowered to out.
    void ClampTimes(float in, float out)
    {
        for (EventChannel& event : events) {
            const float raised = event.time < in ? in : event.time;
            event.time = raised > out ? out : raised;
        }
    }
    // Fires, in list order, every event whose time a step from previous to now crossed: previous <= t < now
    // forwards, now < t <= previous backwards.
    void FireCrossed(float now, float previous, void* owner) const
    {
        for (const EventChannel& event : events) {
            const float t = event.time;
            const bool crossed = (previous <= t && t < now) || (now < t && t <= previous);
            if (crossed && event.function)
                event.function(event.args, owner);
        }
    }
    // Fires the events flagged kBy that still lie ahead of the time in the direction of the speed (all of
    // them at speed 0): what a time line left before its end would have reached.
    void FireSkipped(float time, float speed, void* owner) const
    {
        for (const EventChannel& event : events) {
            const float t = event.time;
            const bool ahead = speed == 0.0f || (speed < 0.0f && t < time) || (speed > 0.0f && t > time);
            if ((event.flags & EventChannel::kBy) && ahead && event.function)
                event.function(event.args, owner);
        }
    }

    Array<EventChannel> events{AllocKind::Animation};
};

// How a clip is blended in: a blend time, motion and events of the blend, and a blend curve.
struct AnimTransition {
    // Seconds; -1 when not given.
    float blendTime;
    const AnimMotion* motion;
    const AnimEvents* events;
    // One of the seven blend curves, or null; the written form keeps its number (CurveNumber).
    const AnimChan* blendCurve;
};

// A function state: a procedural bone controller that a transition starts.
struct AnimFuncState {
    virtual ~AnimFuncState() = default;

    AnimFuncStateFactory* factory = nullptr;
    const AnimPriority* priority = nullptr;
};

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
        // From here up: structure data of the structure type (type - kStructure), a reference to its
        // first word.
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
    // The machine for kinds 3 and 4, the action for 6; for 5 a reference to the function state (a
    // pointer once resolved).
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
    // The reel the clip plays, null for none or a missing one. Until linked, reel number * 2 + 1: a
    // number below kUniqueReelBase names an entry of the reels, one from it up an entry of the joined
    // reels.
    const AnimReel* reel;
    const AnimEvents* events;
    const AnimMotion* motion;
    const AnimTransition* transition;
    const AnimPriority* priority;
    const char* name;

    static constexpr uint32_t kUniqueReelBase = 0x4000;

    // The model-space matrix of the joint at a time of the clip, clamped to [in, out]: the joint's own
    // matrix from the clip's reel, then its parent's, up to the root, whose matrix is the identity.
    void GetJointMatrix(const SkeletonJoint& joint, Matrix& matrix, float time) const;
};

// The data of a compiled state-machine animation, in the order of its written form. The compiler fills
// it; its arrays use allocation kind Animation. References between its records are index * 2 + 1 until
// the animation's reader turns them into pointers.
struct AnimTables {
    static constexpr int32_t kLodCount = 8;
    static constexpr float kFarDistanceSqr = 3.40282347e38f;

    AnimTables()
    {
        for (float& distance : LODTests)
            distance = kFarDistanceSqr;
    }

    // The record of that index, null outside the array.
    const AnimStateDef* StateAt(int32_t index) const
    {
        return index >= 0 && index < stateDefs.Count() ? &stateDefs[index] : nullptr;
    }
    const AnimSeq* SequenceAt(int32_t index) const { return index >= 0 && index < seqs.Count() ? &seqs[index] : nullptr; }
    // Whether the sequence is one of these tables' own.
    bool HoldsSequence(const AnimSeq* sequence) const { return sequence >= seqs.begin() && sequence < seqs.end(); }

    // Enters state index on the machine: -1 makes the machine idle; another index outside the states
    // changes nothing and answers 0. Else EnterState's answer.
    int32_t EnterStateByIndex(AnimStateMachine* machine, int32_t index, AnimMachineInstance* instance,
                              void* owner) const;
    // Stores the index under the name, replacing an earlier entry.
    void SetStateId(const Symbol& name, int32_t index);
    // The value of the channel at its first key in the first reel, AnimReel::kMissing when that reel
    // has no such channel (or there is no reel).
    float GetFirstReelChannelValue(uint16_t id, uint8_t field, uint8_t axis) const;
    // The channel's index in the first reel, or -1.
    int32_t FindFirstReelChannel(uint16_t id, uint8_t field, uint8_t axis) const;

    int32_t startState = 0;
    // Squared distances.
    float LODTests[kLodCount];
    float CheapLinkDistSqr = kFarDistanceSqr;
    Array<AnimStateDef> stateDefs{AllocKind::Animation};
    Array<AnimTTest> tTests{AllocKind::Animation};
    Array<AnimSeq> seqs{AllocKind::Animation};
    Array<AnimSeqEntry> seqEntries{AllocKind::Animation};
    Array<AnimClip> clips{AllocKind::Animation};
    Array<RefCountPtr<AnimReel>> reels{AllocKind::Animation};
    int32_t numBones = 0;
    Array<AnimPriority> priorities{AllocKind::Animation};
    Array<int8_t> priorityValues{AllocKind::Animation};
    Array<AnimFuncState> funcStates{AllocKind::Animation};
    // State names without their "st_", "end" standing for -1.
    Map<Symbol, int32_t> StateIDMap;
    Array<int32_t> intValues{AllocKind::Animation};
    Array<char> names{AllocKind::Animation};
    Array<RefCountPtr<AnimReel>> UniqueAnimReels{AllocKind::Animation};
    // What the states' user-data functions made; an entry may be null.
    Array<AnimData*> userData{AllocKind::Animation};
    Array<AnimTransition> transitions{AllocKind::Animation};
    Array<AnimMotion> motions{AllocKind::Animation};
    Array<AnimEvents> events{AllocKind::Animation};
    Array<ArgData> args{AllocKind::Animation};
    // The sounds and effects that sound and effect arguments point at, held for as long as the arguments
    // are.
    Array<RefCountPtr<Sound>> sounds{AllocKind::Animation};
    Array<RefCountPtr<RefCount>> effects{AllocKind::Animation};
    // The name of each effect argument, by argument index: the effect itself is only known to the
    // program that found it, and the written form names it.
    Map<int32_t, Symbol> effectNames;
    // The names of the sound and effect arguments of read data, by argument index, from the read until
    // Anim::Read looks them up.
    Map<int32_t, Symbol> readArgNames;
};

} // namespace vyk
