#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

class Creature;

// The attacker coordination of one target: whether attackers coordinate against it at all.
class MobRecord : public vyk::TaggedRefCount<vyk::AllocKind::Game> {
public:
    // 1 on, 0 off.
    int32_t enabled = 1;
};

// The attacker-coordination records of the creatures attacked, one per target.
class MobMgr {
public:
    // The target's record, made when it has none.
    static vyk::RefCountPtr<MobRecord> ForTarget(Creature* target);
    // Forgets the target's record; holders keep theirs.
    static void Unregister(Creature* target);
    static int32_t RecordCount();
    // Forgets every record and sets the clock back, when the game ends.
    static void Clear();
    // The groups' clock: seconds of the front end's frames, which the game adds once a frame.
    static void AdvanceClock(float seconds);
    static float Clock();
};
