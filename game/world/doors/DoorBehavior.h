#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

#include <cstdint>

class Creature;

// A door ("door"): a leaf whose origin is its hinge. It stands closed until something interacts with it,
// then swings a quarter turn about the hinge in a second, the way its class's first tune word says
// (non-zero: counter-clockwise). Once no creature has stood in its doorway for a while it swings shut again
// the same way back; a creature stepping into the doorway, or using the door, while it closes opens it
// again from where the leaf is. Its "doorscript" may lock it from either side: an opener on a locked side
// is handed the locked animation and the door stays shut. The script hears the door start opening and,
// at the door's first step and each time it has swung shut, that it stands closed; a door without script
// says so at its first step. It answers the planner with the two standing points on either side of its
// doorway, so that the planner's link through it carries its name.
class DoorBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "door";
    enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
    static constexpr float kSwingTime = 1.0f;
    // An open door closes once its doorway has been clear this long (seconds). The doorway is clear while
    // no other creature stands nearer than kDoorwayReach to the middle of the closed leaf.
    static constexpr float kStayOpenTime = 4.0f;
    static constexpr float kDoorwayReach = 74.0f;
    // The standing points: this far in front of and behind the leaf, and this far along it from the hinge.
    static constexpr float kStandOff = 30.0f;
    static constexpr float kHalfWidth = 44.0f;
    // Which side of the origin the leaf lies: +1 the creature's left (+y).
    static constexpr float kHingeSide = 1.0f;
    static constexpr const char* kScriptClass = "doorscript";
    static constexpr const char* kPullLockedMember = "pulllocked";
    static constexpr const char* kPushLockedMember = "pushlocked";
    // The dispatch columns of the script's events.
    static constexpr int32_t kOpeningEvent = 22;
    static constexpr int32_t kClosedEvent = 23;
    static constexpr const char* kPullLockedAnimation = "pull_door_locked";
    static constexpr const char* kPushLockedAnimation = "push_door_locked";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandlePlanPortal(vyk::PlanPortalMsg& msg) override;
    // Opens the closed or closing door unless it is locked from the interactor's side.
    bool HandleStartInteract(StartInteractMsg& msg) override;
    bool HandleGetDoorState(GetDoorStateMsg& msg) override;

    State GetState() const { return m_state; }
    bool CounterClockwise() const { return m_counterClockwise; }
    // Whether the script locks the door for an opener at the place; a door without script is never locked.
    bool IsLockedFor(const vyk::Vec3& opener) const;

private:
    void RaiseScriptEvent(int32_t column);
    // Whether a creature other than the door stands in the doorway.
    bool DoorwayTaken() const;
    // Turns the leaf to the share (0 shut, 1 open) of its swing.
    void PlaceLeaf();

    bool m_toldClosed = false;
    State m_state = kClosed;
    bool m_counterClockwise = false;
    float m_closedHeading = 0.0f;
    // How far the leaf has swung, in seconds of its swing: 0 shut, kSwingTime open.
    float m_swingTime = 0.0f;
    // How long the open door's doorway has been clear.
    float m_clearTime = 0.0f;
};

// Whether the point lies on the door's pull side: the side the door faces (the dot product of the door's
// facing with the direction from the door to the point above 0).
bool IsOnPullSide(const Creature& door, const vyk::Vec3& point);

// The animation an opener plays on the door: "pulldoor" when it stands on the pull side, else "pushdoor",
// with "_ccw" or "_cw" by the door's answer.
const char* GetUseDoorAnim(const GetDoorStateMsg& answer, const Creature& door, const Creature& opener);
