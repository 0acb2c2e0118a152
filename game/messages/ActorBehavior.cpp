/*
 * Turns a voice-over message into lip sync on the creature's animation and measures where a point
 * lies from the creature. StartLipSync gives the message's stream to the one source the behaviour
 * owns, sets that source pending with the animation system, then requests the state. The distance
 * and heading helpers read the creature's position and rotation afresh at each call and keep
 * nothing.
 */
#include "game/messages/ActorBehavior.h"

#include "vykAnim/lookup/LipSyncSource.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/stream/StrStream.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

const Creature* CreatureOf(const vyk::Behavior& behavior)
{
    return static_cast<const Creature*>(behavior.GetCreature());
}

} // namespace

ActorBehavior::ActorBehavior() : m_lipSync(new vyk::LipSyncSource) {}

ActorBehavior::~ActorBehavior() = default;

void ActorBehavior::StartLipSync(const vyk::VoiceOverBeginsMsg& msg)
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (!animation)
        return;
    // Without a sound, state -1 is requested on the lip-sync machine and the source keeps its last
    // stream.
    if (!msg.sound) {
        animation->RequestState(-1, creature, kLipSyncMachine);
        return;
    }
    m_lipSync->SetStream(dynamic_cast<vyk::LipStreamInst*>(msg.sound));
    if (vyk::AnimationSystem* system = vyk::AnimationSystem::Instance())
        system->GetLookup().GetLipSyncFactory().SetPending(m_lipSync.Get(), msg.value);
    const vyk::Symbol lipsync = vyk::Symbol::FromText("lipsync");
    if (animation->FindState(lipsync) < 0) {
        DebugTrace("Unable to find anim %s for %s\n", "lipsync", creature->Name().CText());
        return;
    }
    animation->RequestStateByName(lipsync, creature, kLipSyncMachine);
}

float ActorBehavior::DistanceXYTo(const vyk::Vec3& point) const
{
    const vyk::Vec3& position = CreatureOf(*this)->Position();
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    const float squared = dx * dx + dy * dy;
    // A point straight above or below the creature gives 0, as height is left out.
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

float ActorBehavior::HeadingTo(const vyk::Vec3& point) const
{
    const Creature* creature = CreatureOf(*this);
    float angle = std::atan2(point.y - creature->Position().y, point.x - creature->Position().x) -
                  creature->Rotation().z;
    // The raw difference can leave the range: a direction of 3.0 less a heading of -3.0 is 6.0,
    // which wraps to about -0.28.
    vyk::WrapAnglePi(&angle);
    return angle;
}

void ActorBehavior::DistanceAndHeadingTo(float* distance, float* angle, const vyk::Vec3& point) const
{
    *distance = DistanceXYTo(point);
    *angle = HeadingTo(point);
}
