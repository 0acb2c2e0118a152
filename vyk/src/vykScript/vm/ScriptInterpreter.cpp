// The run loop of script threads: one code word after another from the top frame of a thread, until the
// frame ends, calls a script method, or the thread yields.

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptMap.h"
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

// A word slot read as two halves. Ints are stored as 4 bytes; a whole-word load right after such a store
// cannot take its value from the pending store and waits for it to reach the cache, which costs a loop
// more than its arithmetic. Each half load is covered by one store, so both are forwarded.
inline ScriptWord LoadWordSlot(const void* slot)
{
    if constexpr (sizeof(ScriptWord) == 2 * sizeof(uint32_t)) {
        const uint8_t* bytes = static_cast<const uint8_t*>(slot);
        uint32_t low = LoadScriptInt(bytes);
#if defined(__GNUC__)
        // Keeps the optimiser from joining the halves back into the one load this avoids.
        asm("" : "+r"(low));
#endif
        return ScriptWord(low) | ScriptWord(LoadScriptInt(bytes + 4)) << 32;
    } else {
        return LoadScriptWord(slot);
    }
}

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

// The map held in a map slot receives a copy of the source map; nothing for a null slot or source, or
// when the slot holds that very map.
void StoreMap(const void* slot, const ScriptMap* source)
{
    ScriptMap* target = slot ? LoadScriptPointer<ScriptMap>(slot) : nullptr;
    if (target && source)
        target->Assign(*source);
}

// A native slot takes the value of the native slot at source.
void StoreNative(NativeType& native, void* target, const void* source)
{
    native.AssignValue(static_cast<ScriptWord*>(target), LoadScriptWord(source));
}

// The native type that a next word names; null when it names nothing.
NativeType* LinkedNativeType(const ScriptMethod& method, uint32_t index)
{
    const ScriptLink* link = method.Link(index);
    return link ? link->nativeType : nullptr;
}

// Pointer-sized elements one by one from source to target; nothing when either is null or both are one.
template <typename Copy>
void CopyElements(ScriptWord target, ScriptWord source, uint32_t count, Copy copy)
{
    if (!target || !source || target == source)
        return;
    for (uint32_t i = 0; i < count; ++i)
        copy(AsPointer<uint8_t>(target) + i * kScriptPointerSize, AsPointer<const uint8_t>(source) + i * kScriptPointerSize);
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

// The int operations on the two top words, a below b, and their results. Boolean results fill the whole
// word, so that two trues compare equal as ints.
#define VYK_INT_OPERATIONS(OP)                                                                                    \
    OP(IAdd, FromInt(int32_t(uint32_t(a) + uint32_t(b))))                                                          \
    OP(ISub, FromInt(int32_t(uint32_t(a) - uint32_t(b))))                                                          \
    OP(IMul, FromInt(int32_t(uint32_t(a) * uint32_t(b))))                                                          \
    OP(IDiv, FromInt(Divide(AsInt(a), AsInt(b))))                                                                  \
    OP(IMod, FromInt(Remainder(AsInt(a), AsInt(b))))                                                               \
    OP(ILt, ScriptWord(AsInt(a) < AsInt(b)))                                                                       \
    OP(ILe, ScriptWord(AsInt(a) <= AsInt(b)))                                                                      \
    OP(IEq, ScriptWord(uint32_t(a) == uint32_t(b)))

// The code a frame runs when its method has none.
constexpr uint32_t kEmptyCode[] = {MakeCodeWord(kOpEnd)};

} // namespace

inline void ScriptExec::PushFrameInline(ScriptObject* object, const ScriptMethod* method, int32_t count,
                                        const ScriptWord* arguments, void* result)
{
    const ScriptMethodDecl& declaration = *method->declaration;
    const size_t header = (sizeof(ScriptFrame) + ScriptFrameStack::kAlignment - 1) & ~(ScriptFrameStack::kAlignment - 1);
    // One word more than the operands: the run loop keeps the top operand in a register and writes it
    // back on every push, which from an empty stack lands in the spare word below the first operand.
    const size_t stackBytes = (size_t(method->operandDepth) + 1) * sizeof(ScriptWord);
    // Whole words, zeroed word by word: a frame's locals are few.
    const size_t localsWords = (size_t(method->frameSize) + kScriptBlockPad + sizeof(ScriptWord) - 1) / sizeof(ScriptWord);
    auto* block = static_cast<char*>(m_frames.Push(header + stackBytes + localsWords * sizeof(ScriptWord)));
    auto* frame = new (block) ScriptFrame;
    frame->kind = ScriptFrame::KindOf(declaration.kind);
    frame->object = object;
    frame->method = method;
    frame->ip = method->code.IsEmpty() ? kEmptyCode : method->code.begin();
    frame->stack = reinterpret_cast<ScriptWord*>(block + header) + 1;
    frame->stack[-1] = 0;
    frame->locals = reinterpret_cast<uint8_t*>(block + header + stackBytes);
    for (size_t i = 0; i < localsWords; ++i)
        reinterpret_cast<ScriptWord*>(frame->locals)[i] = 0;

    if (declaration.ReturnsValue())
        StoreScriptWord(frame->locals, ScriptWord(result));
    const int32_t parameters = declaration.parameters.Count();
    for (int32_t i = 0; i < parameters; ++i) {
        const ScriptVariable& parameter = declaration.parameters[i];
        uint8_t* slot = frame->locals + parameter.offset;
        if (i >= count) {
            // A parameter the caller did not pass still holds a value that can be destroyed.
            parameter.type.ConstructValue(slot);
            continue;
        }
        ScriptWord value = arguments[i];
        switch (parameter.type.Kind()) {
        case kTypeBool:
        case kTypeState: *slot = uint8_t(value); break;
        case kTypeInt:
        case kTypeFloat:
        case kTypeEnum: StoreScriptInt(slot, uint32_t(value)); break;
        case kTypeScriptRef:
            // Script references arrive as objects and are held through their handles.
            if (value)
                value = ScriptWord(reinterpret_cast<ScriptObject*>(value)->GetHandle());
            parameter.type.AssignValue(slot, value);
            break;
        default: parameter.type.AssignValue(slot, value); break;
        }
    }
    // Plain values are zero by default, as the block is.
    if (!method->plainFrame) {
        for (const ScriptVariable& local : method->locals) {
            if (!local.type.IsPlain())
                local.type.ConstructValue(frame->locals + local.offset);
        }
    }

    frame->below = m_top;
    m_top = frame;
    ++m_frameCount;
}

inline void ScriptExec::PopFrameInline()
{
    ScriptFrame* frame = m_top;
    m_top = frame->below;
    --m_frameCount;
    // The children go first: spawned blocks among them use this frame's storage.
    if (!frame->children.IsEmpty()) {
        for (Sequence* child : frame->children)
            child->Stop();
        frame->children.FreeStorage();
    }
    if (frame->kind != ScriptFrame::kSpawned && !frame->method->plainFrame) {
        const ScriptMethod& method = *frame->method;
        for (const ScriptVariable& parameter : method.declaration->parameters) {
            if (!parameter.type.IsPlain())
                parameter.type.DestroyValue(frame->locals + parameter.offset);
        }
        for (const ScriptVariable& local : method.locals) {
            if (!local.type.IsPlain())
                local.type.DestroyValue(frame->locals + local.offset);
        }
    }
    frame->~ScriptFrame();
    m_frames.Pop(frame);
}

void ScriptExec::PushFrame(ScriptObject* object, const ScriptMethod* method, int32_t count,
                           const ScriptWord* arguments, void* result)
{
    PushFrameInline(object, method, count, arguments, result);
}

void ScriptExec::PopFrame() { PopFrameInline(); }

// The receiver forms of the three call families, in opcode order within each family.
enum CallForm { kFormNative, kFormSelf, kFormSuper, kFormSelfVirtual, kFormObject, kFormObjectVirtual };

template <int Family, int Form>
ScriptExec::CallOutcome ScriptExec::Call(uint32_t word, ScriptFrame& frame)
{
    constexpr bool isVirtual = Form == kFormSuper || Form == kFormSelfVirtual || Form == kFormObjectVirtual;
    constexpr bool onStack = Form == kFormNative || Form == kFormObject || Form == kFormObjectVirtual;
    const ScriptMethod& caller = *frame.method;

    // A next word that names nothing is a fault of the code, not of the objects it runs on: without the
    // declaration not even the words to pop are known, so the frame ends.
    const ScriptLink* tables = nullptr;
    if constexpr (Form == kFormSuper) {
        tables = caller.Link(*frame.ip++);
        if (!tables || !tables->stateTables)
            return CallOutcome::kEndFrame;
    }
    const ScriptLink* link = caller.Link(*frame.ip++);
    if (!link || (isVirtual ? !link->declaration : !link->method || !link->method->declaration))
        return CallOutcome::kEndFrame;
    const ScriptMethodDecl* declaration = isVirtual ? link->declaration : link->method->declaration;

    ScriptWord* top = frame.stack + frame.top;
    void* receiver = frame.object;
    if constexpr (onStack)
        receiver = AsPointer<void>(*top--);
    void* result = nullptr;
    if (Family == 0 && declaration->ReturnsValue())
        result = AsPointer<void>(*top--);
    const int32_t count = declaration->parameters.Count();
    top -= count;
    const ScriptWord* arguments = top + 1;
    frame.top = int32_t(top - frame.stack);

    // The receiver of a native-type method is the value's address; of every other call an object.
    ScriptObject* object = Form == kFormNative ? nullptr : static_cast<ScriptObject*>(receiver);
    const ScriptMethod* method = nullptr;
    switch (Form) {
    case kFormNative: method = receiver ? link->method : nullptr; break;
    case kFormSelf: method = link->method; break;
    case kFormSuper:
        method = SuperMethod(*tables->stateTables, object->CurrentState(), declaration->dispatch);
        break;
    case kFormSelfVirtual:
        method = object->GetMethod(CodeOperand(word) & 1 ? 0 : object->CurrentState(), declaration->dispatch);
        break;
    case kFormObject: method = object && object->Data() ? link->method : nullptr; break;
    case kFormObjectVirtual:
        method = object ? object->GetMethod(object->CurrentState(), declaration->dispatch) : nullptr;
        break;
    }

    if constexpr (Family == 0) {
        if (!method)
            return CallOutcome::kGoOn;
        if (method->IsNative()) {
            if (method->nativeFunction) {
                method->nativeFunction(receiver, count, arguments, result);
                if (OwnerPending())
                    return CallOutcome::kEndFrame;
            }
            return CallOutcome::kGoOn;
        }
        if (m_frameCount >= kMaxFrames) {
            Warn(Runaway::kFrames, frame);
            return CallOutcome::kEndFrame;
        }
        PushFrameInline(object, method, count, arguments, result);
        return CallOutcome::kRunNewFrame;
    } else {
        Sequence* child = nullptr;
        if (method && method->IsNative()) {
            if (method->nativeSequence)
                child = method->nativeSequence(receiver, m_owner, count, arguments);
        } else if (method) {
            child = NewThread(object, method, count, arguments);
        }
        if (child && !StartChild(child, frame))
            return CallOutcome::kEndFrame;
        if constexpr (Family == 1) {
            frame.waiting = true;
            return CallOutcome::kYield;
        }
        return CallOutcome::kGoOn;
    }
}

// GCC would turn the constant's look at the next opcode into a jump table: one more indirect jump for
// every constant, which costs the loop more than the constant's trip through the stack saves. Compares
// are branches the predictor learns site by site.
#if defined(__GNUC__) && !defined(__clang__)
#define VYK_RUN_LOOP_OPTIMIZE __attribute__((optimize("no-jump-tables")))
#else
#define VYK_RUN_LOOP_OPTIMIZE
#endif

// Runs frame after frame: a call switches to the callee's frame and an ending frame back to its caller's
// without leaving the loop, as the update loop would run them one after the other.
VYK_RUN_LOOP_OPTIMIZE bool ScriptExec::Run(bool outermost)
{
    // Only what most instructions use lives in locals of the loop; the rest is read from the top frame.
    // The top operand lives in tos rather than in its stack word, and sp points at the word below it:
    // an operation on the top two words then takes one of them from memory, not both, and writes none,
    // so a value passed from one instruction to the next does not wait for a store to reach a load.
    uint8_t* data;
    uint8_t* locals;
    const uint32_t* ip;
    ScriptWord* sp;
    ScriptWord tos;

    // Hands the run's position back to the frame before anything that may read it, and takes it again
    // from the frame after anything that may have moved it.
#define VYK_SAVE()                                                                                                 \
    do {                                                                                                           \
        m_top->ip = ip;                                                                                            \
        sp[1] = tos;                                                                                               \
        m_top->top = int32_t(sp + 1 - m_top->stack);                                                               \
    } while (false)
#define VYK_LOAD()                                                                                                 \
    do {                                                                                                           \
        ip = m_top->ip;                                                                                            \
        sp = m_top->stack + m_top->top - 1;                                                                        \
        tos = sp[1];                                                                                               \
    } while (false)
    // A push writes the old top back first; a pop takes the word below as the new top.
#define VYK_PUSH(value)                                                                                            \
    do {                                                                                                           \
        const ScriptWord pushed = (value);                                                                         \
        *++sp = tos;                                                                                               \
        tos = pushed;                                                                                              \
    } while (false)
#define VYK_POP() (tos = *sp--)
#define VYK_POP2()                                                                                                 \
    do {                                                                                                           \
        tos = sp[-1];                                                                                              \
        sp -= 2;                                                                                                   \
    } while (false)

    // Threaded dispatch: every instruction ends by jumping to the next one's handler through the table.
    static const void* const kHandlers[] = {
#define VYK_HANDLER(name, mnemonic, operand, words, fixup, reach, flow, handler) &&op_##handler,
        VYK_SCRIPT_OPCODES(VYK_HANDLER)
#undef VYK_HANDLER
        // Beyond the instruction set.
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
        &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown, &&op_unknown,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == 256, "one handler for every opcode byte");
    // A handler takes its own word: were the word fetched before the jump, it would be one more value live
    // across every jump, and the register it takes would push ip or the operand stack out to memory.
#define VYK_NEXT() goto* kHandlers[CodeOpcode(*ip)]
#define VYK_OP(opcode)                                                                                             \
    op_##opcode:                                                                                                   \
    word = *ip++;

    uint32_t word;
LoadFrame:
    data = m_top->object->Data();
    locals = m_top->locals;
    VYK_LOAD();
    VYK_NEXT();

FrameEnded:
    PopFrameInline();
    if (!m_top)
        return true;
FrameSwitched:
    if (OwnerPending())
        return true;
    // Another frame runs: for the loop limit, as if the interpreter were entered anew.
    if (outermost)
        ScriptManager::Instance()->RunState().loopPasses = 0;
    goto LoadFrame;
    {
        {
        // Statement marks do nothing without a debugger, and none is installed: a run of them (a block's
        // and its first statement's) takes one dispatch.
        VYK_OP(Stmt)
            while (CodeOpcode(*ip) == kOpStmt)
                ++ip;
            VYK_NEXT();
        VYK_OP(Pop) VYK_POP(); VYK_NEXT();
        VYK_OP(PushWord) VYK_PUSH(*ip++); VYK_NEXT();
        // An int operation right after a constant takes it as its right operand at once: the two run as
        // one, and the constant never goes through the stack.
        VYK_OP(PushInt) {
            const ScriptWord constant = FromInt(CodeSignedOperand(word));
            switch (CodeOpcode(*ip)) {
#define VYK_INT_WITH_CONSTANT(opcode, result)                                                                     \
    case kOp##opcode: {                                                                                            \
        ++ip;                                                                                                      \
        const ScriptWord a = tos;                                                                                  \
        const ScriptWord b = constant;                                                                             \
        tos = (result);                                                                                            \
        VYK_NEXT();                                                                                                \
    }
            VYK_INT_OPERATIONS(VYK_INT_WITH_CONSTANT)
#undef VYK_INT_WITH_CONSTANT
            default: VYK_PUSH(constant); VYK_NEXT();
            }
        }
        VYK_OP(PushString) {
            const ScriptManager* manager = ScriptManager::Instance();
            VYK_PUSH(manager ? FromPointer(&manager->GetName(int32_t(CodeOperand(word)))) : 0);
            VYK_NEXT();
        }

        VYK_OP(LoadLocalByte) VYK_PUSH(locals[CodeOperand(word)]); VYK_NEXT();
        VYK_OP(LoadLocalWord) VYK_PUSH(LoadWordSlot(locals + CodeOperand(word))); VYK_NEXT();
        VYK_OP(AddrLocal) VYK_PUSH(FromPointer(locals + CodeOperand(word))); VYK_NEXT();
        VYK_OP(LoadLocalObject) VYK_PUSH(ObjectOfHandleAt(locals + CodeOperand(word))); VYK_NEXT();

        VYK_OP(LoadSelfByte) VYK_PUSH(data[CodeOperand(word)]); VYK_NEXT();
        VYK_OP(LoadSelfWord) VYK_PUSH(LoadWordSlot(data + CodeOperand(word))); VYK_NEXT();
        VYK_OP(AddrSelf) VYK_PUSH(FromPointer(data + CodeOperand(word))); VYK_NEXT();
        VYK_OP(LoadSelfObject) VYK_PUSH(ObjectOfHandleAt(data + CodeOperand(word))); VYK_NEXT();

        VYK_OP(LoadMemberByte) {
            const uint8_t* base = DataOf(tos);
            tos = base ? base[CodeOperand(word)] : 0;
            VYK_NEXT();
        }
        VYK_OP(LoadMemberWord) {
            const uint8_t* base = DataOf(tos);
            tos = base ? LoadWordSlot(base + CodeOperand(word)) : 0;
            VYK_NEXT();
        }
        VYK_OP(AddrMember) {
            uint8_t* base = DataOf(tos);
            tos = base ? FromPointer(base + CodeOperand(word)) : 0;
            VYK_NEXT();
        }
        VYK_OP(LoadMemberObject) {
            const uint8_t* base = DataOf(tos);
            tos = base ? ObjectOfHandleAt(base + CodeOperand(word)) : 0;
            VYK_NEXT();
        }

        VYK_OP(LoadIndByte) tos = tos ? AsPointer<uint8_t>(tos)[CodeOperand(word)] : 0; VYK_NEXT();
        VYK_OP(LoadIndWord) tos = tos ? LoadWordSlot(AsPointer<uint8_t>(tos) + CodeOperand(word)) : 0; VYK_NEXT();
        VYK_OP(AddrInd) tos = tos ? tos + CodeOperand(word) : 0; VYK_NEXT();

        VYK_OP(IndexByte) {
            const int32_t index = AsInt(tos);
            const ScriptWord base = *sp--;
            tos = base ? AsPointer<uint8_t>(base)[index] : 0;
            VYK_NEXT();
        }
        VYK_OP(IndexWord) {
            // The operand is the element size: 4 for ints and floats, a pointer for strings and maps.
            const int32_t index = AsInt(tos);
            const ScriptWord base = *sp--;
            const uint32_t size = CodeOperand(word) ? CodeOperand(word) : 4;
            tos = base ? LoadWordSlot(AsPointer<uint8_t>(base) + intptr_t(index) * size) : 0;
            VYK_NEXT();
        }
        VYK_OP(IndexObject) {
            const int32_t index = AsInt(tos);
            const ScriptWord base = *sp--;
            tos = base ? ObjectOfHandleAt(AsPointer<uint8_t>(base) + intptr_t(index) * kScriptPointerSize) : 0;
            VYK_NEXT();
        }
        VYK_OP(IndexAddr) {
            const int32_t index = AsInt(tos);
            const ScriptWord base = *sp--;
            tos = base ? base + intptr_t(index) * CodeOperand(word) : 0;
            VYK_NEXT();
        }
        VYK_OP(Bounds) {
            const int32_t index = AsInt(tos);
            if (index < 0 || uint32_t(index) >= CodeOperand(word))
                *sp = 0;
            VYK_NEXT();
        }

        // A null map or key reads 0 and takes no store.
        VYK_OP(MapGet) {
            const String* key = AsPointer<const String>(tos);
            const ScriptMap* map = AsPointer<const ScriptMap>(*sp--);
            tos = map && key ? map->Find(*key) : 0;
            VYK_NEXT();
        }
        VYK_OP(MapAddr) {
            const String* key = AsPointer<const String>(tos);
            ScriptMap* map = AsPointer<ScriptMap>(*sp--);
            tos = map && key ? FromPointer(map->GetOrCreate(*key)) : 0;
            VYK_NEXT();
        }
        VYK_OP(MapGetObject) {
            const String* key = AsPointer<const String>(tos);
            const ScriptMap* map = AsPointer<const ScriptMap>(*sp--);
            const ScriptHandle* handle = map && key ? AsPointer<const ScriptHandle>(map->Find(*key)) : nullptr;
            tos = handle ? FromPointer(handle->Get()) : 0;
            VYK_NEXT();
        }

        VYK_OP(StoreByte) {
            const ScriptWord value = tos;
            uint8_t* target = AsPointer<uint8_t>(*sp);
            VYK_POP2();
            if (target)
                *target = uint8_t(value);
            VYK_NEXT();
        }
        VYK_OP(StoreWord) {
            const ScriptWord value = tos;
            uint8_t* target = AsPointer<uint8_t>(*sp);
            VYK_POP2();
            if (target)
                StoreScriptInt(target, uint32_t(value));
            VYK_NEXT();
        }
        VYK_OP(StoreObject) {
            ScriptObject* object = AsPointer<ScriptObject>(tos);
            void* target = AsPointer<void>(*sp);
            VYK_POP2();
            if (target)
                StoreObject(target, object);
            VYK_NEXT();
        }
        VYK_OP(StoreString) {
            const String* text = AsPointer<const String>(tos);
            void* target = AsPointer<void>(*sp);
            VYK_POP2();
            if (target && text)
                StoreString(target, text);
            VYK_NEXT();
        }
        VYK_OP(StoreMap) {
            const ScriptMap* source = AsPointer<const ScriptMap>(tos);
            const void* target = AsPointer<const void>(*sp);
            VYK_POP2();
            StoreMap(target, source);
            VYK_NEXT();
        }
        VYK_OP(StoreNative) {
            NativeType* native = LinkedNativeType(*m_top->method, *ip++);
            const void* source = AsPointer<const void>(tos);
            void* target = AsPointer<void>(*sp);
            VYK_POP2();
            if (native && target && source)
                StoreNative(*native, target, source);
            VYK_NEXT();
        }

        VYK_OP(CopyBytes) {
            const void* source = AsPointer<const void>(tos);
            void* target = AsPointer<void>(*sp);
            VYK_POP2();
            if (target && source)
                memmove(target, source, CodeOperand(word));
            VYK_NEXT();
        }
        VYK_OP(CopyObjects) {
            const ScriptWord target = *sp;
            const ScriptWord source = tos;
            VYK_POP2();
            CopyElements(target, source, CodeOperand(word), [](uint8_t* target, const uint8_t* source) {
                StoreObject(target, AsPointer<ScriptObject>(ObjectOfHandleAt(source)));
            });
            VYK_NEXT();
        }
        VYK_OP(CopyStrings) {
            const ScriptWord target = *sp;
            const ScriptWord source = tos;
            VYK_POP2();
            CopyElements(target, source, CodeOperand(word), [](uint8_t* target, const uint8_t* source) {
                if (const String* text = LoadScriptPointer<const String>(source))
                    StoreString(target, text);
            });
            VYK_NEXT();
        }
        VYK_OP(CopyMaps) {
            const ScriptWord target = *sp;
            const ScriptWord source = tos;
            VYK_POP2();
            CopyElements(target, source, CodeOperand(word), [](uint8_t* target, const uint8_t* source) {
                StoreMap(target, LoadScriptPointer<const ScriptMap>(source));
            });
            VYK_NEXT();
        }
        VYK_OP(CopyNatives) {
            NativeType* native = LinkedNativeType(*m_top->method, *ip++);
            const ScriptWord target = *sp;
            const ScriptWord source = tos;
            VYK_POP2();
            if (native) {
                CopyElements(target, source, CodeOperand(word), [native](uint8_t* target, const uint8_t* source) {
                    StoreNative(*native, target, source);
                });
            }
            VYK_NEXT();
        }

        VYK_OP(INeg) tos = FromInt(int32_t(0u - uint32_t(tos))); VYK_NEXT();
#define VYK_INT_BINARY(opcode, result)                                                                            \
    VYK_OP(opcode) {                                                                                               \
        const ScriptWord a = *sp--;                                                                                \
        const ScriptWord b = tos;                                                                                  \
        tos = (result);                                                                                            \
        VYK_NEXT();                                                                                                \
    }
        VYK_INT_OPERATIONS(VYK_INT_BINARY)
#undef VYK_INT_BINARY

        VYK_OP(FNeg) tos = FromFloat(-AsFloat(tos)); VYK_NEXT();
        VYK_OP(FAdd) tos = FromFloat(AsFloat(*sp) + AsFloat(tos)); --sp; VYK_NEXT();
        VYK_OP(FSub) tos = FromFloat(AsFloat(*sp) - AsFloat(tos)); --sp; VYK_NEXT();
        VYK_OP(FMul) tos = FromFloat(AsFloat(*sp) * AsFloat(tos)); --sp; VYK_NEXT();
        VYK_OP(FDiv) tos = FromFloat(DivideFloat(AsFloat(*sp), AsFloat(tos))); --sp; VYK_NEXT();
        VYK_OP(FLt) tos = AsFloat(*sp) < AsFloat(tos); --sp; VYK_NEXT();
        VYK_OP(FLe) tos = AsFloat(*sp) <= AsFloat(tos); --sp; VYK_NEXT();
        VYK_OP(FEq) tos = AsFloat(*sp) == AsFloat(tos); --sp; VYK_NEXT();

        VYK_OP(SEq) {
            const String* a = AsPointer<const String>(*sp--);
            const String* b = AsPointer<const String>(tos);
            tos = a && b && *a == *b;
            VYK_NEXT();
        }
        VYK_OP(Not) tos = !AsBool(tos); VYK_NEXT();
        VYK_OP(And) tos = AsBool(*sp) && AsBool(tos); --sp; VYK_NEXT();
        VYK_OP(Or) tos = AsBool(*sp) || AsBool(tos); --sp; VYK_NEXT();

        VYK_OP(F2I) tos = FromInt(ScriptFloatToInt(AsFloat(tos))); VYK_NEXT();
        VYK_OP(F2B) tos = AsFloat(tos) != 0.0f; VYK_NEXT();
        VYK_OP(I2F) tos = FromFloat(float(AsInt(tos))); VYK_NEXT();
        VYK_OP(I2B) tos = AsInt(tos) != 0; VYK_NEXT();
        VYK_OP(B2I) tos = FromInt(int8_t(tos)); VYK_NEXT();
        VYK_OP(B2F) tos = FromFloat(float(int8_t(tos))); VYK_NEXT();
        VYK_OP(S2I) tos = FromInt(StringToInt(AsPointer<const String>(tos))); VYK_NEXT();
        VYK_OP(S2F) tos = FromFloat(StringToFloat(AsPointer<const String>(tos))); VYK_NEXT();
        VYK_OP(S2B) {
            const String* text = AsPointer<const String>(tos);
            tos = text && !text->IsEmpty();
            VYK_NEXT();
        }
        VYK_OP(AsType) {
            const ScriptObject* object = AsPointer<const ScriptObject>(tos);
            if (object && (CodeOperand(word) > 0xFFFF || !object->IsA(uint16_t(CodeOperand(word)))))
                tos = 0;
            VYK_NEXT();
        }

        VYK_OP(Jump) ip += CodeSignedOperand(word); VYK_NEXT();
        VYK_OP(JumpIfFalse) {
            const bool condition = AsBool(tos);
            VYK_POP();
            if (!condition)
                ip += CodeSignedOperand(word);
            VYK_NEXT();
        }
        VYK_OP(Loop) {
            // The state is looked up here rather than kept: a value live across the whole loop would push
            // ip or the operand stack out of their registers.
            ScriptRunState& state = ScriptManager::Instance()->RunState();
            if (++state.loopPasses > kLoopLimit || ++state.updatePasses > kUpdateLoopLimit) {
                Warn(Runaway::kLoop, *m_top);
                goto FrameEnded;
            }
            ip += CodeSignedOperand(word);
            VYK_NEXT();
        }

#define VYK_CALL(opcode, family, form)                                                                            \
    VYK_OP(opcode) {                                                                                                \
        VYK_SAVE();                                                                                                \
        const CallOutcome outcome = Call<family, form>(word, *m_top);                                              \
        if (outcome == CallOutcome::kGoOn) {                                                                       \
            VYK_LOAD();                                                                                            \
            VYK_NEXT();                                                                                            \
        }                                                                                                          \
        if (outcome == CallOutcome::kRunNewFrame)                                                                  \
            goto FrameSwitched;                                                                                    \
        if (outcome == CallOutcome::kEndFrame)                                                                     \
            goto FrameEnded;                                                                                       \
        return false;                                                                                              \
    }
        VYK_CALL(CallNative, 0, kFormNative)
        VYK_CALL(CallSelf, 0, kFormSelf)
        VYK_CALL(CallSuper, 0, kFormSuper)
        VYK_CALL(CallSelfVirtual, 0, kFormSelfVirtual)
        VYK_CALL(CallObject, 0, kFormObject)
        VYK_CALL(CallObjectVirtual, 0, kFormObjectVirtual)
        VYK_CALL(WaitNative, 1, kFormNative)
        VYK_CALL(WaitSelf, 1, kFormSelf)
        VYK_CALL(WaitSuper, 1, kFormSuper)
        VYK_CALL(WaitSelfVirtual, 1, kFormSelfVirtual)
        VYK_CALL(WaitObject, 1, kFormObject)
        VYK_CALL(WaitObjectVirtual, 1, kFormObjectVirtual)
        VYK_CALL(StartNative, 2, kFormNative)
        VYK_CALL(StartSelf, 2, kFormSelf)
        VYK_CALL(StartSuper, 2, kFormSuper)
        VYK_CALL(StartSelfVirtual, 2, kFormSelfVirtual)
        VYK_CALL(StartObject, 2, kFormObject)
        VYK_CALL(StartObjectVirtual, 2, kFormObjectVirtual)
#undef VYK_CALL

        // A parallel spawn runs the serial one's handler, which tells them apart by the opcode.
        op_SpawnParallel:
        VYK_OP(SpawnSerial) {
            VYK_SAVE();
            if (!StartChild(NewBlockThread(*m_top), *m_top))
                goto FrameEnded;
            // The block ran on this frame's operand words.
            tos = sp[1];
            ip += CodeOperand(word);
            if (CodeOpcode(word) == kOpSpawnParallel) {
                m_top->waiting = true;
                VYK_SAVE();
                return false;
            }
            if (OwnerPending()) {
                VYK_SAVE();
                return false;
            }
            VYK_NEXT();
        }
        VYK_OP(Join)
            if (!m_top->children.IsEmpty()) {
                --ip;
                m_top->waiting = true;
                VYK_SAVE();
                return false;
            }
            goto FrameEnded;
        VYK_OP(End) goto FrameEnded;
        VYK_OP(Yield) VYK_SAVE(); return false;
        VYK_OP(Branch) {
            const uint8_t state = uint8_t(tos);
            VYK_POP();
            m_top->object->GotoState(state);
            goto FrameEnded;
        }

        VYK_OP(unknown) VYK_NEXT(); // beyond the instruction set: skipped
        }
    }
#undef VYK_POP2
#undef VYK_POP
#undef VYK_PUSH
#undef VYK_LOAD
#undef VYK_SAVE
#undef VYK_NEXT
#undef VYK_OP
}

#undef VYK_RUN_LOOP_OPTIMIZE
#undef VYK_INT_OPERATIONS

} // namespace vyk
