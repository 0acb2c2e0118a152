#include "vykScript/runtime/ScriptObject.h"

#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/ScriptExec.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>

namespace vyk {

namespace {

// Entry 0 stays null: the running object of an empty stack.
ScriptObject* s_running[ScriptObject::kMaxRunning + 1];
int32_t s_runningDepth = 0;

// Whether a member's slot lies inside the instance data: the records of a loaded package are data.
bool FitsInData(const ScriptVariable& member, uint32_t dataSize)
{
    return member.offset >= 1 && uint64_t(member.offset) + member.type.Size() <= dataSize;
}

void InitialiseMember(const ScriptVariable& member, uint8_t* slot)
{
    const ScriptTypeDesc& type = member.type;
    switch (type.Kind()) {
    case kTypeString:
        if (member.initial != 0) {
            const ScriptManager* manager = ScriptManager::Instance();
            type.AssignValue(slot, manager ? ScriptWord(&manager->GetName(int32_t(member.initial))) : 0);
        } else {
            type.ConstructValue(slot);
        }
        break;
    case kTypeScriptName: break;
    case kTypeArray:
    case kTypeMap:
    case kTypeNative:
    case kTypeScriptRef: type.ConstructValue(slot); break;
    default: type.AssignValue(slot, member.initial); break;
    }
}

} // namespace

ScriptObject::ScriptObject(ScriptType* type) : m_handle(this), m_type(type)
{
    if (type && type->IsCompiled())
        InitData();
    if (type)
        type->AddInstance(this);
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->RegisterObject(this);
}

ScriptObject::~ScriptObject()
{
    if (m_thread) {
        RunningObjectScope running(this);
        EndThread();
    }
    FreeData();
    if (ScriptType* type = m_type.Get())
        type->RemoveInstance(this);
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->UnregisterObject(this);
    m_type.Release();
}

void ScriptObject::InitData()
{
    if (m_data || !m_type)
        return;
    const uint32_t size = m_type->DataSize() > 0 ? m_type->DataSize() : 1;
    m_data = static_cast<uint8_t*>(Alloc(size + kScriptBlockPad, AllocKind::ScriptInst));
    memset(m_data, 0, size + kScriptBlockPad);
    for (ScriptUniqueDataCursor cursor(m_type.Get()); !cursor.Done(); cursor.Next()) {
        if (FitsInData(*cursor, size))
            InitialiseMember(*cursor, m_data + cursor->offset);
    }
}

void ScriptObject::FreeData()
{
    if (!m_data)
        return;
    const uint32_t size = m_type->DataSize() > 0 ? m_type->DataSize() : 1;
    for (ScriptUniqueDataCursor cursor(m_type.Get()); !cursor.Done(); cursor.Next()) {
        if (FitsInData(*cursor, size))
            cursor->type.DestroyValue(m_data + cursor->offset);
    }
    Free(m_data);
    m_data = nullptr;
}

void ScriptObject::StartObject()
{
    if (CurrentState() != 0) {
        DebugTrace("WARNING: Branch occurred before ScriptObject::StartObject() called!\n");
        return;
    }
    StartStateThread();
    if (m_thread)
        RunThread(0);
}

void ScriptObject::StopObject()
{
    if (m_thread) {
        RunningObjectScope running(this);
        EndThread();
    }
    if (m_data)
        m_data[0] = 0;
    m_pendingState = 0;
}

void ScriptObject::Resume(ScriptWord argument)
{
    if (m_thread)
        RunThread(argument);
}

void ScriptObject::GotoState(int32_t state)
{
    if (!m_type || state <= 0 || state >= m_type->NumStates())
        return;
    m_pendingState = state;
    if (IsOnRunningStack())
        return;
    ChangeState();
}

bool ScriptObject::SetThread(Sequence* thread)
{
    if (IsOnRunningStack())
        return false;
    EndThread();
    m_thread = thread;
    return true;
}

void ScriptObject::StartStateThread()
{
    EndThread();
    ScriptMethod* start = GetMethod(CurrentState(), 0);
    if (!start)
        return;
    if (start->IsNative()) {
        if (start->nativeSequence)
            m_thread = start->nativeSequence(this, this, 0, nullptr);
        return;
    }
    m_thread = new ScriptExec(this, this, start, 0, nullptr, nullptr);
}

void ScriptObject::RunThread(ScriptWord argument)
{
    {
        RunningObjectScope running(this);
        // Past the stack's depth the thread waits for a later resume.
        if (!running.Pushed() || !m_thread)
            return;
        m_thread->Update(argument);
        if (m_thread && !m_thread->IsRunning())
            EndThread();
    }
    if (m_pendingState != 0)
        ChangeState();
}

void ScriptObject::ChangeState()
{
    {
        RunningObjectScope running(this);
        // Past the stack's depth the change stays pending for a later run.
        if (!running.Pushed())
            return;
        EndThread();
        if (m_data)
            m_data[0] = static_cast<uint8_t>(m_pendingState);
        m_pendingState = 0;
        StartStateThread();
    }
    OnStateChanged();
}

void ScriptObject::EndThread()
{
    if (Sequence* thread = m_thread) {
        m_thread = nullptr;
        thread->Stop();
    }
}

ScriptMethod* ScriptObject::GetMethod(int32_t state, int32_t index) const
{
    return m_type ? m_type->GetMethod(state, index) : nullptr;
}

bool ScriptObject::IsA(uint16_t key) const { return m_type && m_type->IsA(key); }

bool ScriptObject::PushThread(ScriptObject* object)
{
    if (s_runningDepth >= kMaxRunning) {
        DebugPrint("ScriptObject::PushThread(): Stack size exceeded!  The game will likely crash now.\n");
        return false;
    }
    s_running[++s_runningDepth] = object;
    return true;
}

void ScriptObject::PopThread()
{
    if (s_runningDepth > 0)
        s_running[s_runningDepth--] = nullptr;
}

ScriptObject* ScriptObject::Running() { return s_running[s_runningDepth]; }
int32_t ScriptObject::RunningDepth() { return s_runningDepth; }

bool ScriptObject::IsOnRunningStack() const
{
    for (int32_t i = 1; i <= s_runningDepth; ++i) {
        if (s_running[i] == this)
            return true;
    }
    return false;
}

} // namespace vyk
