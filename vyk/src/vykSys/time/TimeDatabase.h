#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace Debug {

// Raised between BeginFrame and EndFrame while the database is enabled.
extern bool TimingActive;

class TimeDatabase;

// Told at the end of every frame in which timing was enabled.
class TimeListener {
public:
    virtual ~TimeListener() = default;
    virtual void OnEndFrame(TimeDatabase& database) = 0;
};

// The registry of named timers, timing phases and timing instances (named timing points) that the
// subsystems register at start-up and that the main loop resets every frame. Each live instance owns
// one counter per (timer, phase) pair; which code adds what to the counters is up to the timing code.
// Instances are addressed by 16-bit indices and counted: GetInstance of the same two names answers the
// same index and adds a reference.
class TimeDatabase : public vyk::Service<TimeDatabase, vyk::AllocKind::Debug, "TimeDatabase"> {
public:
    // Answered when no instance can be made: every 16-bit index but this one is taken.
    static constexpr uint16_t kNoInstance = 0xFFFF;
    static constexpr int32_t kReservedInstances = 1024;


    // Adds the timer "Other" (index 0).
    TimeDatabase();
    ~TimeDatabase();
    TimeDatabase(const TimeDatabase&) = delete;
    TimeDatabase& operator=(const TimeDatabase&) = delete;

    // Answer the new name's index. Once the layout is fixed, each lays it out again, clearing every counter.
    int32_t AddTimer(const vyk::String& name);
    int32_t AddPhase(const vyk::String& name);
    int32_t TimerCount() const { return m_timers.Count(); }
    int32_t PhaseCount() const { return m_phases.Count(); }
    const vyk::String& TimerName(int32_t timer) const { return m_timers[timer]; }
    const vyk::String& PhaseName(int32_t phase) const { return m_phases[phase]; }

    // The index of the instance with these names, made (with its counters at 0) when there is none;
    // kNoInstance when all indices are taken.
    uint16_t GetInstance(const vyk::String& name, const vyk::String& group);
    // Drops one reference; the last one frees the index. Indices that are not live are ignored.
    void ReleaseInstance(uint16_t index);
    int32_t LiveInstanceCount() const;
    // The live instances, newest first: NewestInstance, then OlderInstance until kNoInstance.
    uint16_t NewestInstance() const { return ToIndex(m_activeHead); }
    uint16_t OlderInstance(uint16_t index) const
    {
        return IsLive(index) ? ToIndex(m_instances[index].older) : kNoInstance;
    }

    // The main loop calls BeginFrame first and EndFrame last in every frame.
    void BeginFrame();
    void EndFrame();
    // The main layer calls it each time it draws the frame's profile overlay.
    void CountRender() { ++m_renderCount; }
    int32_t RenderCount() const { return m_renderCount; }

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // Each listener is added once; they are told in the order they were added.
    void AddListener(TimeListener* listener);
    void RemoveListener(TimeListener* listener);

    // Counters per instance: timers times phases, 0 until the layout is fixed.
    uint32_t CellsPerInstance() const { return m_cellsPerInstance; }
    // Position of the counter of (timer, phase) in an instance's run.
    uint32_t CellIndex(int32_t timer, int32_t phase) const
    {
        return static_cast<uint32_t>(timer * m_phases.Count() + phase);
    }
    // The instance's run of CellsPerInstance counters; null for an index that is not live.
    uint32_t* Cells(uint16_t index);
    // Turns the instance's counters from cycles into microseconds.
    void ConvertToMicroseconds(uint16_t index);

private:
    static constexpr int32_t kNone = -1;

    struct Key {
        vyk::String name;
        vyk::String group;
        friend bool operator<(const Key& a, const Key& b)
        {
            if (a.name < b.name)
                return true;
            if (b.name < a.name)
                return false;
            return a.group < b.group;
        }
    };

    struct TimeInstance {
        vyk::String name;
        vyk::String group;
        int32_t refCount = 0;
        uint8_t flags = 0;
        uint8_t depth = 0;
        int32_t nextFree = kNone;
        int32_t newer = kNone;
        int32_t older = kNone;
    };

    static uint16_t ToIndex(int32_t link) { return link == kNone ? kNoInstance : static_cast<uint16_t>(link); }
    bool IsLive(uint16_t index) const;
    void FixLayout();
    void ClearCells(uint16_t index);

    bool m_enabled = false;
    int32_t m_renderCount = 0;
    uint8_t m_depth = 0;
    bool m_layoutFixed = false;
    vyk::Array<TimeListener*> m_listeners;
    int32_t m_nextListener = 0; // the next listener EndFrame tells
    vyk::Array<vyk::String> m_phases;
    vyk::Array<vyk::String> m_timers;
    uint32_t m_cellsPerInstance = 0;
    int32_t m_freeInstances = kNone;
    vyk::Array<TimeInstance> m_instances;
    vyk::Map<Key, uint16_t> m_keyMap;
    vyk::Array<uint32_t> m_cells;
    int32_t m_activeHead = kNone;
};

} // namespace Debug
