/*
 * Gives each pair of names a reference-counted index and a run of counters in one flat array. The
 * first GetInstance or BeginFrame fixes the layout from the timers and phases known by then.
 * Instance records are linked by index, live ones in a list from newest to oldest and released
 * ones in a free list for reuse. BeginFrame zeroes the counters and EndFrame passes the database
 * to the listeners.
 */
#include "vykSys/time/TimeDatabase.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"

namespace Debug {

bool TimingActive = false;

TimeDatabase::TimeDatabase()
    : m_listeners(vyk::AllocKind::Debug), m_phases(vyk::AllocKind::Debug), m_timers(vyk::AllocKind::Debug),
      m_instances(vyk::AllocKind::Debug), m_cells(vyk::AllocKind::Debug)
{
    m_instances.Reserve(kReservedInstances);
    m_cells.Reserve(kReservedInstances);
    AddTimer(vyk::String::FromText("Other"));
}

TimeDatabase::~TimeDatabase()
{
    // The list of live instances is empty only when every reference has been released.
    if (m_activeHead != kNone)
        DebugTrace("Debug::TimeDatabase: TimeInstance objects not destroyed at exit (probably a memory leak elsewhere)\n");
}

int32_t TimeDatabase::AddTimer(const vyk::String& name)
{
    m_timers.Add(name);
    if (m_layoutFixed)
        FixLayout();
    return m_timers.Count() - 1;
}

int32_t TimeDatabase::AddPhase(const vyk::String& name)
{
    m_phases.Add(name);
    if (m_layoutFixed)
        FixLayout();
    return m_phases.Count() - 1;
}

// Sizes the runs anew and rebuilds all counters at 0, since old counts would stand in the wrong
// places: with 2 timers and 3 phases instance 4 starts at counter 24, with 3 timers at 36.
void TimeDatabase::FixLayout()
{
    // Without a phase, timers times phases would be 0 and no instance would have a counter.
    if (m_phases.IsEmpty())
        m_phases.Add(vyk::String::FromText("Other"));
    m_layoutFixed = true;
    m_cellsPerInstance = static_cast<uint32_t>(m_timers.Count() * m_phases.Count());
    const int64_t cells = int64_t(m_instances.Count()) * m_cellsPerInstance;
    m_cells.Clear();
    m_cells.Reserve(static_cast<int32_t>(cells));
    for (int64_t i = 0; i < cells; ++i)
        m_cells.Add(0);
}

uint16_t TimeDatabase::GetInstance(const vyk::String& name, const vyk::String& group)
{
    if (!m_layoutFixed)
        FixLayout();
    const Key key{name, group};
    auto found = m_keyMap.Find(key);
    if (found != m_keyMap.end()) {
        // A known pair only gains a reference; its counters and its place in the live list stay as
        // they are.
        ++m_instances[found->second].refCount;
        return found->second;
    }

    int32_t index = m_freeInstances;
    // Released indices are used again first, the latest released before the others. Their counters
    // are still in m_cells, so nothing is added there.
    if (index != kNone) {
        m_freeInstances = m_instances[index].nextFree;
    } else {
        // Indices 0 to 0xFFFE can be given out; the next one would equal kNoInstance.
        if (m_instances.Count() >= kNoInstance) {
            DebugPrint("Debug::TimeDatabase::GetInstance: no index left for the instance '%s' of '%s'\n",
                       name.CText(), group.CText());
            return kNoInstance;
        }
        index = m_instances.Count();
        m_instances.Add(TimeInstance());
        // Instances and counters grow together, so the new run starts at index *
        // m_cellsPerInstance, where Cells looks for it.
        for (uint32_t i = 0; i < m_cellsPerInstance; ++i)
            m_cells.Add(0);
    }

    TimeInstance& instance = m_instances[index];
    instance.name = name;
    instance.group = group;
    instance.refCount = 1;
    instance.flags = 0;
    instance.depth = m_depth;
    instance.nextFree = kNone;
    instance.newer = kNone;
    instance.older = m_activeHead;
    if (m_activeHead != kNone)
        m_instances[m_activeHead].newer = index;
    m_activeHead = index;
    // A reused index may still hold the counts of its former owner.
    ClearCells(static_cast<uint16_t>(index));
    m_keyMap.Insert(key, static_cast<uint16_t>(index));
    return static_cast<uint16_t>(index);
}

void TimeDatabase::ReleaseInstance(uint16_t index)
{
    if (!IsLive(index))
        return;
    TimeInstance& instance = m_instances[index];
    if (--instance.refCount > 0)
        return;
    // The key is built from the stored names, so it has to be erased before the record is reset
    // below.
    m_keyMap.Erase(Key{instance.name, instance.group});
    // An instance with no newer neighbour is the head of the list, so the head moves to the next
    // older one.
    if (instance.newer != kNone)
        m_instances[instance.newer].older = instance.older;
    else
        m_activeHead = instance.older;
    if (instance.older != kNone)
        m_instances[instance.older].newer = instance.newer;
    // The reset sets refCount to 0, which makes IsLive false; nextFree is set after it because the
    // reset would overwrite the link.
    instance = TimeInstance();
    instance.nextFree = m_freeInstances;
    m_freeInstances = index;
}

bool TimeDatabase::IsLive(uint16_t index) const
{
    // Also false for kNoInstance, as there are at most 0xFFFF instances and the last index is
    // 0xFFFE.
    return index < m_instances.Count() && m_instances[index].refCount > 0;
}

int32_t TimeDatabase::LiveInstanceCount() const
{
    // The map has one key per live instance: GetInstance inserts it and the last release erases
    // it.
    return m_keyMap.Count();
}

void TimeDatabase::BeginFrame()
{
    if (!m_layoutFixed)
        FixLayout();
    for (uint32_t& cell : m_cells)
        cell = 0;
    m_renderCount = 0;
    if (m_enabled)
        TimingActive = true;
}

void TimeDatabase::EndFrame()
{
    if (!m_enabled)
        return;
    // Lowered before the listeners run, so they see TimingActive false.
    TimingActive = false;
    // RemoveListener moves the cursor back over a removed listener, so that a listener may remove
    // itself or others while it is told.
    for (m_nextListener = 0; m_nextListener < m_listeners.Count();)
        m_listeners[m_nextListener++]->OnEndFrame(*this);
}

void TimeDatabase::AddListener(TimeListener* listener)
{
    if (!m_listeners.Contains(listener))
        m_listeners.Add(listener);
}

void TimeDatabase::RemoveListener(TimeListener* listener)
{
    const int32_t index = m_listeners.RemoveFirst(listener);
    // With listeners A, B and C, the cursor is 2 while B runs. If B removes itself, C moves to
    // position 1 and the cursor follows it there; otherwise C would be missed.
    if (index >= 0 && index < m_nextListener)
        --m_nextListener;
}

// The pointer leads into m_cells, so fetch it again after AddTimer, AddPhase or GetInstance, which
// may rebuild or extend that array.
uint32_t* TimeDatabase::Cells(uint16_t index)
{
    return IsLive(index) && m_cellsPerInstance > 0 ? m_cells.At(static_cast<int32_t>(index * m_cellsPerInstance))
                                                   : nullptr;
}

void TimeDatabase::ClearCells(uint16_t index)
{
    uint32_t* cells = m_cells.At(static_cast<int32_t>(index * m_cellsPerInstance));
    for (uint32_t i = 0; i < m_cellsPerInstance; ++i)
        cells[i] = 0;
}

void TimeDatabase::ConvertToMicroseconds(uint16_t index)
{
    uint32_t* cells = Cells(index);
    if (!cells)
        return;
    const uint32_t rate = CyclesPerMicrosecond();
    // Divides in place and rounds down: at 3000 cycles per microsecond 7500 becomes 2. A second
    // call in the same frame would divide again.
    for (uint32_t i = 0; i < m_cellsPerInstance; ++i)
        cells[i] /= rate;
}

} // namespace Debug
