/*
 * Keeps one reference-counted record per target in a map, beside a clock that moves only when told
 * to.
 */
#include "game/ai/MobMgr.h"

#include "vykSys/containers/Map.h"

namespace {

// Keys are bare addresses: a creature freed without Unregister would leave its record to whichever
// creature next gets that address.
vyk::Map<Creature*, vyk::RefCountPtr<MobRecord>>& Records()
{
    static vyk::Map<Creature*, vyk::RefCountPtr<MobRecord>> records;
    return records;
}

float s_clock = 0.0f;

} // namespace

vyk::RefCountPtr<MobRecord> MobMgr::ForTarget(Creature* target)
{
    auto found = Records().Find(target);
    if (found != Records().end())
        return found->second;
    vyk::RefCountPtr<MobRecord> record(new MobRecord);
    Records().Insert(target, record);
    return record;
}

void MobMgr::Unregister(Creature* target)
{
    Records().Erase(target);
}

int32_t MobMgr::RecordCount()
{
    return Records().Count();
}

void MobMgr::Clear()
{
    Records().Clear();
    s_clock = 0.0f;
}

void MobMgr::AdvanceClock(float seconds)
{
    s_clock += seconds;
}

float MobMgr::Clock()
{
    return s_clock;
}
