#include "game/world/doors/DoorBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/template/StructImage.h"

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

void DoorBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (m_state != kOpening || !creature)
        return;
    m_swingTime += msg.dt;
    const float share = m_swingTime >= kSwingTime ? 1.0f : m_swingTime / kSwingTime;
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z = m_closedHeading + share * kQuarterTurn * (m_counterClockwise ? 1.0f : -1.0f);
    creature->SetRotation(rotation);
    if (share >= 1.0f)
        m_state = kOpen;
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

bool DoorBehavior::HandleStartInteract(StartInteractMsg&)
{
    if (m_state == kClosed) {
        m_state = kOpening;
        m_swingTime = 0.0f;
    }
    return true;
}

bool DoorBehavior::HandleGetDoorState(GetDoorStateMsg& msg)
{
    msg.doorState = m_state;
    msg.counterClockwise = m_counterClockwise ? 1 : 0;
    return true;
}

const char* GetUseDoorAnim(const GetDoorStateMsg& answer, const Creature& door, const Creature& opener)
{
    const vyk::Vec3 facing = Turned({1.0f, 0.0f, 0.0f}, door.Rotation().z);
    const vyk::Vec3 toOpener = opener.Position() - door.Position();
    const bool pull = facing.x * toOpener.x + facing.y * toOpener.y + facing.z * toOpener.z > 0.0f;
    if (answer.counterClockwise)
        return pull ? "pulldoor_ccw" : "pushdoor_ccw";
    return pull ? "pulldoor_cw" : "pushdoor_cw";
}
