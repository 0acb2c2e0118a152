/*
 * Carries a script object from construction to destruction: its instance data is built from the
 * type's records, its root thread is stepped, and its state changes are carried out between steps.
 * Resume goes through RunThread, which updates the thread with the object on the running stack and
 * hands a pending state to ChangeState once the object is popped. GotoState enters the same path,
 * at once when the object is not on that stack and deferred otherwise. The stack lives in the
 * script manager's run state and is shared by all objects, so with no manager every push is
 * refused and no thread runs.
 */
#include "vykScript/runtime/ScriptObject.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/time/Sequence.h"

#include <cstring>

namespace vyk {

namespace {

// Whether a member's slot lies inside the instance data: the records of a loaded package are data.
bool FitsInData(const ScriptVariable& member, uint32_t dataSize)
{
    // Offset 0 is refused because that byte holds the current state. The sum is taken in 64 bits
    // so that a huge offset cannot wrap round to a small one. With a data size of 8, a 4-byte
    // member fits at offset 4 (4 + 4 = 8) but not at 5.
    return member.offset >= 1 && uint64_t(member.offset) + member.type.Size() <= dataSize;
}

// Expects a slot that is still zeroed and holds no value: nothing here destroys earlier contents.
void InitialiseMember(const ScriptVariable& member, uint8_t* slot)
{
    const ScriptTypeDesc& type = member.type;
    switch (type.Kind()) {
    case kTypeString:
        // A non-zero initial value is a name number. AssignValue takes the address of a String and
        // copies it, so the slot never points into the manager's names; with no manager the 0
        // gives an empty string.
        if (member.initial != 0) {
            const ScriptManager* manager = ScriptManager::Instance();
            type.AssignValue(slot, manager ? ScriptWord(&manager->GetName(int32_t(member.initial))) : 0);
        } else {
            type.ConstructValue(slot);
        }
        break;
    // An unresolved name has no value to build, so the slot keeps the zeros from InitData.
    case kTypeScriptName: break;
    case kTypeNative:
        // The initial value is a free-standing value of the type; the slot gets a copy of it.
        StoreScriptWord(slot, 0);
        if (NativeType* native = type.GetNativeType())
            native->CreateValue(reinterpret_cast<ScriptWord*>(slot),
                                member.InitialType() == native ? member.initial : 0);
        break;
    case kTypeArray:
    case kTypeMap:
    case kTypeScriptRef: type.ConstructValue(slot); break;
    default: type.AssignValue(slot, member.initial); break;
    }
}

// The first record of the name key in the type and then in its super types, among the records that
// recordsOf gives of each.
template <typename RecordsOf>
auto FindNamed(const ScriptType* type, uint16_t key, RecordsOf recordsOf) -> decltype(recordsOf(*type).begin())
{
    // The type is searched before its super types, so a subtype's record hides one of the same
    // name above it.
    for (; type; type = type->Super()) {
        for (const auto& record : recordsOf(*type)) {
            if (record.name.canonical == key)
                return &record;
        }
    }
    return nullptr;
}

} // namespace

ScriptObject::ScriptObject(ScriptType* type) : m_handle(this), m_type(type)
{
    // An uncompiled type has no valid records to lay data out from. The object still joins the
    // instance list, through which MarkCompiled gives it data later.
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
        // While the object is on the stack, a GotoState made by code that runs during the stop is
        // only recorded and starts no new thread.
        RunningObjectScope running(this);
        EndThread();
    }
    // The data goes while m_type is still held, because FreeData walks the type's records to
    // destroy each member.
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
    // At least one byte is allocated, so the state byte exists even for a type with no data.
    const uint32_t size = m_type->DataSize() > 0 ? m_type->DataSize() : 1;
    m_data = static_cast<uint8_t*>(Alloc(size + kScriptBlockPad, AllocKind::ScriptInst));
    // The zeros put the object in state 0 and leave null in the slot of a member that is skipped
    // below.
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
    // The same walk and the same fit test as in InitData, so the slots destroyed are those that
    // were initialised. This holds only while the type's records are unchanged, which is why
    // ScriptType::Invalidate frees the data before it clears them.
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
    // Cleared after the thread has ended, which also drops a state asked for while it was
    // stopping.
    m_pendingState = 0;
}

void ScriptObject::Resume(ScriptWord argument)
{
    if (m_thread)
        RunThread(argument);
}

void ScriptObject::GotoState(int32_t state)
{
    // State 0 cannot be asked for; only StopObject goes back to it. With 3 states, 1 and 2 are
    // accepted.
    if (!m_type || state <= 0 || state >= m_type->NumStates())
        return;
    m_pendingState = state;
    if (IsOnRunningStack())
        return;
    ChangeState();
}

bool ScriptObject::SetThread(Sequence* thread)
{
    // Replacing the thread now would stop the very sequence whose Update is still on the call
    // stack.
    if (IsOnRunningStack())
        return false;
    EndThread();
    m_thread = thread;
    return true;
}

void ScriptObject::RunThread(ScriptWord argument)
{
    {
        RunningObjectScope running(this);
        // Past the stack's depth the thread waits for a later resume.
        if (!running.Pushed() || !m_thread)
            return;
        m_thread->Update(argument);
        // Tested again because the update may have called StopObject, which clears the thread.
        if (m_thread && !m_thread->IsRunning())
            EndThread();
    }
    // Outside the block above, so this run's stack entry is already popped when ChangeState pushes
    // its own.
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
        // The old thread stops while the state byte still names the old state. The pending state
        // is read only afterwards, so a GotoState made during the stop replaces the earlier
        // request.
        EndThread();
        if (m_data)
            m_data[0] = static_cast<uint8_t>(m_pendingState);
        m_pendingState = 0;
        StartStateThread();
    }
    // Called after the pop, so a GotoState made from here can take effect at once, unless an outer
    // run still has the object on the stack.
    OnStateChanged();
}

void ScriptObject::EndThread()
{
    if (Sequence* thread = m_thread) {
        // Cleared before Stop, so a nested call made while stopping finds no thread and does not
        // stop it twice.
        m_thread = nullptr;
        thread->Stop();
    }
}

bool ScriptObject::FindState(uint16_t key, int32_t& index) const
{
    if (!m_type)
        return false;
    // No walk through the super types is needed, since a type's states begin with those of its
    // super type. The index is left untouched when the name is missing.
    const CountedArray<ScriptName>& states = m_type->States();
    for (int32_t i = 0; i < states.Count(); ++i) {
        if (states[i].canonical == key) {
            index = i;
            return true;
        }
    }
    return false;
}

bool ScriptObject::FindMethodIndex(uint16_t key, int32_t& index) const
{
    const ScriptMethodDecl* declaration =
        FindNamed(m_type.Get(), key, [](const ScriptType& type) -> const auto& { return type.Declarations(); });
    if (declaration)
        index = declaration->dispatch;
    return declaration != nullptr;
}

bool ScriptObject::FindDataOffset(uint16_t key, uint32_t& offset) const
{
    const ScriptVariable* member =
        FindNamed(m_type.Get(), key, [](const ScriptType& type) -> const auto& { return type.DataMembers(); });
    if (member)
        offset = member->offset;
    return member != nullptr;
}

ScriptMethod* ScriptObject::GetMethod(int32_t state, int32_t index) const
{
    return m_type ? m_type->GetMethod(state, index) : nullptr;
}

bool ScriptObject::IsA(uint16_t key) const { return m_type && m_type->IsA(key); }

void ScriptObject::GetTableColumns(Array<Debug::TableColumn>& columns)
{
    for (const char* title : {"Type", "Valid", "Running", "State", "Mem.Inst"})
        columns.Add({String::FromText(title), 0});
}

void ScriptObject::GetTableRow(Array<Debug::TableCell>& cells) const
{
    const ScriptManager* manager = ScriptManager::Instance();
    const ScriptType* type = m_type.Get();
    const bool compiled = type && type->IsCompiled();
    cells.Add(Debug::TableCell::FromString(manager && type ? manager->GetName(type->Name().spelled) : String()));
    cells.Add(Debug::TableCell::FromBool(compiled));
    cells.Add(Debug::TableCell::FromBool(m_thread != nullptr));
    const int32_t state = CurrentState();
    // An uncompiled type has no state names, so its objects show as "Default". The cells must stay
    // in the order of GetTableColumns.
    if (compiled && manager && state < type->NumStates())
        cells.Add(Debug::TableCell::FromString(manager->GetName(type->States()[state].canonical)));
    else
        cells.Add(Debug::TableCell::FromText("Default"));
    cells.Add(Debug::TableCell::FromInt(compiled ? type->DataSize() : 0));
}

bool ScriptObject::PushThread(ScriptObject* object)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!manager)
        return false;
    ScriptRunState& run = manager->RunState();
    if (run.runningDepth >= kMaxRunning) {
        DebugPrint("ScriptObject::PushThread(): Stack size exceeded!  The game will likely crash now.\n");
        return false;
    }
    // The depth is raised first, so entries run from 1 to kMaxRunning. Entry 0 is never written by
    // a push; it is what Running() reads when nothing runs.
    run.running[++run.runningDepth] = object;
    return true;
}

void ScriptObject::PopThread()
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!manager)
        return;
    ScriptRunState& run = manager->RunState();
    if (run.runningDepth > 0)
        run.running[run.runningDepth--] = nullptr;
}

ScriptObject* ScriptObject::Running()
{
    const ScriptManager* manager = ScriptManager::Instance();
    return manager ? manager->RunState().running[manager->RunState().runningDepth] : nullptr;
}

int32_t ScriptObject::RunningDepth()
{
    const ScriptManager* manager = ScriptManager::Instance();
    return manager ? manager->RunState().runningDepth : 0;
}

bool ScriptObject::IsOnRunningStack() const
{
    const ScriptManager* manager = ScriptManager::Instance();
    if (!manager)
        return false;
    const ScriptRunState& run = manager->RunState();
    // The whole stack is searched, not just its top: an object whose code has called into another
    // one is still running.
    for (int32_t i = 1; i <= run.runningDepth; ++i) {
        if (run.running[i] == this)
            return true;
    }
    return false;
}

} // namespace vyk
