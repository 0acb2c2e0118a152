#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class ConsoleUIActionItem;

namespace Debug {
class Table;
}

// A subsystem's entry in the debug manager, kept by the subsystem as a member; the console lists the
// subsystem's tables under its name. Leaves the manager when destroyed.
class DebugRegistration {
public:
    DebugRegistration() = default;
    ~DebugRegistration() { Unregister(); }

    DebugRegistration(const DebugRegistration&) = delete;
    DebugRegistration& operator=(const DebugRegistration&) = delete;

    // name: not copied; it must outlive the registration. The slot stays 0 when the manager refuses.
    void Register(const char* name);
    void Unregister();

    const char* Name() const { return m_name; }
    uint8_t Slot() const { return m_slot; }

private:
    const char* m_name = nullptr;
    uint8_t m_slot = 0;
};

// The registry of subsystems and their debug tables. Each lives in a numbered slot that its owner keeps
// in a byte: slot 0 is none (for a table's group, "Misc"), slots are never reused, and registrations
// or tables past slot 255 are refused with a message. The debug console lists the subsystems that own
// tables, their tables, and dumps a chosen table to the debug log.
class DebugManager : public Service<DebugManager, AllocKind::Debug, "DebugManager"> {
public:
    static constexpr int32_t kMaxSlot = 255;
    // The "Debug tables..." entry of the console's "Debug" menu.
    static constexpr int32_t kTablesEntryId = 6000;
    // The dump's ruler: a line of this many "=".
    static constexpr uint32_t kRulerLength = 83;

    // Makes the manager, the time database and the memory statistics, then adds "Debug tables..." to
    // the console's "Debug" menu when there is one.
    static DebugManager* Startup();
    // Destroys the memory statistics, the time database and the manager.
    static void Shutdown();

    virtual ~DebugManager();
    DebugManager(const DebugManager&) = delete;
    DebugManager& operator=(const DebugManager&) = delete;

    // Answer the new slot, or 0 when every slot is taken.
    uint8_t AddRegistration(DebugRegistration* registration);
    uint8_t AddTable(Debug::Table* table);
    // Empty the slot; the slot is not used again.
    void RemoveRegistration(uint8_t slot);
    void RemoveTable(uint8_t slot);

    // Null for an empty or unknown slot.
    DebugRegistration* RegistrationAt(int32_t slot) const;
    Debug::Table* TableAt(int32_t slot) const;
    // Slots handed out so far, slot 0 included.
    int32_t RegistrationSlots() const { return m_subsystems.Count(); }
    int32_t TableSlots() const { return m_tables.Count(); }
    // Whether a live table has this group.
    bool HasTables(uint8_t group) const;

    // Console actions: the list of subsystems ("Misc" first), a subsystem's tables (the entry's id is
    // the group), and the dump of a table (the entry's id is its slot).
    static void ShowSubsystems(ConsoleUIActionItem* item);
    static void ShowTables(ConsoleUIActionItem* item);
    static void DumpTable(ConsoleUIActionItem* item);

    // The dump: a ruler, "Debug table: <name>", a ruler, the column titles, one line per row with the
    // cells' texts trimmed of blanks and line ends, all tab-separated, and a last ruler.
    static String FormatTable(Debug::Table& table);

private:
    friend Service;
    DebugManager();

    Array<DebugRegistration*> m_subsystems{AllocKind::Debug};
    Array<Debug::Table*> m_tables{AllocKind::Debug};
};

} // namespace vyk
