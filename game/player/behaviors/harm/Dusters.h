#pragma once

#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

class Creature;
namespace vyk {
class ParticleEffect;
}

// One particle effect that plays over a creature's body, fed with the world positions of the model's
// skinned points: the dust a dying player turns into, and the dust that gathers into a reborn one. The
// effect is taken from the effect manager by name when the duster is made (none for an unknown name or
// without a manager) and stopped when the duster goes.
class Duster {
public:
    explicit Duster(const vyk::String& effectName);
    virtual ~Duster();
    Duster(const Duster&) = delete;
    Duster& operator=(const Duster&) = delete;

    // Feeds the effect from the creature's skinned points, places it on the creature and starts it, to be
    // deleted when it stops; false, with nothing started, without an effect or without points.
    virtual bool Start(Creature* creature);
    bool IsPlaying() const;
    // Stops the effect and lets it go: the duster plays nothing from then on.
    void Stop();
    vyk::ParticleEffect* Effect() const { return m_effect.Get(); }

protected:
    // The points in the effect's point list and, in its direction list, the unit vector from their
    // centroid to each (zero for a point on the centroid); false without points.
    bool FillPoints(Creature* creature);

    vyk::RefCountPtr<vyk::ParticleEffect> m_effect;
};

// The dust of a dying body: each particle leaves its point outward, away from the body's middle.
class DeathDuster final : public Duster {
public:
    using Duster::Duster;
};

// The dust of a rebirth: the points are moved out by spread along their direction and the particles
// travel inward, each at its own speed between speedMin and speedMax drawn from the global generator.
class RebirthDuster final : public Duster {
public:
    RebirthDuster(const vyk::String& effectName, float spread, float speedMin, float speedMax);
    bool Start(Creature* creature) override;

    float spread;
    float speedMin;
    float speedMax;
};
