#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

#include <cstdint>

class Creature;

// A door ("door"): a leaf whose origin is its hinge. It stands closed until something interacts with it,
// then swings a quarter turn about the hinge in a second, the way its class's first tune word says
// (non-zero: counter-clockwise), and stays open. It answers the planner with the two standing points on
// either side of its doorway, so that the planner's link through it carries its name.
class DoorBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "door";
    enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2 };
    static constexpr float kSwingTime = 1.0f;
    // The standing points: this far in front of and behind the leaf, and this far along it from the hinge.
    static constexpr float kStandOff = 30.0f;
    static constexpr float kHalfWidth = 44.0f;
    // Which side of the origin the leaf lies: +1 the creature's left (+y).
    static constexpr float kHingeSide = 1.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandlePlanPortal(vyk::PlanPortalMsg& msg) override;
    bool HandleStartInteract(StartInteractMsg& msg) override;
    bool HandleGetDoorState(GetDoorStateMsg& msg) override;

    State GetState() const { return m_state; }
    bool CounterClockwise() const { return m_counterClockwise; }

private:
    State m_state = kClosed;
    bool m_counterClockwise = false;
    float m_closedHeading = 0.0f;
    float m_swingTime = 0.0f;
};

// The animation an opener plays on the door: "pulldoor" when it stands on the side the door faces (the
// dot product of the door's facing with the direction from the door to the opener above 0), else
// "pushdoor", with "_ccw" or "_cw" by the door's answer.
const char* GetUseDoorAnim(const GetDoorStateMsg& answer, const Creature& door, const Creature& opener);
