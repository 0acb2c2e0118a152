#pragma once

#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/Noise.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <memory>

// The matrix maps of the bone-controlling function states: where each keeps the transforms it gives the
// joints it wins. The world and local maps know a joint by its index, the others by its id with the bits
// 0x8FFF kept. A joint a map has no entry for gets an identity answer, never a failure.

namespace vyk {

class AnimFilterMgr;
class AnimMachineInstance;

// The key of a joint in the orientation, blend and noise maps.
inline uint16_t MapJointId(uint32_t keyOrId)
{
    return uint16_t(keyOrId & 0x8FFF);
}

// The world matrices game code sets on joints: such a joint ignores its parents; the others follow them.
class WorldMatrixMap : public FunctionMatrixMap {
public:
    // A joint with a matrix gets it as its world matrix (false); the others the identity relative to their
    // parent (true).
    bool GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimStateMachine* machine) override;
    // From the joint's matrix: its translation plus the bind translation, its Euler angles, scale 1.
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    void SetWorldMatrix(int32_t jointIndex, const Matrix& world) { m_matrices[jointIndex] = world; }
    // The joint's matrix, made from the identity when it has none.
    Matrix& At(int32_t jointIndex) { return m_matrices[jointIndex]; }
    // The joint follows its parent again.
    void Remove(int32_t jointIndex) { m_matrices.Erase(jointIndex); }

private:
    Map<int32_t, Matrix> m_matrices;
};

// Turns joints to target orientations in the world, whatever their parents do, within optional limits.
class WorldOrientMatrixMap : public FunctionMatrixMap {
public:
    // Euler angles, radians; each axis is held to [min, max], the minimum first.
    struct Limits {
        Vec3 min;
        Vec3 max;
    };

    // The local rotation that gives the joint its target under its parent's current rotation.
    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    void SetTarget(uint16_t id, const Quat& target) { m_targets[MapJointId(id)] = target; }
    void SetLimits(uint16_t id, const Limits& limits) { m_limits[MapJointId(id)] = limits; }
    bool HasTarget(uint16_t id) const { return m_targets.Contains(MapJointId(id)); }

protected:
    // GetBoneTransform's answer; an entry with the identity target is made for a joint without one.
    void TargetTransform(const SkeletonJoint& joint, AnimStateMachine* machine, BoneTransform* out);

    Map<uint16_t, Quat> m_targets;
    Map<uint16_t, Limits> m_limits;
};

// Blends, per joint, what the manager beneath the function state supplies towards the target orientation:
// by the joint's weight times the global weight, in relative mode by turning the source's rotation
// further by the target.
class WorldOrientBlendMatrixMap : public WorldOrientMatrixMap {
public:
    // Below it a joint shows its source unchanged; from 1 minus it up, the pure target.
    static constexpr float kWeightEpsilon = 0.0001f;

    struct BlendEntry {
        // What the joint would show without the function state; null: the identity transform.
        AnimFilterMgr* source = nullptr;
        float weight = 1.0f;
        // Added to the target's Euler angles unless it is the identity.
        Quat offset;
    };

    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    // Every joint of the orientation map turns to the target.
    void SetAllTargets(const Quat& target);
    // Every joint with a source keeps the orientation its world matrix has now as its offset.
    void CaptureOffsets(AnimMachineInstance* instance);
    // Rebinding: the joint's entry gets the source and an identity offset, and keeps its weight.
    void SetSource(uint16_t id, AnimFilterMgr* source);
    // Every source is forgotten: managers come and go between rebinds.
    void ClearSources();

    void SetWeight(uint16_t id, float weight) { m_blends[MapJointId(id)].weight = weight; }
    void SetOffset(uint16_t id, const Quat& offset) { m_blends[MapJointId(id)].offset = offset; }
    void SetGlobalWeight(float weight) { m_globalWeight = weight; }
    void SetRelativeMode(bool relative) { m_relative = relative ? 1 : 0; }
    bool IsRelativeMode() const { return m_relative != 0; }
    const BlendEntry* FindBlend(uint16_t id) const;

private:
    Map<uint16_t, BlendEntry> m_blends;
    float m_globalWeight = 1.0f;
    uint8_t m_relative = 0;
};

// Joint transforms that game code sets part by part; a joint without an entry gets the identity.
class LocalMatrixMap : public FunctionMatrixMap {
public:
    struct Entry {
        Quat rotation;
        Vec3 translation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
    };

    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    // The entry of the joint, made from the identity when it has none.
    Entry& At(int32_t jointIndex) { return m_entries[jointIndex]; }
    bool Contains(int32_t jointIndex) const { return m_entries.Contains(jointIndex); }

private:
    Map<int32_t, Entry> m_entries;
};

// Noise on joint rotations, blended by the map's weight over what the manager beneath supplies.
class NoiseBlendMatrixMap : public FunctionMatrixMap {
public:
    struct Entry {
        AnimFilterMgr* source = nullptr;
        // Null samples 0.
        std::unique_ptr<Noise> noise;
    };

    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    void SetNoise(uint16_t id, std::unique_ptr<Noise> noise);
    // Rebinding: a joint without an entry gets a generator that samples 0.
    void SetSource(uint16_t id, AnimFilterMgr* source);
    void ClearSources();
    const Entry* Find(uint16_t id) const;

    float weight = 1.0f;

private:
    Map<uint16_t, Entry> m_entries;
};

// The weighted sum of what the other machines' managers supply; the weights are not normalised.
class CrossBlendMatrixMap : public FunctionMatrixMap {
public:
    static constexpr int32_t kMachines = 16;

    void GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine) override;

    float weights[kMachines] = {};
    // By machine number; the own machine's stays null.
    AnimFilterMgr* sources[kMachines] = {};
};

} // namespace vyk
