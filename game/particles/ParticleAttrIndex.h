#pragma once

#include <cstdint>

// The fixed place of every attribute in its set: its position in the game particle database, its
// character in presence strings and algorithm masks, its presence bit and the id of its events. Masks
// are only meaningful with this order.

namespace EffectAttr {
enum : int32_t {
    PreSimTime, TriggerEvent, TriggerEvent2, StopAtTime, StopWhenEmpty, StopOnTrigger, LineEmitter, RectEmitter,
    BoxEmitter, CircleEmitter, SphereEmitter, EmitSchedule, EmitInterval, EmitStart, EmitTrigger, CommonGravity,
    CommonResistance, Attractor, Attractor2, BoundingVolume, ExternalLighting, ZCollide, AutoZFloor, TrackCreature,
    AttractorTrackCreature, AutoSpace, LOD, EmitVertex, EmitBones,
    Count
};
}

namespace ParticleAttr {
enum : int32_t {
    Lifetime, CollideDeath, TrackEffect, Angle, InitVelocity, CommonGravity, Gravity, CommonResistance, Resistance,
    Jitter, CollideEnergy, Attractor, AttractorCollide, LineDraw, ModelSpin, ModelScale, ModelRenderDynamic,
    ModelChangeColor, ModelTextureAnimation, ModelDraw, SpriteSpin, SpriteScale, SpriteColorChange, SpriteNormal,
    SpriteTrail, SpriteDraw, TimedSpawn, DeathSpawn, CollideSpawn, TriggerSpawn, TriggerDeath, ZCollide,
    TerrainZCollide, TerrainCollide, BirthSound, DeathSound, CollideSound, ChangeSpriteOnTrigger,
    ChangeSpriteOnTrigger2,
    Count
};
}
