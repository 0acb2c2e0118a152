#include "vykScript/vm/ScriptExec.h"

#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "vykSys/debug/DebugLog.h"

#include <new>

namespace vyk {

namespace {

// The code a frame runs when its method has none.
constexpr uint32_t kEmptyCode[] = {MakeCodeWord(kOpEnd)};

int32_t FrameKindOf(uint8_t methodKind)
{
    switch (methodKind) {
    case ScriptMethodDecl::kFunction: return ScriptFrame::kFunction;
    case ScriptMethodDecl::kEvent: return ScriptFrame::kEvent;
    case ScriptMethodDecl::kSequence: return ScriptFrame::kSequence;
    default: return -1;
    }
}

} // namespace

// Counts an update; the outermost update outside any run starts the update's loop count again.
class UpdateScope {
public:
    UpdateScope()
    {
        if (ScriptExec::s_updateDepth++ == 0 && ScriptExec::s_runDepth == 0)
            ScriptExec::s_updatePasses = 0;
    }
    ~UpdateScope() { --ScriptExec::s_updateDepth; }
};

ScriptExec::ScriptExec(ScriptObject* owner, ScriptObject* object, const ScriptMethod* method, int32_t count,
                       const ScriptWord* arguments, void* result)
    : m_owner(owner)
{
    if (object && method && !method->IsNative() && method->declaration &&
        FrameKindOf(method->declaration->kind) >= 0)
        PushFrame(object, method, count, arguments, result);
}

ScriptExec::ScriptExec(ScriptObject* owner, const ScriptFrame& parent) : m_owner(owner)
{
    auto* frame = new (m_frames.Push(sizeof(ScriptFrame))) ScriptFrame;
    frame->kind = ScriptFrame::kSpawned;
    frame->object = parent.object;
    frame->ip = parent.ip;
    frame->stack = parent.stack;
    frame->locals = parent.locals;
    frame->method = parent.method;
    m_top = frame;
    m_frameCount = 1;
}

ScriptExec::~ScriptExec()
{
    while (m_top)
        PopFrame();
}

bool ScriptExec::OwnerPending() const { return m_owner && m_owner->HasPendingState(); }

void ScriptExec::PushFrame(ScriptObject* object, const ScriptMethod* method, int32_t count,
                           const ScriptWord* arguments, void* result)
{
    const ScriptMethodDecl& declaration = *method->declaration;
    const size_t header = (sizeof(ScriptFrame) + ScriptFrameStack::kAlignment - 1) & ~(ScriptFrameStack::kAlignment - 1);
    const size_t stackBytes = size_t(method->operandDepth) * sizeof(ScriptWord);
    // Whole words, zeroed word by word: a frame's locals are few.
    const size_t localsWords = (size_t(method->frameSize) + kScriptBlockPad + sizeof(ScriptWord) - 1) / sizeof(ScriptWord);
    auto* block = static_cast<char*>(m_frames.Push(header + stackBytes + localsWords * sizeof(ScriptWord)));
    auto* frame = new (block) ScriptFrame;
    frame->kind = FrameKindOf(declaration.kind);
    frame->object = object;
    frame->method = method;
    frame->ip = method->code.IsEmpty() ? kEmptyCode : method->code.begin();
    frame->stack = reinterpret_cast<ScriptWord*>(block + header);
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

void ScriptExec::PopFrame()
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

void ScriptExec::Update(ScriptWord argument)
{
    if (!m_top)
        return;
    UpdateScope update;
    ScriptFrame* frame = m_top;
    for (int32_t i = 0; i < frame->children.Count();) {
        Sequence* child = frame->children[i];
        child->Update(argument);
        if (!child->IsRunning()) {
            frame->children.RemoveAt(i);
            child->Stop();
        } else {
            ++i;
        }
        if (OwnerPending())
            return;
    }
    if (frame->waiting) {
        if (!frame->children.IsEmpty())
            return;
        frame->waiting = false;
    }
    while (m_top) {
        if (OwnerPending() || !Run())
            return;
    }
}

bool ScriptExec::StartChild(Sequence* child, ScriptFrame& frame)
{
    if (s_runDepth >= kMaxNesting) {
        child->Stop();
        Warn(Runaway::kNesting, frame);
        return false;
    }
    frame.children.Add(child);
    child->Update(0);
    return true;
}

void ScriptExec::Warn(Runaway runaway, const ScriptFrame& frame)
{
    const ScriptManager* manager = ScriptManager::Instance();
    const ScriptType* type = frame.object ? frame.object->Type() : nullptr;
    const ScriptMethodDecl* declaration = frame.method ? frame.method->declaration : nullptr;
    const char* typeName = manager && type ? manager->GetName(type->Name().spelled).CText() : "";
    const char* methodName = manager && declaration ? manager->GetName(declaration->name.spelled).CText() : "";
    switch (runaway) {
    case Runaway::kLoop: DebugPrint("WARNING: Scripted loop ran too long: %s, %s\n", typeName, methodName); break;
    case Runaway::kFrames: DebugPrint("WARNING: Script calls nested too deeply: %s, %s\n", typeName, methodName); break;
    case Runaway::kNesting: DebugPrint("WARNING: Script threads nested too deeply: %s, %s\n", typeName, methodName); break;
    }
}

} // namespace vyk
