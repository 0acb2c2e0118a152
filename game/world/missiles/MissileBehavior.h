#pragma once

#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

// The words of a missile class's tune record (its header missileTune.h): how many seconds a missile flies
// or lies before it goes, and whether it sticks in the creatures it hits (nonzero). A short image reads 0.
class MissileTune {
public:
    MissileTune() = default;
    MissileTune(const void* image, int32_t size) : m_image(image, size) {}

    float Life() const { return m_image.Float(0); }
    bool Sticks() const { return m_image.Word(4) != 0; }

private:
    vyk::StructImageView m_image;
};

// A missile in flight ("missile"), started from its spawn record: it flies straight at its velocity,
// probing the line it covers each frame past its owner and launcher; the creature it was fired at is also
// struck where the flight passes within a body's reach of the point aimed at, so that creatures without a
// collision body can be hit. A creature it hits is told of the impact and, when it takes it and the class
// sticks, holds the missile at the bone struck; anything else stops it where it struck. It goes when its
// tuned life is over, or when the creature it sticks in goes.
class MissileBehavior : public ZR2CreatureBehavior, public AttachedMissile {
public:
    static constexpr const char* kBehaviorName = "missile";
    // The strength of a missile's impact: a small knockdown.
    static constexpr int32_t kImpactStrength = 3;

    vyk::String Name() override;
    void Start(const void* initData, const void* classData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Let go by the creature it sticks in: unlinked and gone.
    void ReleaseAttachment() override;

    bool Flying() const { return m_flying; }
    Creature* StuckIn() const { return m_stuckIn.Get(); }
    const vyk::Vec3& Velocity() const { return m_velocity; }

private:
    // The first thing the line from start to end meets other than the missile, its owner and its
    // launcher, or the creature fired at passed within reach of: true with the point and the creature
    // (null for the world) when there is one.
    bool ProbeFlight(const vyk::Vec3& start, const vyk::Vec3& end, vyk::Vec3* hit, Creature** struck,
                     int16_t* joint) const;
    void Strike(Creature* struck, int16_t joint);
    void Demolish();

    MissileTune m_tune;
    WeakCreature m_owner;
    WeakCreature m_launcher;
    WeakCreature m_target;
    WeakCreature m_stuckIn;
    int32_t m_words[2] = {0, 0};
    vyk::Vec3 m_velocity;
    float m_lifeLeft = 0.0f;
    bool m_flying = false;
    bool m_demolished = false;
};
