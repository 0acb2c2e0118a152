/*
 * Plays the landing and hands over to running or standing. Init reads the record, picks the
 * animation with the help of CheckRunLanding, starts the landing timers and restores the jumps,
 * unless stealth takes over first; with no health left it asks for the death. Each frame animates
 * before running the reaction, then acts on the animation state and the stick. The animation state
 * chosen in Init decides later whether the landing may end in a run.
 */
#include "game/player/behaviors/locomotion/LandBehavior.h"

#include "game/player/lore/MalrekHealth.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

namespace {

// The probes of a run landing meet what the motion probes meet.
constexpr uint32_t kLandProbeMask = 32;
constexpr uint32_t kLandProbeFlags = 2;

// The landing animation for what the player landed from, standing or running.
int32_t LandingAnimation(int32_t landingKind, bool running)
{
    // A glide lands like a fall when standing; any kind other than 0 and 1 counts as a slide, here
    // and below.
    if (!running)
        return landingKind == 0 || landingKind == 1 ? LandBehavior::kStandLanding : LandBehavior::kStandSlideLanding;
    if (landingKind == 0)
        return LandBehavior::kRunLanding;
    return landingKind == 1 ? LandBehavior::kRunGlideLanding : LandBehavior::kRunSlideLanding;
}

} // namespace

void LandBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    // A shorter record (the default one) keeps the defaults: a landing after a fall, checked. Its size is
    // compared whole, as the landing kind would lie in the default record's padding.
    const auto* record = PlayerInitDataSize(initData) >= sizeof(LandingRecord)
                             ? static_cast<const LandingRecord*>(initData)
                             : nullptr;
    const int32_t landingKind = record ? record->landingKind : 0;
    checkRunLanding = record ? record->checkRunLanding != 0 : true;
    if (!m_state || !GetPlayer())
        return;
    // Leaves before the timers, the jumps and the JumpStarted flag are touched.
    if (m_state->stealthState == 1) {
        ChangeBehaviorNow(GetBehaviorCreator("b_stealth"), nullptr);
        return;
    }
    RequestAnimState(LandingAnimation(landingKind, CheckRunLanding()));
    const MalrekTuning& tune = *m_state->Tune();
    const float timer = m_state->IsInCombatMode() ? tune.landTimerCombat : tune.landTimerNormal;
    m_state->landingTimer[0] = timer;
    m_state->landingTimer[1] = timer;
    if (MalrekTopLevelBehavior* root = m_state->topLevel)
        root->RestoreJumps();
    m_state->flags &= ~MalrekState::JumpStarted;
    const MalrekHealth* health = m_state->GetHealth();
    if (health && health->Health() <= 0.0f)
        ChangeBehaviorNow(GetBehaviorCreator("b_death"),
                          NewPlayerRecord<DeathInitData>(
                              m_state, 0, MalrekTopLevelBehavior::kDeathAnimState, uint8_t(1)));
    // A player still flagged as gliding lands without the event.
    if (!(m_state->flags & MalrekState::Gliding))
        AnnounceEvent(kLandingEvent);
}

bool LandBehavior::CheckRunLanding()
{
    // Anything but a forward stick lands standing, even when the check is off.
    if (m_state->stickDirection != MalrekState::kStickForward)
        return false;
    if (!checkRunLanding)
        return true;
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 feet = player->Position();
    const vyk::Vec3 above{feet.x, feet.y, feet.z + kRunProbeHeight};
    const vyk::Vec3 ahead = above + HeadingForward(player->Rotation().z) * tune.landProbeDistance;
    // With the feet at z 100 the line runs from z 164, at landProbeDistance ahead, straight down
    // to landProbeDepth below 100.
    vyk::Vec3 end{ahead.x, ahead.y, feet.z - tune.landProbeDepth};
    const bool ground = vyk::ProbeLine(ahead, &end, player, nullptr, kLandProbeMask, kLandProbeFlags);
    // ProbeLine may have moved end to the point it hit, so it is set afresh for the level probe.
    end = ahead;
    const bool wall = vyk::ProbeLine(above, &end, player, nullptr, kLandProbeMask, kLandProbeFlags);
    return ground || wall;
}

void LandBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    float consumed = 0.0f;
    const int32_t events = Animate(msg, &consumed, true);
    msg.dt -= consumed;
    // A reaction that takes over ends the step here, before the animation's events could ask for a
    // second change.
    if (RunReaction(kLandingReaction))
        return;
    const int32_t state = m_state->animState;
    const int32_t stick = m_state->stickDirection;
    if (events & kAnimStateFinished) {
        // A run landing finishes in a run only while the stick is still forward; otherwise it goes
        // to standing.
        const bool running = (state == kRunSlideLanding || state == kRunGlideLanding || state == kRunLanding) &&
                             stick == MalrekState::kStickForward;
        ChangeBehaviorNow(GetBehaviorCreator(running ? "b_run" : "b_ready"), nullptr);
        return;
    }
    // The other landings play out without steering; this one can be broken off by letting the
    // stick go or pulling it back.
    if (state != kRunLanding)
        return;
    if (stick == MalrekState::kStickForward || stick == MalrekState::kStickLeft || stick == MalrekState::kStickRight)
        TurnWithStick(m_state->Tune()->runTurnRate, consumed, false);
    else
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

vyk::Behavior* CreateLandBehavior()
{
    return new (vyk::AllocKind::Behaviors) LandBehavior;
}

} // namespace malrek
