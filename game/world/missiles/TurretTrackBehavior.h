#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/world/missiles/MissileLauncher.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

class Creature;

// The head of a turret class's tune record (its header turretTune.h): the launch description, the seconds
// between shots and the turn rate in degrees a second.
struct TurretTuneRecord {
    LaunchDescriptionRecord launch;
    float interval;
    float turnRate;
};
static_assert(sizeof(TurretTuneRecord) == 48);

// A turret ("turrettrack"): it turns towards its target at its turn rate and fires a missile from its own
// spawn bone every interval while it sees the target. Its script gives it the target (the record's only
// field, or SetTarget later); the rest comes from the class's tune.
class TurretTrackBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "turrettrack";

    // The record a turret starts from.
    struct InitData {
        Creature* target;
    };

    vyk::String Name() override;
    void Start(const void* initData, const void* classData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    void SetTarget(Creature* target);
    Creature* Target() const { return m_target.Get(); }
    float Interval() const { return m_interval; }
    float TurnRate() const { return m_turnRate; }

private:
    WeakCreature m_target;
    vyk::StructImageView m_tune;
    LaunchDescription m_launch;
    MissileLauncher m_launcher;
    float m_interval = 0.0f;
    float m_turnRate = 0.0f;
    float m_timer = 0.0f;
};
