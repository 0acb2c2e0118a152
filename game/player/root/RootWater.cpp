/*
 * Finds the water surface above or around the player with a vertical probe, and from its depth
 * sets waterState: 0 for dry, 1 for wading, 2 for deep. UpdateWater then drives the particle
 * effects, pins a swimmer below the surface and starts the water death, with UpdateSurfaceEffects
 * working out how hard the surface is stirred. ApplyDamageOverTime takes health by the summed
 * damage rates and starts the death behaviour when it runs out. UpdateStealthGround probes for
 * shadow under a stealthy player and either ends the stealth or holds the player in place. These
 * three updates keep their memory in m_state and do nothing while EffectsFrozen() holds.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/player/lore/MalrekHealth.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"

#include <cmath>

namespace malrek {

namespace {

// Water surfaces and stealth shadows are met by probes of these masks, solid geometry only.
constexpr uint32_t kWaterMask = 64;
constexpr uint32_t kStealthShadowMask = 128;
constexpr uint32_t kWaterProbeFlags = vyk::kProbeSolid;
// Deep water begins this far above the swim depth.
constexpr float kDeepMargin = 1.0f;
// The speed effect: its intervals shrink by 1 / (kSpeedScale x speed + 1); above kSplashSpeed it splashes.
constexpr float kSpeedScale = 0.1f;
constexpr float kSplashSpeed = 10.0f;
// The bone effect: its count is the mean movement times this share of its own; above kSplashMovement it
// splashes.
constexpr float kMovementShare = 0.05f;
constexpr float kSplashMovement = 5.0f;
const char* const kDamageRumble = "GN_burnt";

void SetEmitting(vyk::ParticleEffect* effect, bool on)
{
    if (effect)
        effect->SetEmitting(on);
}

// Can be called on each update: the effect is moved each time but started only when it isn't
// already playing, so it isn't restarted while it follows the player.
void Place(vyk::ParticleEffect* effect, const vyk::Matrix& at)
{
    if (!effect)
        return;
    effect->SetTransform(at);
    if (!effect->IsPlaying())
        effect->Start();
}

} // namespace

// Only emission is turned off. The effects are neither stopped nor released, so the next update in
// water can place them and let them emit again.
void MalrekTopLevelBehavior::StopWaterEffects()
{
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : m_waterSurface)
        SetEmitting(effect.Get(), false);
}

void MalrekTopLevelBehavior::UpdateWater()
{
    Creature* player = Player();
    if (!player || EffectsFrozen())
        return;
    MalrekState& state = m_state;
    if (state.flags & MalrekState::FreeFly) {
        StopWaterEffects();
        return;
    }
    // Unlike free flight above, which leaves waterState as it was, this forgets the water
    // altogether, so the player counts as dry and not swimming.
    if (state.noWater) {
        StopWaterEffects();
        state.waterState = 0;
        state.flags &= ~MalrekState::Swimming;
        return;
    }
    const MalrekEnvironmentTune& tune = state.environment.Tune();
    const vyk::Vec3 position = player->Position();
    const vyk::Vec3 top = position + vyk::Vec3{0.0f, 0.0f, tune.waterProbeTop};
    // This goes in as the lower end of the probe and, after a hit, is read as the point on the
    // water surface.
    vyk::Vec3 surface = position + vyk::Vec3{0.0f, 0.0f, tune.waterProbeBottom};
    vyk::ProbeResult hit;
    if (!vyk::ProbeLine(top, &surface, player, &hit, kWaterMask, kWaterProbeFlags)) {
        state.waterState = 0;
        StopWaterEffects();
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : m_waterEffects)
            SetEmitting(effect.Get(), false);
    } else {
        // The probe runs straight up and down through the player's position, so this length is
        // simply the height difference.
        const float depth = (surface - position).Length();
        // With a swim depth of 3, a depth of 2.5 is above 3 - 1 and gives 2, while a depth of
        // exactly 2 gives 1. A swimmer is held at the full swim depth further down, so the next
        // update finds the water deep again.
        state.waterState = depth > tune.swimDepth - kDeepMargin ? 2 : 1;
        // The surface effects lie in pairs: the speed effect at this index and the bone effect
        // right after it. The first + 1 and other + 1 below rely on that order.
        const int32_t first = state.waterState == 2 ? MalrekEnvironmentTune::kDeepSpeed
                                                    : MalrekEnvironmentTune::kShallowSpeed;
        const int32_t other = state.waterState == 2 ? MalrekEnvironmentTune::kShallowSpeed
                                                    : MalrekEnvironmentTune::kDeepSpeed;
        // The pair for the other depth is silenced on each update, because the player may just
        // have crossed between shallow and deep water.
        SetEmitting(m_waterSurface[other].Get(), false);
        SetEmitting(m_waterSurface[other + 1].Get(), false);
        vyk::Matrix at;
        at.SetIdentity();
        at.SetTranslation(surface + vyk::Vec3{0.0f, 0.0f, tune.surfaceOffset});
        const bool splash = UpdateSurfaceEffects(first, at, surface.z);
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : m_waterEffects) {
            // These effects emit as long as the player is in water, whereas the surface pair emits
            // only while the movement is strong enough to splash.
            Place(effect.Get(), at);
            SetEmitting(effect.Get(), true);
        }
        // One answer serves both effects of the pair, so fast wading also turns on the bone effect
        // and strong limb movement also turns on the speed effect.
        SetEmitting(m_waterSurface[first].Get(), splash);
        SetEmitting(m_waterSurface[first + 1].Get(), splash);
    }
    if (state.waterState == 2) {
        // With the surface at 10 and a swim depth of 3 the player is put at height 7. The
        // velocities are cleared only now because UpdateSurfaceEffects above reads
        // measuredVelocity; cleared earlier, a swimmer's speed would count as 0 there.
        player->SetPosition({position.x, position.y, surface.z - tune.swimDepth});
        state.flags |= MalrekState::Swimming;
        motion.velocity = {};
        motion.measuredVelocity = {};
    } else {
        state.flags &= ~MalrekState::Swimming;
    }
    state.wadingSpeedFactor = state.waterState == 1 ? tune.wadingValue : 0.0f;
    // The water stays deep for as long as the player is held in it, so without these tests the
    // behaviour would be entered anew on each update, or would replace a death already under way.
    if (state.waterState == 2 && !IsBehavior("b_waterdeath") && !IsBehavior("b_death"))
        ChangeToPlayerBehavior("b_waterdeath");
}

// Places the pair of effects starting at first, scales their emission by the player's movement and
// returns whether either the speed or the mean bone movement is enough to splash.
bool MalrekTopLevelBehavior::UpdateSurfaceEffects(int32_t first, const vyk::Matrix& at, float surfaceZ)
{
    MalrekState& state = m_state;
    const vyk::Vec3 velocity = motion.measuredVelocity;
    // Height is left out, so falling straight into the water gives a speed of 0 here.
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    bool splash = speed > kSplashSpeed;
    if (vyk::ParticleEffect* effect = m_waterSurface[first].Get()) {
        Place(effect, at);
        if (GameEffectState* game = EffectStateOf(effect)) {
            // At speed 10 the factor is 1 / (0.1 x 10 + 1) = 0.5, which halves both intervals.
            // They are taken from the stored base values, not from the current ones, so the
            // shrinking doesn't build up over updates.
            const float factor = 1.0f / (kSpeedScale * speed + 1.0f);
            game->intervalMin = state.waterSurfaceBase[first][0] * factor;
            game->intervalMax = state.waterSurfaceBase[first][1] * factor;
        }
    }

    float moved = 0.0f;
    // Only bones below the surface count, and the loop ends with the shorter of the two arrays.
    // Two submerged bones moving at 3 and 4 give sqrt(9 + 16) = 5.
    for (int32_t i = 0; i < motion.bonePositions.Count() && i < motion.boneVelocities.Count(); ++i)
        if (motion.bonePositions[i].z < surfaceZ)
            moved += motion.boneVelocities[i].Dot(motion.boneVelocities[i]);
    state.boneMovement[state.boneMovementPos] = std::sqrt(moved);
    state.boneMovementPos = (state.boneMovementPos + 1) % MalrekState::kBoneMovementRing;
    // The count grows until the ring is full, so the mean covers only entries that were written.
    // As one has just been written, it is at least 1 and the division below is sound.
    if (state.boneMovementCount < MalrekState::kBoneMovementRing)
        ++state.boneMovementCount;
    float sum = 0.0f;
    for (int32_t i = 0; i < state.boneMovementCount; ++i)
        sum += state.boneMovement[i];
    const float mean = sum / float(state.boneMovementCount);
    splash = splash || mean > kSplashMovement;
    if (vyk::ParticleEffect* effect = m_waterSurface[first + 1].Get()) {
        Place(effect, at);
        // The result is cut to a whole number: a mean of 6 with a base count of 5 gives 6 x 0.05 x
        // 5 = 1.5, stored as 1.
        if (GameEffectState* game = EffectStateOf(effect))
            game->intervalCount = int32_t(mean * kMovementShare * state.waterSurfaceBase[first + 1][0]);
    }
    return splash;
}

void MalrekTopLevelBehavior::ApplyDamageOverTime(float dt)
{
    MalrekState& state = m_state;
    // This comes before the countdown, so the rumble timer stands still too while damage is off.
    if (EffectsFrozen() || (state.flags & MalrekState::FreeFly) ||
        DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::MalreksInvulnerable))
        return;
    state.damageRumbleCountdown -= dt;
    // A player already dead leaves here, so the death behaviour at the end is requested only in
    // the update in which the health runs out.
    if (!m_health || m_health->Health() <= 0.0f)
        return;
    // The rates are per second: rates of 2, 0 and 3 over a dt of 0.1 take 0.5 health.
    const float damage = dt * (state.burnDamageRate + state.waterDamageRate + state.otherDamageRate);
    if (damage != 0.0f) {
        m_health->TakeDamage(damage);
        // Damage comes on every update but the rumble at most once per rumbleInterval. The
        // countdown also runs while nothing hurts, so damage after a long pause rumbles at once.
        if (state.damageRumbleCountdown <= 0.0f) {
            RumbleManager::PlayEffect(vyk::String::FromText(kDamageRumble));
            state.damageRumbleCountdown = state.environment.Tune().rumbleInterval;
            state.damageRumbleStart = state.damageRumbleCountdown;
        }
    }
    if (m_health->Health() <= 0.0f) {
        auto* record = NewPlayerRecord<DeathInitData>(&state, 0, kDeathAnimState, uint8_t(1));
        ChangeSubBehavior(GetBehaviorCreator("b_death"), record);
        // The record belongs to this method, so it is freed here, after the behaviour change that
        // reads it.
        FreePlayerInitData(record);
    }
}

void MalrekTopLevelBehavior::UpdateStealthGround()
{
    Creature* player = Player();
    MalrekState& state = m_state;
    if (!player || EffectsFrozen() || state.stealthState == 0)
        return;
    const vyk::Vec3 position = player->Position();
    vyk::Vec3 end = position - vyk::Vec3{0.0f, 0.0f, kStealthProbeBelow};
    vyk::ProbeResult hit;
    const bool shadow = vyk::ProbeLine(position + vyk::Vec3{0.0f, 0.0f, kStealthProbeAbove}, &end, player, &hit,
                                       kStealthShadowMask, kWaterProbeFlags);
    // Inside a stealth area, losing the shadow moves the player instead of ending the stealth. The
    // first update stores the position whether or not there is shadow, and later ones store it
    // only in shadow.
    if (state.inStealthArea) {
        if (!state.stealthAreaHolding) {
            state.lastStealthPosition = position;
            state.stealthAreaHolding = true;
        } else if (shadow) {
            state.lastStealthPosition = position;
        } else {
            // The area keeps the player in its shadow: back to where the shadow ended.
            player->SetPosition(state.lastStealthPosition);
            // With the hold released, the next update stores the position afresh, as on entering
            // the area.
            state.stealthAreaHolding = false;
        }
        return;
    }
    if (!shadow) {
        // With no victim and a false flag, LeaveStealth takes its broadcast branch, which turns
        // the stealth shadows off.
        state.LeaveStealth(nullptr, false);
        return;
    }
    // A counter of 3 still leaves the player not visible; it has to be above 3. While the lock is
    // set, the last value stands.
    if (!state.stealthVisibilityLocked)
        state.stealthVisible = state.shadowCounter > 3;
}

} // namespace malrek
