#include "game/player/behaviors/locomotion/FallToDeathBehavior.h"

#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/ui/GameUI.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>

namespace malrek {

namespace {

// The ground the fall ends on: what the motion probes meet.
constexpr uint32_t kImpactProbeMask = 32;
constexpr uint32_t kImpactProbeFlags = 2;
// A gravity closer to 0 than this is none: its square root's reciprocal still fits a float.
const float kNoGravity = -1.0f / std::sqrt(3.4028235e38f);

// The time the fall takes to the ground the probe finds below the player, or the whole time when the probe
// finds none (or the motion never reaches it).
float TimeToImpact(Creature* player, float time, float verticalSpeed, float gravity)
{
    const vyk::Vec3 from = player->Position();
    vyk::Vec3 to{from.x, from.y, from.z + time * (verticalSpeed + 0.5f * gravity * time)};
    if (!vyk::ProbeLine(from, &to, player, nullptr, kImpactProbeMask, kImpactProbeFlags))
        return time;
    const float drop = to.z - from.z;
    float impact = time;
    if (gravity < kNoGravity)
        impact = -(verticalSpeed + std::sqrt(std::fmax(0.0f, 2.0f * gravity * drop + verticalSpeed * verticalSpeed))) /
                 gravity;
    else if (verticalSpeed != 0.0f)
        impact = drop / verticalSpeed;
    // Without gravity or speed nothing is reached: the whole time stands.
    return std::isfinite(impact) && impact >= 0.0f ? impact : time;
}

} // namespace

FallToDeathBehavior::~FallToDeathBehavior() = default;

void FallToDeathBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    scream.reset();
    Creature* player = GetPlayer();
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!player || !root)
        return;
    const MalrekTuning& tune = *m_state->Tune();
    MalrekTopLevelBehavior::LookupSound(tune.fallToDeathSound.CText(), scream);
    if (scream)
        scream->Start();
    m_state->flags &= ~MalrekState::Gliding;
    root->motion.velocity.x = 0.0f;
    root->motion.velocity.y = 0.0f;
    deathTimer = tune.fallToDeathTime;
    root->motion.gravity = tune.fallToDeathGravity;
    if (root->motion.gravity > 0.0f) {
        DebugPrint("FallToDeath: gravity should point down\n");
        deathTimer = 0.0f;
        return;
    }
    const float fade = TimeToImpact(player, deathTimer, root->motion.velocity.z, root->motion.gravity);
    PlayerCameraLink::Get()->ResumeFollow();
    vyk::StartScreenCutMsg cut;
    cut.durations.Add(fade);
    cut.colours.Add(vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    cut.flag = 0;
    vyk::BroadcastMsgToCreatures(cut, nullptr);
    if (GameUI* ui = GetGameUI())
        ui->ClearHudWord();
}

vyk::BehaviorCreator FallToDeathBehavior::Kind()
{
    return CreateFallToDeathBehavior;
}

void FallToDeathBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (m_state && GetPlayer()) {
        float consumed = 0.0f;
        Animate(msg, &consumed, true);
    }
    deathTimer -= msg.dt;
    // The fall takes the whole frame: nothing follows it before the death.
    msg.dt = 0.0f;
    if (!m_state || deathTimer > 0.0f)
        return;
    if (deathTimer > -kScreamWait && scream && scream->IsPlaying())
        return;
    ChangeBehaviorNow(GetBehaviorCreator("b_death"),
                      NewPlayerRecord<DeathInitData>(m_state, 0, kDeathAnimState, uint8_t(0)));
}

bool FallToDeathBehavior::HandleDetectorResults(vyk::DetectorResultsMsg&)
{
    return true;
}

bool FallToDeathBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kFallingToDeathState;
    return true;
}

vyk::Behavior* CreateFallToDeathBehavior()
{
    return new (vyk::AllocKind::Behaviors) FallToDeathBehavior;
}

} // namespace malrek
