#include "game/world/doors/DoorBehavior.h"

#include "game/script/binding/ScriptEvents.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// The offset turned by the heading about the vertical.
vyk::Vec3 Turned(const vyk::Vec3& offset, float heading)
{
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    return {offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z};
}

} // namespace

vyk::String DoorBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DoorBehavior::Init(const void*)
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (!creature)
        return;
    m_closedHeading = creature->Rotation().z;
    if (const CreatureFactory* doorClass = creature->GetClass()) {
        const vyk::StructImageView tune(doorClass->GetTuneData(), doorClass->TuneDataSize());
        m_counterClockwise = tune.Word(0) != 0;
    }
    // A leaf swings in real time whether or not it is seen: a creature waits on it.
    creature->SetFlags(Creature::kUpdateRateAlways);
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
}

void DoorBehavior::RaiseScriptEvent(int32_t column)
{
    const auto* creature = static_cast<Creature*>(GetCreature());
    if (vyk::ScriptObject* script = creature ? creature->Script() : nullptr)
        scriptbind::RaiseEvent(*script, kScriptClass, column);
}

bool DoorBehavior::IsLockedFor(const vyk::Vec3& opener) const
{
    const auto* creature = static_cast<const Creature*>(GetCreature());
    const vyk::ScriptObject* script = creature ? creature->Script() : nullptr;
    if (!script || !scriptbind::IsOfClass(*script, kScriptClass))
        return false;
    return scriptbind::BoolMember(*script, IsOnPullSide(*creature, opener) ? kPullLockedMember : kPushLockedMember);
}

void DoorBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    // The creature's script comes after its behaviour: the door's first step finds it, or says there is
    // none, and tells it the door stands closed.
    if (!m_toldClosed && creature) {
        m_toldClosed = true;
        if (!creature->Script())
            DebugPrint("%s : has door behavior but no script\n", creature->Name().CText());
        RaiseScriptEvent(kClosedEvent);
    }
    if (!creature || m_state == kClosed)
        return;
    if (m_state == kOpen) {
        m_clearTime = DoorwayTaken() ? 0.0f : m_clearTime + msg.dt;
        if (m_clearTime >= kStayOpenTime)
            m_state = kClosing;
        return;
    }
    if (m_state == kClosing && DoorwayTaken())
        m_state = kOpening;
    if (m_state == kOpening) {
        m_swingTime = std::min(m_swingTime + msg.dt, kSwingTime);
        if (m_swingTime >= kSwingTime) {
            m_state = kOpen;
            m_clearTime = 0.0f;
        }
    } else {
        m_swingTime = std::max(m_swingTime - msg.dt, 0.0f);
        if (m_swingTime <= 0.0f)
            m_state = kClosed;
    }
    PlaceLeaf();
    if (m_state == kClosed)
        RaiseScriptEvent(kClosedEvent);
}

void DoorBehavior::PlaceLeaf()
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (!creature)
        return;
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z = m_closedHeading + m_swingTime / kSwingTime * kQuarterTurn * (m_counterClockwise ? 1.0f : -1.0f);
    creature->SetRotation(rotation);
}

bool DoorBehavior::DoorwayTaken() const
{
    auto* creature = static_cast<Creature*>(GetCreature());
    if (!creature)
        return false;
    // The leaf's middle, shut: the doorway's middle.
    const vyk::Vec3 middle = creature->Position() + Turned({0.0f, kHalfWidth * kHingeSide, 0.0f}, m_closedHeading);
    vyk::CreatureListOut near;
    // The hinge lies a half leaf from the middle: what stands within the reach of the middle lies within that
    // much more of the hinge.
    vyk::CollectCreaturesNearCreature(&near, creature, kDoorwayReach + kHalfWidth);
    for (Creature* other : near)
        if ((other->Position() - middle).LengthSquared() < kDoorwayReach * kDoorwayReach)
            return true;
    return false;
}

bool DoorBehavior::HandlePlanPortal(vyk::PlanPortalMsg& msg)
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (!creature)
        return false;
    msg.answerer = creature;
    const float along = kHalfWidth * kHingeSide;
    msg.sideA = creature->Position() + Turned({kStandOff, along, 0.0f}, m_closedHeading);
    msg.sideB = creature->Position() + Turned({-kStandOff, along, 0.0f}, m_closedHeading);
    return true;
}

bool DoorBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    if (m_state != kClosed && m_state != kClosing)
        return true;
    Creature* creature = static_cast<Creature*>(GetCreature());
    Creature* opener = msg.interactor;
    if (creature && opener && IsLockedFor(opener->Position())) {
        vyk::RequestAnimSeqMsg request(IsOnPullSide(*creature, opener->Position()) ? kPullLockedAnimation
                                                                                   : kPushLockedAnimation);
        opener->HandleMsg(request);
        if (request.sequence && request.sequence->sequence)
            msg.sequence = request.sequence;
        return true;
    }
    m_state = kOpening;
    RaiseScriptEvent(kOpeningEvent);
    return true;
}

bool DoorBehavior::HandleGetDoorState(GetDoorStateMsg& msg)
{
    msg.doorState = m_state;
    msg.counterClockwise = m_counterClockwise ? 1 : 0;
    return true;
}

bool IsOnPullSide(const Creature& door, const vyk::Vec3& point)
{
    const vyk::Vec3 facing = Turned({1.0f, 0.0f, 0.0f}, door.Rotation().z);
    const vyk::Vec3 toPoint = point - door.Position();
    return facing.x * toPoint.x + facing.y * toPoint.y + facing.z * toPoint.z > 0.0f;
}

const char* GetUseDoorAnim(const GetDoorStateMsg& answer, const Creature& door, const Creature& opener)
{
    const bool pull = IsOnPullSide(door, opener.Position());
    if (answer.counterClockwise)
        return pull ? "pulldoor_ccw" : "pushdoor_ccw";
    return pull ? "pulldoor_cw" : "pushdoor_cw";
}
