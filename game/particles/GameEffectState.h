#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {
class PhysAnimEntity;
class Space;
}

// The game's record of one playing effect, through which the effect, its particles and game code exchange
// what changes while it plays: triggers, the forces and attractors of the current step, the floor, the
// bounding sphere, the lighting colour, the creature followed and the vertex and bone lists. The effect
// instance holds it; the effect object points to it.
struct GameEffectState {
    // The length of the step being run; particles compare their span with it.
    float stepTime = 0.0f;
    // Set by game code; read in the next step, then cleared at its end.
    bool triggered = false;
    bool triggered2 = false;
    // EmitInterval's range (seconds) and count, copied when the effect is initialised.
    float intervalMin = 0.1f;
    float intervalMax = 1.0f;
    int32_t intervalCount = 1;
    // CommonGravity's acceleration times the step's length.
    vyk::Vec3 gravityStep;
    // CommonResistance's damping factor for the step.
    float resistanceStep = 0.0f;
    vyk::Vec3 attractorPos;
    float attractorRadius = 0.0f;
    vyk::Vec3 attractor2Pos;
    float attractor2Radius = 0.0f;
    // The largest squared distance of a particle from boundCentre since the last end of a step.
    float maxDistSq = 0.0f;
    // The world space the effect is placed in; not owned.
    vyk::Space* space = nullptr;
    float boundRadius = 0.0f;
    // In world space.
    vyk::Vec3 boundCentre;
    // r, g, b, a, multiplied into the particles' colours.
    vyk::Vec4 lightColour{1.0f, 1.0f, 1.0f, 1.0f};
    float zFloor = 0.0f;
    int32_t trackBone = 0;
    // The creature's entity the effect follows; game code sets it (again after a Reset).
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> trackHandle;
    // Applied before the bone's transform.
    vyk::Matrix trackMatrix;
    // Added to the bone's position before it is transformed.
    vyk::Vec3 trackOffset;
    // Per second, over the current step.
    vyk::Vec3 trackVelocity;
    int32_t attractorBone = 0;
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> attractorHandle;
    vyk::Vec3 attractorOffset;
    // EmitVertex's vertices, filled by game code; entry i of both lists belongs together.
    vyk::Array<vyk::Vec3> vertexPositions{vyk::AllocKind::EffectInst};
    vyk::Array<vyk::Vec3> vertexNormals{vyk::AllocKind::EffectInst};
    // EmitBones' candidate bones, filled by game code.
    vyk::Array<int32_t> bones{vyk::AllocKind::EffectInst};
};
