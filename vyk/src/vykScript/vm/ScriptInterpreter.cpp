// The run loop of script threads: one code word after another from the top frame of a thread, until the
// frame ends, calls a script method, or the thread yields.

#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/ScriptExec.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "vykSys/text/String.h"
#include "vykSys/text/TextTools.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace vyk {

// Counts a run; the outermost run starts the loop count again.
class RunScope {
public:
    RunScope()
    {
        if (ScriptExec::s_runDepth++ == 0)
            ScriptExec::s_loopPasses = 0;
    }
    ~RunScope() { --ScriptExec::s_runDepth; }
};

namespace {

// Operand words as values. Ints are the low 32 bits of their word, floats the bits of their low half,
// bools the low byte.
inline int32_t AsInt(ScriptWord word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
inline ScriptWord FromInt(int32_t value) { return static_cast<ScriptWord>(static_cast<uint32_t>(value)); }
inline float AsFloat(ScriptWord word)
{
    const uint32_t bits = static_cast<uint32_t>(word);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
inline ScriptWord FromFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline bool AsBool(ScriptWord word) { return static_cast<uint8_t>(word) != 0; }
template <typename T>
inline T* AsPointer(ScriptWord word)
{
    return reinterpret_cast<T*>(word);
}
inline ScriptWord FromPointer(const void* pointer) { return reinterpret_cast<ScriptWord>(pointer); }

// The object a stored handle stands for; null for no handle or a dead object.
inline ScriptWord ObjectOfHandleAt(const void* slot)
{
    const ScriptHandle* handle = LoadScriptPointer<ScriptHandle>(slot);
    return handle ? FromPointer(handle->Get()) : 0;
}

// The instance data of an object operand, null for no object (or an object whose type is not compiled).
inline uint8_t* DataOf(ScriptWord object) { return object ? AsPointer<ScriptObject>(object)->Data() : nullptr; }

// Stores an object reference into a handle slot: one more reference to the new handle, one less to the
// old.
void StoreObject(void* slot, ScriptObject* object)
{
    ScriptHandle* handle = object ? object->GetHandle() : nullptr;
    if (handle)
        handle->AddRef();
    ScriptHandle* old = LoadScriptPointer<ScriptHandle>(slot);
    StoreScriptWord(slot, FromPointer(handle));
    if (old)
        old->ReleaseRef();
}

void StoreString(void* slot, const String* text)
{
    if (String* target = LoadScriptPointer<String>(slot))
        *target = *text;
}

int32_t Divide(int32_t a, int32_t b)
{
    if (b == 0)
        return a < 0 ? INT32_MIN : a > 0 ? INT32_MAX : 0;
    if (b == -1)
        return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

int32_t Remainder(int32_t a, int32_t b) { return b == 0 || b == -1 ? 0 : a % b; }

float DivideFloat(float x, float y)
{
    if (y == 0.0f)
        return x < 0.0f ? -FLT_MAX : x > 0.0f ? FLT_MAX : x == 0.0f ? 0.0f : x;
    return x / y;
}

// Toward zero; NaN gives 0 and values beyond the int range stick at its ends.
int32_t FloatToInt(float x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

int32_t StringToInt(const String* text)
{
    return text ? ReadLeadingInteger(text->CText(), int32_t(text->Length())) : 0;
}

// Beyond the float range a text reads as the largest float of its sign.
float StringToFloat(const String* text)
{
    if (!text)
        return 0.0f;
    const float value = ReadLeadingFloat(text->CText(), int32_t(text->Length()));
    return std::isinf(value) ? std::copysign(FLT_MAX, value) : value;
}

const ScriptMethod* SuperMethod(const CountedArray<StateMethodTable>& tables, int32_t state, int32_t index)
{
    if (tables.IsEmpty() || uint32_t(index) >= tables[0].Count())
        return nullptr;
    if (state < tables.Count())
        return tables[state].Get(index);
    return index != 0 ? tables[0].Get(index) : nullptr;
}

} // namespace

ScriptExec::CallOutcome ScriptExec::Call(uint32_t word, ScriptFrame& frame)
{
    const uint8_t opcode = CodeOpcode(word);
    const int32_t family = (opcode - kOpCallNative) / 6; // 0 call, 1 wait, 2 start
    const int32_t form = (opcode - kOpCallNative) % 6;
    enum Form { kNative, kSelf, kSuper, kSelfVirtual, kObject, kObjectVirtual };
    const ScriptMethod& caller = *frame.method;

    const ScriptLink* tables = nullptr;
    // A next word that names nothing is a fault of the code, not of the objects it runs on: without the
    // declaration not even the words to pop are known, so the frame ends.
    if (form == kSuper) {
        tables = caller.Link(*frame.ip++);
        if (!tables || !tables->stateTables)
            return CallOutcome::kEndFrame;
    }
    const ScriptLink* link = caller.Link(*frame.ip++);
    const bool isVirtual = form == kSuper || form == kSelfVirtual || form == kObjectVirtual;
    if (!link || (isVirtual ? !link->declaration : !link->method || !link->method->declaration))
        return CallOutcome::kEndFrame;
    const ScriptMethodDecl* declaration = isVirtual ? link->declaration : link->method->declaration;

    ScriptWord* top = frame.stack + frame.top;
    void* receiver = frame.object;
    if (form == kNative || form == kObject || form == kObjectVirtual)
        receiver = AsPointer<void>(*top--);
    void* result = nullptr;
    if (family == 0 && declaration->ReturnsValue())
        result = AsPointer<void>(*top--);
    const int32_t count = declaration->parameters.Count();
    top -= count;
    const ScriptWord* arguments = top + 1;
    frame.top = int32_t(top - frame.stack);

    const ScriptMethod* method = nullptr;
    ScriptObject* object = nullptr;
    switch (form) {
    case kNative: method = receiver ? link->method : nullptr; break;
    case kSelf: method = link->method; break;
    case kSuper:
        method = SuperMethod(*tables->stateTables, frame.object->CurrentState(), declaration->dispatch);
        break;
    case kSelfVirtual:
        method = frame.object->GetMethod(CodeOperand(word) & 1 ? 0 : frame.object->CurrentState(),
                                         declaration->dispatch);
        break;
    case kObject:
        object = static_cast<ScriptObject*>(receiver);
        method = object && object->Data() ? link->method : nullptr;
        break;
    case kObjectVirtual:
        object = static_cast<ScriptObject*>(receiver);
        method = object ? object->GetMethod(object->CurrentState(), declaration->dispatch) : nullptr;
        break;
    }
    if (form != kNative && form != kObject && form != kObjectVirtual)
        object = frame.object;

    if (family == 0) {
        if (!method)
            return CallOutcome::kGoOn;
        if (method->IsNative()) {
            if (!method->nativeFunction)
                return CallOutcome::kGoOn;
            method->nativeFunction(form == kNative ? receiver : object, count, arguments, result);
            return OwnerPending() ? CallOutcome::kEndFrame : CallOutcome::kGoOn;
        }
        if (m_frameCount >= kMaxFrames) {
            Warn(Runaway::kFrames, frame);
            return CallOutcome::kEndFrame;
        }
        PushFrame(object, method, count, arguments, result);
        return CallOutcome::kRunNewFrame;
    }

    Sequence* child = nullptr;
    if (method && method->IsNative()) {
        if (method->nativeSequence)
            child = method->nativeSequence(form == kNative ? receiver : object, m_owner, count, arguments);
    } else if (method) {
        child = new ScriptExec(m_owner, object, method, count, arguments, nullptr);
    }
    if (child && !StartChild(child, frame))
        return CallOutcome::kEndFrame;
    if (family == 1) {
        frame.waiting = true;
        return CallOutcome::kYield;
    }
    return CallOutcome::kGoOn;
}

bool ScriptExec::Run()
{
    RunScope run;
    ScriptFrame& frame = *m_top;
    ScriptObject* const self = frame.object;
    uint8_t* const data = self->Data();
    uint8_t* const locals = frame.locals;
    ScriptWord* const stack = frame.stack;
    const uint32_t* ip = frame.ip;
    ScriptWord* sp = stack + frame.top;

    // Hands the run's position back to the frame before anything that may read it.
    auto save = [&] {
        frame.ip = ip;
        frame.top = int32_t(sp - stack);
    };

    for (;;) {
        const uint32_t word = *ip++;
        switch (CodeOpcode(word)) {
        case kOpStmt: break;
        case kOpPop: --sp; break;
        case kOpPushWord: *++sp = *ip++; break;
        case kOpPushInt: *++sp = FromInt(CodeSignedOperand(word)); break;
        case kOpPushString: {
            const ScriptManager* manager = ScriptManager::Instance();
            *++sp = manager ? FromPointer(&manager->GetName(int32_t(CodeOperand(word)))) : 0;
            break;
        }

        case kOpLoadLocalByte: *++sp = locals[CodeOperand(word)]; break;
        case kOpLoadLocalWord: *++sp = LoadScriptWord(locals + CodeOperand(word)); break;
        case kOpAddrLocal: *++sp = FromPointer(locals + CodeOperand(word)); break;
        case kOpLoadLocalObject: *++sp = ObjectOfHandleAt(locals + CodeOperand(word)); break;

        case kOpLoadSelfByte: *++sp = data[CodeOperand(word)]; break;
        case kOpLoadSelfWord: *++sp = LoadScriptWord(data + CodeOperand(word)); break;
        case kOpAddrSelf: *++sp = FromPointer(data + CodeOperand(word)); break;
        case kOpLoadSelfObject: *++sp = ObjectOfHandleAt(data + CodeOperand(word)); break;

        case kOpLoadMemberByte: {
            const uint8_t* base = DataOf(*sp);
            *sp = base ? base[CodeOperand(word)] : 0;
            break;
        }
        case kOpLoadMemberWord: {
            const uint8_t* base = DataOf(*sp);
            *sp = base ? LoadScriptWord(base + CodeOperand(word)) : 0;
            break;
        }
        case kOpAddrMember: {
            uint8_t* base = DataOf(*sp);
            *sp = base ? FromPointer(base + CodeOperand(word)) : 0;
            break;
        }
        case kOpLoadMemberObject: {
            const uint8_t* base = DataOf(*sp);
            *sp = base ? ObjectOfHandleAt(base + CodeOperand(word)) : 0;
            break;
        }

        case kOpLoadIndByte: *sp = *sp ? AsPointer<uint8_t>(*sp)[CodeOperand(word)] : 0; break;
        case kOpLoadIndWord: *sp = *sp ? LoadScriptWord(AsPointer<uint8_t>(*sp) + CodeOperand(word)) : 0; break;
        case kOpAddrInd: *sp = *sp ? *sp + CodeOperand(word) : 0; break;

        case kOpIndexByte: {
            const int32_t index = AsInt(*sp--);
            *sp = *sp ? AsPointer<uint8_t>(*sp)[index] : 0;
            break;
        }
        case kOpIndexWord: {
            // The operand is the element size: 4 for ints and floats, a pointer for strings and maps.
            const int32_t index = AsInt(*sp--);
            const uint32_t size = CodeOperand(word) ? CodeOperand(word) : 4;
            *sp = *sp ? LoadScriptWord(AsPointer<uint8_t>(*sp) + intptr_t(index) * size) : 0;
            break;
        }
        case kOpIndexObject: {
            const int32_t index = AsInt(*sp--);
            *sp = *sp ? ObjectOfHandleAt(AsPointer<uint8_t>(*sp) + intptr_t(index) * kScriptPointerSize) : 0;
            break;
        }
        case kOpIndexAddr: {
            const int32_t index = AsInt(*sp--);
            *sp = *sp ? *sp + intptr_t(index) * CodeOperand(word) : 0;
            break;
        }
        case kOpBounds: {
            const int32_t index = AsInt(*sp);
            if (index < 0 || uint32_t(index) >= CodeOperand(word))
                sp[-1] = 0;
            break;
        }

        // Map values are not built yet: every map slot holds null, and a null map reads 0 and takes no
        // store.
        case kOpMapGet:
        case kOpMapAddr:
        case kOpMapGetObject:
            --sp;
            *sp = 0;
            break;

        case kOpStoreByte: {
            const ScriptWord value = *sp--;
            if (uint8_t* target = AsPointer<uint8_t>(*sp--))
                *target = uint8_t(value);
            break;
        }
        case kOpStoreWord: {
            const ScriptWord value = *sp--;
            if (uint8_t* target = AsPointer<uint8_t>(*sp--))
                StoreScriptInt(target, uint32_t(value));
            break;
        }
        case kOpStoreObject: {
            ScriptObject* object = AsPointer<ScriptObject>(*sp--);
            if (void* target = AsPointer<void>(*sp--))
                StoreObject(target, object);
            break;
        }
        case kOpStoreString: {
            const String* text = AsPointer<const String>(*sp--);
            void* target = AsPointer<void>(*sp--);
            if (target && text)
                StoreString(target, text);
            break;
        }
        case kOpStoreMap: sp -= 2; break;
        case kOpStoreNative:
            ++ip;
            sp -= 2;
            break;

        case kOpCopyBytes: {
            const void* source = AsPointer<const void>(*sp--);
            void* target = AsPointer<void>(*sp--);
            if (target && source)
                memmove(target, source, CodeOperand(word));
            break;
        }
        case kOpCopyObjects: {
            const uint8_t* source = AsPointer<const uint8_t>(*sp--);
            uint8_t* target = AsPointer<uint8_t>(*sp--);
            if (!target || !source || target == source)
                break;
            for (uint32_t i = 0; i < CodeOperand(word); ++i) {
                const size_t at = i * kScriptPointerSize;
                StoreObject(target + at, AsPointer<ScriptObject>(ObjectOfHandleAt(source + at)));
            }
            break;
        }
        case kOpCopyStrings: {
            const uint8_t* source = AsPointer<const uint8_t>(*sp--);
            uint8_t* target = AsPointer<uint8_t>(*sp--);
            if (!target || !source || target == source)
                break;
            for (uint32_t i = 0; i < CodeOperand(word); ++i) {
                const size_t at = i * kScriptPointerSize;
                if (const String* text = LoadScriptPointer<const String>(source + at))
                    StoreString(target + at, text);
            }
            break;
        }
        case kOpCopyMaps: sp -= 2; break;
        case kOpCopyNatives:
            ++ip;
            sp -= 2;
            break;

        case kOpINeg: *sp = FromInt(int32_t(0u - uint32_t(*sp))); break;
        case kOpIAdd: --sp; *sp = FromInt(int32_t(uint32_t(sp[0]) + uint32_t(sp[1]))); break;
        case kOpISub: --sp; *sp = FromInt(int32_t(uint32_t(sp[0]) - uint32_t(sp[1]))); break;
        case kOpIMul: --sp; *sp = FromInt(int32_t(uint32_t(sp[0]) * uint32_t(sp[1]))); break;
        case kOpIDiv: --sp; *sp = FromInt(Divide(AsInt(sp[0]), AsInt(sp[1]))); break;
        case kOpIMod: --sp; *sp = FromInt(Remainder(AsInt(sp[0]), AsInt(sp[1]))); break;
        // Boolean results fill the whole word, so that two trues compare equal as ints.
        case kOpILt: --sp; *sp = AsInt(sp[0]) < AsInt(sp[1]); break;
        case kOpILe: --sp; *sp = AsInt(sp[0]) <= AsInt(sp[1]); break;
        case kOpIEq: --sp; *sp = uint32_t(sp[0]) == uint32_t(sp[1]); break;

        case kOpFNeg: *sp = FromFloat(-AsFloat(*sp)); break;
        case kOpFAdd: --sp; *sp = FromFloat(AsFloat(sp[0]) + AsFloat(sp[1])); break;
        case kOpFSub: --sp; *sp = FromFloat(AsFloat(sp[0]) - AsFloat(sp[1])); break;
        case kOpFMul: --sp; *sp = FromFloat(AsFloat(sp[0]) * AsFloat(sp[1])); break;
        case kOpFDiv: --sp; *sp = FromFloat(DivideFloat(AsFloat(sp[0]), AsFloat(sp[1]))); break;
        case kOpFLt: --sp; *sp = AsFloat(sp[0]) < AsFloat(sp[1]); break;
        case kOpFLe: --sp; *sp = AsFloat(sp[0]) <= AsFloat(sp[1]); break;
        case kOpFEq: --sp; *sp = AsFloat(sp[0]) == AsFloat(sp[1]); break;

        case kOpSEq: {
            --sp;
            const String* a = AsPointer<const String>(sp[0]);
            const String* b = AsPointer<const String>(sp[1]);
            *sp = a && b && *a == *b;
            break;
        }
        case kOpNot: *sp = !AsBool(*sp); break;
        case kOpAnd: --sp; *sp = AsBool(sp[0]) && AsBool(sp[1]); break;
        case kOpOr: --sp; *sp = AsBool(sp[0]) || AsBool(sp[1]); break;

        case kOpF2I: *sp = FromInt(FloatToInt(AsFloat(*sp))); break;
        case kOpF2B: *sp = AsFloat(*sp) != 0.0f; break;
        case kOpI2F: *sp = FromFloat(float(AsInt(*sp))); break;
        case kOpI2B: *sp = AsInt(*sp) != 0; break;
        case kOpB2I: *sp = FromInt(int8_t(*sp)); break;
        case kOpB2F: *sp = FromFloat(float(int8_t(*sp))); break;
        case kOpS2I: *sp = FromInt(StringToInt(AsPointer<const String>(*sp))); break;
        case kOpS2F: *sp = FromFloat(StringToFloat(AsPointer<const String>(*sp))); break;
        case kOpS2B: {
            const String* text = AsPointer<const String>(*sp);
            *sp = text && !text->IsEmpty();
            break;
        }
        case kOpAsType: {
            const ScriptObject* object = AsPointer<const ScriptObject>(*sp);
            if (object && (CodeOperand(word) > 0xFFFF || !object->IsA(uint16_t(CodeOperand(word)))))
                *sp = 0;
            break;
        }

        case kOpJump: ip += CodeSignedOperand(word); break;
        case kOpJumpIfFalse:
            if (!AsBool(*sp--))
                ip += CodeSignedOperand(word);
            break;
        case kOpLoop:
            if (++s_loopPasses > kLoopLimit || ++s_updatePasses > kUpdateLoopLimit) {
                Warn(Runaway::kLoop, frame);
                return true;
            }
            ip += CodeSignedOperand(word);
            break;

        case kOpCallNative: case kOpCallSelf: case kOpCallSuper:
        case kOpCallSelfVirtual: case kOpCallObject: case kOpCallObjectVirtual:
        case kOpWaitNative: case kOpWaitSelf: case kOpWaitSuper:
        case kOpWaitSelfVirtual: case kOpWaitObject: case kOpWaitObjectVirtual:
        case kOpStartNative: case kOpStartSelf: case kOpStartSuper:
        case kOpStartSelfVirtual: case kOpStartObject: case kOpStartObjectVirtual: {
            save();
            const CallOutcome outcome = Call(word, frame);
            ip = frame.ip;
            sp = stack + frame.top;
            switch (outcome) {
            case CallOutcome::kGoOn: break;
            case CallOutcome::kRunNewFrame:
            case CallOutcome::kEndFrame: return true;
            case CallOutcome::kYield: return false;
            }
            break;
        }

        case kOpSpawnParallel:
        case kOpSpawnSerial: {
            save();
            if (!StartChild(new ScriptExec(m_owner, frame), frame))
                return true;
            ip += CodeOperand(word);
            if (CodeOpcode(word) == kOpSpawnParallel) {
                frame.waiting = true;
                save();
                return false;
            }
            if (OwnerPending()) {
                save();
                return false;
            }
            break;
        }
        case kOpJoin:
            if (!frame.children.IsEmpty()) {
                --ip;
                frame.waiting = true;
                save();
                return false;
            }
            return true;
        case kOpEnd: return true;
        case kOpYield: save(); return false;
        case kOpBranch:
            self->GotoState(uint8_t(*sp--));
            return true;

        default: break; // beyond the instruction set: skipped
        }
    }
}

} // namespace vyk
