#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// How a joint's transform is read from a machine's reel and turned into the matrix the instance chains
// to its parent's, and the layouts of the non-bone attribute records that reels also carry.

namespace vyk {

class AnimReel;
class Matrix;
struct AnimReelWindow;

// A joint's translation, Euler rotation (radians, x then y then z) and scale relative to its parent: the
// same record as a motion. The identity has translation 0, rotation 0 and scale (1, 1, 1).
using BoneTransform = AnimMotion;

// A joint's transform as a captured pose holds it: rotation first.
struct PoseTransform {
    Vec3 rotation;
    Vec3 translation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

// The channels of one joint in a machine's reel, found once when a manager is built, so that a frame's
// evaluation only indexes the reel's channel table.
struct BoneChannelSet {
    // Channel i is field i / 3, axis i % 3: rotation x, y, z, translation x, y, z, scale x, y, z.
    static constexpr int32_t kChannelCount = 9;

    // Looks the joint's channels up; the joint is claimed when the priority table is absent or claims
    // every joint (flags 0), else when the reel has any of its channels.
    void Build(const AnimReel* reel, uint16_t jointId, const AnimPriority* priority);
    // The joint's transform at the time: missing channels give the bind translation, rotation 0 and
    // scale 1.
    void Evaluate(const AnimReel* reel, const AnimReelWindow* window, const Vec3& pivot, float time,
                  BoneTransform& out) const;

    // -1 where the reel lacks the channel.
    int16_t channels[kChannelCount];
    int16_t claimed = 0;
};

// What one joint's scale leaves its children to undo, per axis: 1 for an exact 1, 100 below 0.01 (rather
// than a division by a tiny number), else 1 / scale.
Vec3 InverseScale(const Vec3& scale);

// The joint's matrix relative to its parent's world matrix, each step after the one before: out of the
// bind translation, scaled, rotated about x, then y, then z, the parent's scale undone (unless the joint
// keeps it), moved to the animated translation. The joint's inverse scale is stored in the table, whose
// entry of the parent it reads; parents are evaluated first. A null table undoes nothing.
void TransformToBoneMatrix(const SkeletonJoint& joint, const BoneTransform& transform, Vec3* inverseScales,
                           Matrix* out);
// The same with the rotation given as an orientation.
void TransformToBoneMatrix(const SkeletonJoint& joint, const Vec3& translation, const Quat& rotation,
                           const Vec3& scale, Vec3* inverseScales, Matrix* out);

// The non-bone attribute records that reels carry beside the bones: animated cameras (group 1) and three
// groups whose meaning is their users'. A record is a row of floats read from channels (id with the
// group's bits, field, axis); a channel the reel lacks reads as AnimReel::kMissing.
enum class AttributeGroup : int32_t {
    kGroup0 = 0,
    kGroup1 = 1,
    kGroup2 = 2,
    kGroup3 = 3,
};

struct AttributeLayout {
    static constexpr int32_t kMaxValues = 10;
    // An output slot's channel; kNotWritten leaves the slot as it is.
    struct Channel {
        int8_t field;
        int8_t axis;
    };
    static constexpr int8_t kNotWritten = -1;

    // 0 for group 0, whose ids are used as they come.
    uint16_t groupBits;
    int32_t valueCount;
    // One per output slot before the extra value.
    Channel channels[kMaxValues];
    int32_t channelCount;
    // The value in the slot after the channels; none when hasExtra is false.
    bool hasExtra;
    float extraValue;
    // What an instance or a function state gives when nothing supplies the record.
    float defaults[kMaxValues];
};

const AttributeLayout& LayoutOf(AttributeGroup group);
// The id the group's channels are keyed by: only the bits 0x8FFF of the id with the group's bits ORed
// in; group 0 takes the id unchanged.
uint32_t AttributeId(AttributeGroup group, uint32_t id);
void WriteAttributeDefaults(AttributeGroup group, float* out);
// The record of the id at the time from the reel (none: every channel missing). True when the reel has
// at least one of its channels.
bool ReadAttributes(AttributeGroup group, uint32_t id, const AnimReel* reel, const AnimReelWindow* window, float time,
                    float* out);
// The same by a layout of the caller's, whose group bits the id takes.
bool ReadAttributes(const AttributeLayout& layout, uint32_t id, const AnimReel* reel, const AnimReelWindow* window,
                    float time, float* out);

} // namespace vyk
