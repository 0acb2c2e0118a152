#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class CollideableData;
class Collideable;
class CollisionModelAttr;
class CollisionPrimAttr;
struct SweepFeature;

// Bits of ProbeOptions::flags: what a probe or a phase of the resolution meets.
enum ProbeFlagBits : uint32_t {
    kProbeSolid = 0x2,       // solid geometry
    kProbeDetector = 0x4,    // acts as a detector: meets signal geometry
    kProbeFourthKind = 0x8,  // geometry of the fourth kind
    kProbeSkipSpheres = 0x10 // the resolution's: the model's spheres are tested from its own side
};

// How a probe sweeps. Every probe entry point finds the nearest hit against the world standing still,
// but for the quick line test, which stops at the first hit found.
struct ProbeOptions {
    enum Mode : int32_t { kFirstHit = 0, kNearestHit = 1 };

    uint32_t flags = kProbeSolid;
    int32_t mode = kNearestHit;
    // 1: every record stands still at its transform; 0: the record's own motion over the step counts
    // (the resolution's sweeps).
    uint8_t isStatic = 1;
};

// A triangle of a record's model in world space, made from its packed words.
struct CollisionTriangle {
    Vec3 p0;
    Vec3 p1;
    Vec3 p2;
    Vec3 normal; // unit: (p1 - p0) x (p2 - p0)
    const uint32_t* primWord = nullptr;
    Collideable* owner = nullptr;

    // The triangle whose first word is primWord, a word of the record's model, placed by the record's
    // transform.
    static CollisionTriangle FromPrimWord(const CollideableData& record, const uint32_t* primWord);
};

// What a probe hit, or one side of a contact: the record's collideable and joint, the surface normal
// pointing out of it, and the feature touched with its kind and attributes. The trailing words belong to
// the caller.
struct ProbeResult {
    enum FeatureKind : int32_t { kTriangle = 0, kSphere = 1, kNone = 2 };

    Collideable* collideable = nullptr;
    int16_t jointId = 0;
    int16_t jointIndex = 0;
    Vec3 normal;
    int32_t featureKind = kNone;
    CollisionTriangle triangle;
    Vec3 sphereCentre; // world
    float sphereRadius = 0.0f;
    uint32_t sphereSpare = 0;
    int32_t sphereAttribute = 0;
    // The model's kind word, or the sphere's kind bits when a sphere was hit.
    int32_t kindWord = 0;
    const CollisionPrimAttr* primAttribute = nullptr;
    const CollisionModelAttr* modelAttribute = nullptr;
    uint32_t user[4] = {};

    // Zeroes the sphere's fields. Callers clear a result and null its collideable before a probe.
    void Clear()
    {
        sphereCentre.Zero();
        sphereRadius = 0.0f;
        sphereSpare = 0;
        sphereAttribute = 0;
    }

    // Describes the record's feature: its collideable, joint words, kind and attributes, the feature's
    // world placement, and normal as the record's outward normal there.
    void Fill(const CollideableData& record, const SweepFeature& feature, const Vec3& outward);
};

// One contact as a collideable is told of it: its own record's side first, then the other's.
struct ContactReport {
    ProbeResult own;
    ProbeResult other;
};

// The outcome of the frame for a collideable whose dynamic records touched something: its main record's
// resolved placement and motion, and its contacts. Lives only during the call.
struct PostmortemReport {
    // When the main model hangs on a joint, moved by the joint's offset from the object's own place.
    Matrix transform;
    Vec3 velocity;
    Vec3 angularVelocity;
    const ContactReport* reports = nullptr;
    int32_t reportCount = 0;
};

} // namespace vyk
