/*
 * Answers, joint by joint, which transform a function state gives a bone, either from stored
 * values or by blending in what other filter managers supply. The plain and the blended
 * orientation map share one calculation of the target. The blending maps hold bare pointers to
 * managers they do not own, so these must be cleared before a manager goes away and set again when
 * rebinding. Several queries look joints up with the inserting operator, so merely asking for a
 * joint can add an entry.
 */
#include "vykAnim/runtime/MatrixMaps.h"

#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"

namespace vyk {

namespace {

// From it up a blend gives the pure target.
constexpr float kFullWeight = 0.9999f;

// Each component (1 - w)·a + w·b, the rotation as Euler angles.
BoneTransform Mix(const BoneTransform& a, const BoneTransform& b, float w)
{
    // Angles are not wrapped: halfway between 3.0 and -3.0 radians is 0, not a turn across pi.
    BoneTransform out;
    out.translation.Lerp(a.translation, b.translation, w);
    out.rotation.Lerp(a.rotation, b.rotation, w);
    out.scale.Lerp(a.scale, b.scale, w);
    return out;
}

} // namespace

bool WorldMatrixMap::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimStateMachine*)
{
    auto found = m_matrices.Find(joint.index);
    if (found == m_matrices.end()) {
        out->SetIdentity();
        return true;
    }
    *out = found->second;
    return false;
}

void WorldMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine)
{
    // The returned flag is not needed here: a joint without an entry yields the identity, and so
    // ends up at its pivot with no rotation. Any scale held in the matrix is dropped.
    Matrix m;
    GetBoneMatrix(joint, &m, machine);
    m.GetTranslation(&out->translation);
    out->translation += joint.pivot;
    out->rotation.SetEulerFromMatrix(m);
    out->scale.Set(1.0f, 1.0f, 1.0f);
}

void WorldOrientMatrixMap::TargetTransform(const SkeletonJoint& joint, AnimStateMachine* machine, BoneTransform* out)
{
    // Stays the identity for a root joint or without an instance, which makes the target itself
    // the local rotation.
    Matrix parent;
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    if (joint.parent && instance) {
        instance->GetBoneMatrix(joint.parent->key, &parent);
        // Only orientation is to be undone, so the parent's position must not enter the inverse.
        parent.SetTranslation(Vec3{});
    }
    Matrix parentInverse;
    Matrix::InvertGeneral(parent, &parentInverse);
    const uint16_t id = MapJointId(joint.key);
    Matrix local;
    local.SetRotation(m_targets[id]);
    // Target times inverse parent, so that applying the parent afterwards gives the target back.
    // About one shared axis, a target of 90 degrees under a parent turned by 30 leaves 60 for the
    // joint.
    local *= parentInverse;
    out->rotation.SetEulerFromMatrix(local);
    auto limits = m_limits.Find(id);
    if (limits != m_limits.end()) {
        const Limits& l = limits->second;
        // The limits bound the angles relative to the parent, so a limited joint can stop short of
        // its world target. With limits of -0.5 and 0.8, an angle of 1.2 becomes 0.8.
        out->rotation.Set(RaiseThenLower(out->rotation.x, l.min.x, l.max.x), RaiseThenLower(out->rotation.y, l.min.y, l.max.y),
                          RaiseThenLower(out->rotation.z, l.min.z, l.max.z));
    }
    out->translation = joint.pivot;
    out->scale.Set(1.0f, 1.0f, 1.0f);
}

void WorldOrientMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine)
{
    TargetTransform(joint, machine, out);
}

void WorldOrientBlendMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out,
                                                 AnimStateMachine* machine)
{
    const uint16_t id = MapJointId(joint.key);
    const BlendEntry& e = m_blends[id];
    // Without a source the joint gets the identity, even if it has a target and full weight. An
    // entry just inserted by the lookup above ends here too.
    if (!e.source) {
        *out = BoneTransform{};
        return;
    }
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    const float a = e.weight * m_globalWeight;
    // The two weights multiply: 0.5 for the joint and 0.5 globally blend by 0.25. While the
    // instance is capturing, the source is passed through whatever the weight.
    if (a < kWeightEpsilon || (instance && instance->IsCapturing())) {
        e.source->GetBoneTransform(joint, out, instance);
        return;
    }
    // Relative mode keeps the source's translation and scale and uses neither parent, limits nor
    // offset. With a target of 40 degrees and a blend of 0.5, the source is turned 20 degrees
    // further.
    if (m_relative) {
        e.source->GetBoneTransform(joint, out, instance);
        Quat q;
        q.SetEuler(out->rotation);
        Quat turned;
        turned.Multiply(q, m_targets[id]);
        Quat r;
        r.Slerp(q, turned, a);
        out->rotation.SetEulerFromQuat(r);
        return;
    }
    BoneTransform target;
    TargetTransform(joint, machine, &target);
    // Added per Euler axis after the limits were applied, so the limits bound the target without
    // its offset.
    if (e.offset.w != 1.0f) {
        Vec3 offset;
        offset.SetEulerFromQuat(e.offset);
        target.rotation += offset;
    }
    // At full weight the source is not asked at all.
    if (a >= kFullWeight) {
        *out = target;
        return;
    }
    BoneTransform source;
    e.source->GetBoneTransform(joint, &source, instance);
    *out = Mix(source, target, a);
}

void WorldOrientBlendMatrixMap::SetAllTargets(const Quat& target)
{
    // Reaches joints that have a target entry, including those a query has added; a joint with
    // just a blend entry is not touched.
    for (auto& entry : m_targets)
        entry.second = target;
}

void WorldOrientBlendMatrixMap::CaptureOffsets(AnimMachineInstance* instance)
{
    for (auto& [id, e] : m_blends) {
        // Call this after SetSource: entries without a source are skipped, and SetSource resets a
        // captured offset.
        if (!e.source)
            continue;
        const BoneKey key = instance->FindBone(id);
        // An index of 0xFFFF means the instance has no such bone; the entry keeps its old offset.
        if (BoneKeyIndex(key) == 0xFFFF)
            continue;
        Matrix world;
        instance->GetBoneMatrix(key, &world);
        e.offset.SetFromMatrix(world);
    }
}

void WorldOrientBlendMatrixMap::SetSource(uint16_t id, AnimFilterMgr* source)
{
    BlendEntry& e = m_blends[MapJointId(id)];
    e.source = source;
    e.offset.SetIdentity();
}

void WorldOrientBlendMatrixMap::ClearSources()
{
    // Weights and offsets stay. Until SetSource is called again, these joints show the identity.
    for (auto& entry : m_blends)
        entry.second.source = nullptr;
}

const WorldOrientBlendMatrixMap::BlendEntry* WorldOrientBlendMatrixMap::FindBlend(uint16_t id) const
{
    // Unlike the subscript operator, this lookup adds no entry.
    auto found = m_blends.Find(MapJointId(id));
    return found == m_blends.end() ? nullptr : &found->second;
}

void LocalMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine*)
{
    auto found = m_entries.Find(joint.index);
    if (found == m_entries.end()) {
        *out = BoneTransform{};
        return;
    }
    const Entry& e = found->second;
    out->translation = e.translation;
    out->rotation.SetEulerFromQuat(e.rotation);
    out->scale = e.scale;
}

void NoiseBlendMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine)
{
    const Entry& e = m_entries[MapJointId(joint.key)];
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    // The shortcut needs a source. Without one the noise is shown in full, even at weight 0.
    if (e.source && weight < WorldOrientBlendMatrixMap::kWeightEpsilon) {
        e.source->GetBoneTransform(joint, out, instance);
        return;
    }
    BoneTransform noise;
    if (e.noise)
        e.noise->Sample(0.0f, &noise.rotation);
    // Noise affects rotation alone; the joint keeps its bind translation, and without a generator
    // its rotation stays at the default.
    noise.translation = joint.pivot;
    if (!e.source || weight >= kFullWeight) {
        *out = noise;
        return;
    }
    BoneTransform source;
    e.source->GetBoneTransform(joint, &source, instance);
    *out = Mix(source, noise, weight);
}

void NoiseBlendMatrixMap::SetNoise(uint16_t id, std::unique_ptr<Noise> noise)
{
    Entry& e = m_entries[MapJointId(id)];
    // Setting noise drops the source, so SetSource has to follow before the joint can blend again.
    // The previous generator is destroyed.
    e.source = nullptr;
    e.noise = std::move(noise);
}

void NoiseBlendMatrixMap::SetSource(uint16_t id, AnimFilterMgr* source)
{
    const uint16_t key = MapJointId(id);
    // Must be read before the subscript below, which creates the entry and would make the answer
    // always false.
    const bool added = !m_entries.Contains(key);
    Entry& e = m_entries[key];
    e.source = source;
    // A joint that came without a description only ever samples 0; one whose description made no
    // generator keeps none.
    if (added)
        e.noise.reset(new (AllocKind::AnimationInst) Noise);
}

void NoiseBlendMatrixMap::ClearSources()
{
    // The generators are kept, so the next SetSource finds the entry present and leaves its noise
    // alone.
    for (auto& entry : m_entries)
        entry.second.source = nullptr;
}

const NoiseBlendMatrixMap::Entry* NoiseBlendMatrixMap::Find(uint16_t id) const
{
    auto found = m_entries.Find(MapJointId(id));
    return found == m_entries.end() ? nullptr : &found->second;
}

void CrossBlendMatrixMap::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimStateMachine* machine)
{
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    BoneTransform sum;
    // A default transform has scale 1, which would be added on top of the weighted scales. Two
    // sources of scale 1 at weights 0.5 and 0.25 give 0.75; with no source contributing, the scale
    // stays 0.
    sum.scale.Zero();
    for (int32_t i = 0; i < kMachines; ++i) {
        const float w = weights[i];
        // Negative weights are skipped as well, not subtracted.
        if (w < WorldOrientBlendMatrixMap::kWeightEpsilon || !sources[i])
            continue;
        BoneTransform t;
        sources[i]->GetBoneTransform(joint, &t, instance);
        sum.translation += t.translation * w;
        sum.rotation += t.rotation * w;
        sum.scale += t.scale * w;
    }
    *out = sum;
}

} // namespace vyk
