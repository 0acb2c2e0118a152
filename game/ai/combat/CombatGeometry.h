#pragma once

#include "game/messages/ZR2Msg.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class BoneOrientHandle;
class Creature;

// Makes a bone orient handle (a creature's head) follow a point on an attacker's weapon, or on the attacker
// itself, while a blow comes. Without a handle every operation leaves things as they are, so that the melee
// state can carry one whether or not the creature has a head to turn.
struct BoneOrientTracker {
    explicit BoneOrientTracker(BoneOrientHandle* handle = nullptr) : handle(handle) {}

    // Follows the announced blow: at the message's answer along the weapon's segment, or at a random point
    // between 20 % and 80 % when it gives none. Without a weapon the bones a and b (and the pivot p, -1 for
    // none) of the attacker are used.
    void Start(const AttackStartingMsg& msg, int32_t a, int32_t b, int32_t p);
    // Follows a point between 70 % and 100 % of the way from bone a to bone b of the object.
    void StartOnObject(Creature* object, int32_t a, int32_t b);
    void Pause();
    void Resume();
    // Ends the tracking; the handle is the caller's to stop.
    BoneOrientHandle* Stop();
    // Feeds the handle the point while running, stops it otherwise. dt is not used.
    void Update(float dt);
    // The tracked point from the copied transform: the segment taken about the pivot, placed by the
    // attacker's world matrix after the transform.
    vyk::Vec3 PointFromTransform() const;

    BoneOrientHandle* handle;
    vyk::Vec3 point;
    bool running = false;
    bool follow = false;
    bool paused = false;
    // While set, updates keep the handle stopped.
    bool release = false;
    Creature* sourceA = nullptr;
    Creature* sourceB = nullptr;
    int32_t boneA = 0;
    int32_t boneB = 0;
    int32_t pivot = -1;
    float fraction = 0.0f;
    vyk::Matrix transform;

private:
    void ComputePoint();
    void ClearSuspend();
};

// The squared distance of closest approach of the segments p0 + s d0 and q0 + t d1 with s and t in [0, 1];
// s and t are written when given. Segments whose directions are nearly parallel take the best of their end
// points; a zero-length segment counts as its start point.
float DistanceSegmentSegment(const vyk::Vec3& p0, const vyk::Vec3& d0, const vyk::Vec3& q0, const vyk::Vec3& d1,
                             float* s = nullptr, float* t = nullptr);

// Where the segment between bones a1 and a2 of creature a comes closest to that between b1 and b2 of b: the
// midpoint of the two closest points, in world space. The origin for a missing creature.
vyk::Vec3 ClosestPointBetweenSegments(Creature* a, int32_t a1, int32_t a2, Creature* b, int32_t b1, int32_t b2);
