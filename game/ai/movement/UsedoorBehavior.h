#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

// Moves the point towards the target by at most the remaining distance and takes what it moved off it
// (never below 0). A target within 0.001 is not moved to: the whole distance is left over.
void MoveTowards(vyk::Vec3& point, const vyk::Vec3& target, float& remaining);

// "usedoor": the door creature's name and the point beyond the door to walk to.
struct UsedoorInitData : ActorInitData {
    UsedoorInitData(ActorStateData* state, const vyk::String& doorName, const vyk::Vec3& position)
        : ActorInitData(state), doorName(doorName), position(position)
    {
    }
    vyk::String doorName;
    vyk::Vec3 position;
};

// Takes a creature through a door on its route: it turns to the point beyond, opens the door with a push
// or pull unless it stands open, waits until it does, and walks through. A door that never opens holds the
// creature; one that has gone counts as none, and the creature walks on.
class UsedoorBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "usedoor";
    enum Phase : uint32_t { kTurning = 0, kOpening = 1, kWalkingThrough = 2 };
    static constexpr float kTurnRate = 3.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Moves the creature towards the point by its root motion over dt (1 unit when it has none); true once
    // it has arrived.
    virtual bool StepThrough(float dt);

    uint32_t GetPhase() const { return phase; }

private:
    // The door's state, 4 when there is no door or it did not answer; its answer in answer.
    int32_t AskDoor(GetDoorStateMsg& answer);
    void StartOpening();
    void WalkThrough();

    vyk::Vec3 position;
    WeakCreature door;
    uint32_t phase = kTurning;
};
