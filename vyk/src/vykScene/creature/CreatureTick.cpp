#include "vykScene/creature/CreatureTick.h"

#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/hook/GameSpecificSceneBase.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

constexpr int32_t kDebugTextSize = 256;

} // namespace

void CreatureTick::ClearCreatureLists()
{
    m_live.Clear();
}

void CreatureTick::ClearAllCreatures()
{
    while (!m_live.IsEmpty()) {
        Creature* creature = m_live.Front();
        m_live.PopFront();
        delete creature;
    }
}

void CreatureTick::SetAllTimeScales(float scale)
{
    for (float& entry : m_timeScales)
        entry = scale;
}

int32_t CreatureTick::ProcessCreatures()
{
    return 0;
}

void CreatureTick::EndOfTickProcessCreatures()
{
    for (Creature* creature : m_live) {
        CreatureRenderState& state = creature->RenderState();
        CreatureShadow* shadow = state.shadow.get();
        if (!shadow || shadow->DrawsWithCreature())
            continue;
        CreatureShadow::Timing() = ShadowTiming();
        GroundProbe probe;
        if (shadow->GroundProbeWanted(state, &probe)) {
            ProbeResult result;
            probe.hit = ProbeLine(probe.start, &probe.end, creature, &result, probe.mask, probe.options);
            probe.normal = result.normal;
            shadow->SetProbedGround(probe);
        }
        shadow->Update(state);
    }
}

void CreatureTick::SetTableRoutines(TableColumns columns, TableRow row)
{
    m_columns = columns;
    m_row = row;
}

void CreatureTick::AddTableColumns(Array<Debug::TableColumn>& columns) const
{
    if (m_columns)
        m_columns(columns);
}

void CreatureTick::AddTableRow(Creature* creature, Array<Debug::TableCell>& cells) const
{
    if (m_row)
        m_row(creature, cells);
}

void DrawCreatureDebugTextAtBone(Creature* creature, const Vec4& colour, int32_t bone, const char* format, ...)
{
    GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    if (!creature || !hook)
        return;
    char text[kDebugTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    hook->DrawTextInCamViews(creature->RenderState().BonePosition(bone), colour, text);
}

} // namespace vyk
