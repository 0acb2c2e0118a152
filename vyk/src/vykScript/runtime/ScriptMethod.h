#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/runtime/CountedArray.h"
#include "vykScript/source/MemberSrc.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class NativeType;
class ResourceInput;
class ScriptMethod;
class ScriptObject;
class ScriptType;
class Sequence;
class StateMethodTable;
struct ScriptMethodDecl;

// Engine functions bound to native methods. A function or event gets its receiver (a script object,
// or the address of a native value for a method of a native type), the argument words (script
// references as object pointers, strings as String pointers, floats as their bits) and the address the
// result goes to, null when there is none; it answers a word of no meaning to the caller. A sequence
// gets the receiver, the object whose thread starts it, and the arguments, and answers the engine
// sequence it started, or null; whoever holds the answer stops it.
using ScriptNativeFunction = ScriptWord (*)(void* receiver, int32_t count, const ScriptWord* arguments, void* result);
using ScriptNativeSequence = Sequence* (*)(void* receiver, ScriptObject* owner, int32_t count,
                                           const ScriptWord* arguments);

// A parameter, local or data member. Its offset is in the frame (parameters and locals) or in the
// instance data (data members). A native initial value belongs to the variable: copying the variable
// copies it and destroying the variable frees it, through the native type that made it.
struct ScriptVariable {
    enum Flags : uint32_t { kFinal = 1, kPrivate = 2, kProtected = 4, kConst = 8 };

    ScriptVariable();
    ScriptVariable(const ScriptVariable& other);
    ScriptVariable& operator=(const ScriptVariable& other);
    ~ScriptVariable();

    // Takes a free-standing value of the native type as the initial value, freeing the one before.
    void SetNativeInitial(NativeType* native, ScriptWord value);
    // Reads the native initial value from a package through the native type, or writes it.
    void LoadNativeInitial(NativeType* native, ResourceInput& input);
    void SaveNativeInitial(ChunkOutput& output) const;
    // The native type of the initial value; null when the initial value is not a native one.
    NativeType* InitialType() const { return m_initialType.Get(); }

    uint32_t flags = 0;
    ScriptName name;
    uint32_t offset = 0;
    ScriptTypeDesc type;
    // A data member's initial value by kind: the byte of a bool or state, an int, float bits or an
    // enumeration value, the name-table id of a string literal, a native value of InitialType(); 0 when
    // none.
    ScriptWord initial = 0;
    RefCountPtr<DataSrc> source;

private:
    void FreeNativeInitial();

    RefCountPtr<NativeType> m_initialType;
};

// One method as declared. Its dispatch index is its column in every per-state table of the declaring
// type and its subtypes; index 0 is always "start".
struct ScriptMethodDecl {
    enum Flags : uint8_t { kFinal = 1, kPrivate = 2, kProtected = 4 };
    enum Kind : uint8_t { kFunction = 0, kEvent = 1, kSequence = 2 };
    static constexpr uint16_t kNoDispatch = 0xFFFF;

    bool ReturnsValue() const { return returnType.Kind() != kTypeVoid; }
    int32_t ParameterCount() const { return parameters.Count(); }

    ScriptType* owner = nullptr;
    uint8_t flags = 0;
    uint8_t kind = kFunction;
    uint16_t dispatch = kNoDispatch;
    ScriptName name;
    CountedArray<ScriptVariable> parameters;
    ScriptTypeDesc returnType; // void for events and sequences
    RefCountPtr<PrototypeSrc> source;
};

// What a code word's next word stands for: the word holds an index into the method's link table, which
// the compiler and the binary loader fill with run-time pointers.
union ScriptLink {
    const ScriptMethod* method;
    const ScriptMethodDecl* declaration;
    NativeType* nativeType;
    // The address of a type's state-table field: a call through "super" sees the tables its super type
    // has when it runs.
    const CountedArray<StateMethodTable>* stateTables;
};

// One compiled body: the state function of a declaration in one state. A native body is an engine
// function, bound after loading; the other bodies are code words.
class ScriptMethod {
public:
    enum Flags : uint16_t { kNative = 1 };

    bool IsNative() const { return (flags & kNative) != 0; }
    // The link of a next word, or null when its index is beyond the table.
    const ScriptLink* Link(uint32_t index) const
    {
        return index < uint32_t(links.Count()) ? &links[int32_t(index)] : nullptr;
    }

    // Gives the declaration's parameters and then the locals their frame offsets (after the caller's
    // result address when the declaration returns a value) and sets the frame size and plainFrame. Every
    // body of a declaration lays its parameters out alike.
    void LayOutFrame(ScriptMethodDecl& declaration);

    const ScriptMethodDecl* declaration = nullptr;
    uint16_t flags = 0;
    uint16_t state = 0;
    uint16_t frameSize = 0;
    // Operand-stack words a frame of this body gets.
    uint16_t operandDepth = 0;
    // The declared locals, then the hidden result slots of calls.
    CountedArray<ScriptVariable> locals;
    ScriptNativeFunction nativeFunction = nullptr; // functions and events
    ScriptNativeSequence nativeSequence = nullptr; // sequences
    CountedArray<uint32_t> code;
    CountedArray<ScriptLink> links;
    RefCountPtr<FunctionSrc> source;
    // Set when every parameter and local holds plain values, so that frames of the body need no value
    // operations; false says only that they may.
    bool plainFrame = false;
};

} // namespace vyk
