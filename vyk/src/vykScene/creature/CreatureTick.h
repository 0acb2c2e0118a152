#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

class Creature;
struct Vec4;

// The creature tick: the global creature list, the ten creature time scales, the creature code's debug-table
// routines and the creature steps of each simulation frame. Whoever makes a live creature puts it in the
// list; ClearAllCreatures deletes those still in it.
class CreatureTick : public Service<CreatureTick, AllocKind::VykScene, "CreatureTick"> {
public:
    static constexpr int32_t kTimeScaleCount = 10;

    // Every live creature, in the order the creatures were made.
    List<Creature*>& GlobalCreatureList() { return m_live; }
    // Empties the creature lists, deleting nothing.
    void ClearCreatureLists();
    // Deletes every creature of the lists and empties them.
    void ClearAllCreatures();

    // The creature time scales: entry i scales the step of the creatures of time class i; entry 0 also
    // scales the frame's step for scripts, animation, terrain overrides and effects. All 1 at start.
    const float (&CreatureTimeScales() const)[kTimeScaleCount] { return m_timeScales; }
    void SetAllTimeScales(float scale);

    // The frame's creature step: each creature subscribed to the per-frame message takes it; answers how
    // many did. Behaviours subscribe their creature, so a creature without behaviours takes no step.
    int32_t ProcessCreatures();
    // The end of the frame's tick: each creature's shadow that does not draw with the creature is updated,
    // with the shadow timing cleared and the ground probe it wants answered by the collision first.
    void EndOfTickProcessCreatures();

    // A reset of every creature asked for during a frame, carried out at the start of the next one:
    // TakeResetRequest answers whether one was asked for since it last answered.
    void RequestReset() { m_resetRequested = true; }
    bool TakeResetRequest()
    {
        const bool requested = m_resetRequested;
        m_resetRequested = false;
        return requested;
    }

    // The creature code's two debug-table routines: the columns ("name", "class", "pos.x", "pos.y",
    // "pos.z", "dyn non-hud", "coll non-hud" and the further creature columns) and one creature's row.
    // While none are set the table has no columns and its rows no cells.
    using TableColumns = void (*)(Array<Debug::TableColumn>& columns);
    using TableRow = void (*)(Creature* creature, Array<Debug::TableCell>& cells);
    void SetTableRoutines(TableColumns columns, TableRow row);
    void AddTableColumns(Array<Debug::TableColumn>& columns) const;
    void AddTableRow(Creature* creature, Array<Debug::TableCell>& cells) const;

private:
    friend Service;
    CreatureTick() = default;

    List<Creature*> m_live;
    float m_timeScales[kTimeScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    TableColumns m_columns = nullptr;
    TableRow m_row = nullptr;
    bool m_resetRequested = false;
};

// The creature's text, formatted (cut to 255 characters), drawn in the colour at one of its bones in every
// camera view that sees the bone, through the game's camera views.
void DrawCreatureDebugTextAtBone(Creature* creature, const Vec4& colour, int32_t bone, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace vyk
