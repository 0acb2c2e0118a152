/*
 * Builds the surroundings of the creature tests: the shared log, the fixture's setup and teardown,
 * and creatures with or without a behaviour chain.
 */
#include "vykScene/tests/creature/CreatureFixtures.h"

namespace creaturetest {

Log& CreatedLog()
{
    static Log log;
    return log;
}

vyk::Behavior* CreateRecordingBehavior()
{
    return new (vyk::AllocKind::Behaviors) RecordingBehavior("top", &CreatedLog());
}

CreatureFixture::CreatureFixture()
{
    vyk::RegisterCommonMsgTypes();
    vyk::RenderDevice::SetInstance(&device);
    FrameNumber = 100;
    Creature::ForgetScaleRefusal();
    // The log is one static for the whole process, so entries of an earlier test would otherwise
    // show up here.
    CreatedLog().clear();
}

CreatureFixture::~CreatureFixture()
{
    Tick().ClearAllCreatures();
    vyk::RenderDevice::SetInstance(nullptr);
}

Creature* CreatureFixture::Make(CreatureCreateInfo info, const char* name)
{
    const vyk::String text = vyk::String::FromText(name);
    // The record then points at a local string, which is valid only until Make returns.
    if (!info.name)
        info.name = &text;
    return ::new (vyk::AllocKind::Creature) Creature(info);
}

Creature* CreatureFixture::MakeWithChain(const std::vector<RecordingBehavior*>& chain, const char* name)
{
    Creature* creature = Make({}, name);
    vyk::Behavior* above = nullptr;
    for (RecordingBehavior* behavior : chain) {
        // Only the first behaviour is attached to the creature; each later one hangs under the one
        // before.
        if (above) {
            above->SetSubBehavior(behavior, nullptr);
        } else {
            creature->SetTopBehavior(behavior);
            behavior->SetCreature(creature);
        }
        above = behavior;
    }
    return creature;
}

} // namespace creaturetest
