#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/behaviors/grab/TrajectoryBuilder.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class AniEventSignalMsg;
class ParticleEffect;
} // namespace vyk

namespace malrek {

// Telekinesis ("b_telekinesis"): follows the creature selection, stepping the finishing animation it asked
// for. The animation's signal sends a carry effect from the player's hand to the selected creature; on its
// arrival the power is applied once, by the signal's value: 1 strikes the creature (or throws one that asks
// to be thrown), any other value starts an interaction with it. When the animation ends after that, the
// player is readied. Whichever way it ends, the telekinesis gift's use ends with it.
class TelekinesisBehavior final : public MalrekBehavior, public virtual TrajectoryBuilder {
public:
    static constexpr int32_t kReaction = 29;
    static constexpr int32_t kStrikeSignal = 1;
    // An impact shows this far before the struck bone, toward the player.
    static constexpr float kImpactPullBack = 10.0f;
    // A thrown creature's launch: its speed and its climb (degrees).
    static constexpr float kThrowSpeed = 400.0f;
    static constexpr float kThrowPitch = 45.0f;
    // The answer of a creature that is to be thrown rather than struck.
    static constexpr int32_t kThrowKind = 1;

    ~TelekinesisBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleAniEventSignal(vyk::AniEventSignalMsg& msg) override;

    void StartCarryEffect();
    void LaunchCarryEffect();
    // Moves the carry effect; true when it arrived (at once without a carry effect).
    bool MoveCarryEffect(float dt);
    void Apply(int32_t value);
    void ApplyToCreature();
    void PlayImpactEffects(Creature* creature);
    // The throw of the selected creature, landing in the pose of the named state; none with a message
    // when its pose data is missing or malformed, or no flight is found.
    TrajectoryResult BuildThrowForCreature(Creature* creature, const char* landName);
    void PlayEffectAt(const vyk::String& name, const vyk::Vec3& point);
    static void PlaySoundAt(const vyk::String& name, const vyk::Vec3& point);

    vyk::RefCountPtr<vyk::ParticleEffect> carryEffect;
    vyk::RefCountPtr<vyk::ParticleEffect> pointEffect;
    vyk::Vec3 carryVelocity;
    float carryTimeLeft = 0.0f;
    bool applied = false;
    int32_t signal = 0;
    bool targetIsAttackable = false;
    vyk::Vec3 targetPoint;

private:
    // The point of the selected creature the carry effect flies to.
    vyk::Vec3 TargetPointOf(Creature* creature) const;
};

vyk::Behavior* CreateTelekinesisBehavior();

} // namespace malrek
