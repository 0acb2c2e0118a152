#pragma once

#include "vykRender/fx/CreatureShadow.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimModelInst;

// Creature flag bits that the update-rate scheduler and the override sets read and write.
namespace CreatureFlag {
enum : uint32_t {
    SkipFrame = 0x2,      // not simulated this frame
    AlwaysSimulate = 0x4, // stepped with the frame's dt whatever its distance
    HasVMOSet = 0x400,    // the creature has an entry in the CreatureVMOManager
    KeepTimeWhileFar = 0x800,
};
}

// Entity flag bits of the creature's drawable and placement.
namespace EntityFlag {
enum : uint32_t {
    SkipFrame = 0x2, // mirrors the creature's skip state; while set the creature is not re-placed in cells
};
}

// The scheduling state the update-rate scheduler keeps in each creature and the creature tick obeys.
struct CreatureSimState {
    float simStepDt = 0.0f;   // seconds simulated this frame; 0: no step
    float simAccum = 0.0f;    // seconds accumulated towards the next step
    float simNearSq = 0.0f;   // squared near and far distances
    float simFarSq = 0.0f;
    float simSize = 0.0f;     // size in sized mode, never below 24 once set
    float simFarTimer = 0.0f; // seconds to a far creature's next step (sized mode)
    float simViewDistSq = 0.0f; // squared distance to the nearest view as last measured (sized mode)
};

// The material-layer colours of kinds 2, 1 and 8 that a fade asks of the creature's model.
struct CreatureModelColors {
    Vec4 kind2{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 kind1{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 kind8{0.0f, 0.0f, 0.0f, 1.0f};
};

// A creature as the render-side creature services (update rates, shadows, override sets, colour ramps,
// texture animation) see it. The scene's creature owns one, keeps the fields it knows current before it
// hands the record down by reference, and carries out what the services wrote into it (its model's
// colours and fade tint). The services read and write the record and never call back into the scene.
struct CreatureRenderState {
    // A bone beyond the bone positions reads as the creature's own position.
    Vec3 BonePosition(int32_t bone) const
    {
        return bone >= 0 && bone < bonePositions.Count() ? bonePositions[bone] : position;
    }

    // Written by the services and by the scene; read for every creature every frame, so they lead the
    // record (the scene keeps what its tick reads of the creature just before it).
    uint32_t flags = 0;       // CreatureFlag bits
    uint32_t entityFlags = 0; // EntityFlag bits
    // The frame counter when the creature last handled a ProcessMsg.
    uint32_t lastProcessedFrame = 0;
    CreatureSimState sim;

    // Kept current by the scene.
    const char* name = ""; // for messages; the text belongs to the creature
    // The frame counter when the creature was last drawn (0: never).
    uint32_t lastDrawnFrame = 0;
    // Whether the creature lives in the level's common space.
    bool inCommonSpace = false;
    // The model instance, not owned; null without a model.
    AnimModelInst* modelInst = nullptr;
    // The radius of the model's bounding sphere; below 0 when the model reports none.
    float boundsRadius = -1.0f;
    // World positions of the creature's bones, by bone index.
    Array<Vec3> bonePositions{AllocKind::Creature};
    // Replacing the shadow deletes the one before.
    std::unique_ptr<CreatureShadow> shadow;

    // Written by the services for the scene's drawing: the model's colours (an alpha below 1 blends the
    // model), and the fog-like tint drawn around the creature while fadeAmount is above 0.
    CreatureModelColors modelColors;
    Vec4 fadeColor{1.0f, 1.0f, 1.0f, 1.0f};
    float fadeAmount = 0.0f;

    // Kept current by the scene whenever its transform changes; last, beside what the scene builds the
    // transform from.
    Matrix transform;
    Vec3 position;
    float heading = 0.0f; // rotation about z, radians
};

} // namespace vyk
