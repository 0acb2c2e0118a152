#pragma once

#include "game/particles/EffectAttrs.h"
#include "game/particles/EffectDrawable.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/effect/PAttr.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class PhysAnimEntity;
}

// The instance of every game particle effect: it places the effect in the world's cells, emits its
// particles on its schedule from the emitter its type enables, follows a creature's bone, stops by the
// type's rules and culls the effect by distance. Its event records lie right after it in its block, one
// for each event-using attribute of the type. An effect it attached to an entity is detached from that
// same entity at Stop and at its end, whatever the track handle says by then.
class Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx final : public GameParticleEffectImpl {
public:
    // The events' ids are the indexes of the attributes that schedule them.
    static constexpr int32_t kStopEvent = EffectAttr::StopAtTime;
    static constexpr int32_t kScheduleEvent = EffectAttr::EmitSchedule;
    static constexpr int32_t kIntervalEvent = EffectAttr::EmitInterval;
    // The shortest time between two interval emissions, in seconds.
    static constexpr float kMinInterval = 0.01f;

    // events: the records after the instance in its block, count of them.
    Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx(vyk::ParticleEffect* owner, vyk::ParticleType* type,
                                          vyk::EffectEventNode* events, int32_t count);
    ~Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx() override;

    void Init() override;
    void Start() override;
    void Stop() override;
    bool PrepareDraw() override;
    void StepEffect(float t, float dt) override;
    void EndStep(float effectTime, float dt) override;

    // Emits one particle born at effect time t from the type's emitter; nothing while not emitting, with
    // MaxParticles live or MaxEmissions reached.
    void EmitOne(float t, float dt);
    // The emissions of one occasion asking for count: no more than the effect holds, so that particles
    // that die at birth cannot make one occasion emit without end.
    int32_t Burst(int32_t count) const { return count < type->maxParticles ? count : type->maxParticles; }
    // Whether EmitOne would emit now. A count of emissions stops at the first it could not make, so that a
    // count far beyond the particle limit costs nothing.
    bool CanEmit() const
    {
        return emitting && liveCount < type->maxParticles &&
               (type->maxEmissions == 0 || emissionCount < type->maxEmissions);
    }

    // Places the transform on the bone of the entity: turned with the bone when rotationRelative, else
    // only moved to it; the offset is added to the bone's position first and trackMatrix applied last.
    static void TrackBone(vyk::PhysAnimEntity& entity, int32_t bone, bool rotationRelative, const vyk::Vec3& offset,
                          const vyk::Matrix& trackMatrix, vyk::Matrix& transform);

    GameEffectState gameState;
    // Beyond this squared distance from the view the effect is not drawn.
    float cullDistSq = 0.0f;
    float boundRadiusSq = 0.0f;
    // The effect's position at the last cell update.
    vyk::Vec3 lastPosition;
    EffectDrawable drawable;
    // EmitSchedule's phase: on or off.
    bool scheduleOn = false;
    // StopWhenEmpty's memory that the effect has had a live particle.
    bool hadParticles = false;

private:
    template <class Attr>
    const Attr& Get() const
    {
        return static_cast<const Attr&>(*type->effectAttrs->Item(Attr::kIndex));
    }
    bool Has(int32_t index) const { return (type->effectPresence[0] >> index) & 1u; }
    vyk::Vec3 Position() const;
    vyk::PhysAnimEntity* Tracked() const;
    // The attractor's position, moved with the effect when it is relative and the particles are not.
    template <class Attr>
    vyk::Vec3 AttractorPosition(const Attr& attractor) const;
    void ProbeFloor();
    // The lighting colour from the ambient light and the lights of the cells around the bounding sphere,
    // scaled by the self lighting and limited to 1.
    void GatherLight();
    // Moves the transform onto the tracked bone and sets the velocity that takes the effect there over
    // the step.
    void FollowTrackedBone(vyk::PhysAnimEntity& entity, float dt);
    // The events due before the step's end, then the move over the rest of the step.
    void RunEvents(float t, float dt);
    // Leaves the entity it attached to at Start, if that entity still lives.
    void Detach();
    // Runs the event; false when it ended the step.
    bool RunEvent(int32_t id, float time);
    // A phase of EmitSchedule drawn from the range, in seconds; above 0.
    static float PhaseLength(const float range[2]);
    // A particle's place and direction in the effect's frame from the first enabled emitter; true when a
    // bone placed it in the world instead.
    bool DrawFromEmitter(vyk::Vec3& position, vyk::Vec3& direction) const;
    void DrawFromBones(vyk::PhysAnimEntity& entity, vyk::Vec3& position, vyk::Vec3& direction) const;

    // The entity the effect attached itself to at Start.
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_attached;
};
