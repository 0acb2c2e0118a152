/*
 * Keeps a short history of one joint's transform and writes delayed copies of it into the world
 * matrices of other bones. Each update with a positive step advances the clock, prunes, records
 * the joint and then fills one matrix per entry of the delay map. Delays are added to the clock,
 * so they are negative, and the earliest one decides how much history survives.
 */
#include "vykScene/bone/BoneMemoryHandle.h"

#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/MatrixMaps.h"
#include "vykScene/entity/PhysAnimEntity.h"

#include <algorithm>

using vyk::Matrix;
using vyk::Vec3;

BoneMemoryHandle::BoneMemoryHandle(vyk::PhysAnimEntity* creature, int32_t recordJoint, int32_t machine,
                                   vyk::AnimationInst* instance, vyk::AnimPriority* data)
    : BoneHandle(vyk::g_boneControlAFSFactory, machine, instance, data),
      m_creature(creature),
      m_recordJoint(recordJoint)
{
}

int32_t BoneMemoryHandle::Update(float* step, void*)
{
    const float dt = *step;
    *step = 0.0f;
    // Records of one time could not be told apart when blending between them.
    if (dt <= 0.0f)
        return 0;
    m_clock += dt;
    Prune();
    RecordJoint();
    vyk::WorldMatrixMap* map = m_entity ? m_entity->GetWorldMap() : nullptr;
    if (!map)
        return 0;
    // The delays are keyed by bone index, not joint id, the same key the world map uses. A map
    // implies a live entity, so LiveInstance is not null here.
    for (const auto& [index, delay] : m_delays) {
        Vec3 offset;
        LiveInstance()->GetBonePivot(vyk::MakeBoneKey(uint32_t(index), 0), &offset);
        // With the clock at 10.0 and a delay of -0.5 the bone shows the joint as it was at 9.5.
        // RecordAt needs at least one record, hence the test; without a creature nothing is ever
        // recorded and the bone gets a default matrix.
        map->At(index) = m_history.IsEmpty() ? Matrix() : MatrixFrom(RecordAt(m_clock + delay), offset);
    }
    return 0;
}

void BoneMemoryHandle::Prune()
{
    const float cutoff = m_clock + m_earliestDelay;
    int32_t kept = 0;
    for (const Record& record : m_history) {
        // Counted before the test so that the first record older than the cutoff stays, as the
        // lower end of a blend. With a cutoff of 9.5 and records at 9.9, 9.6, 9.4 and 9.2, three
        // are kept and 9.2 goes.
        ++kept;
        if (record.time < cutoff)
            break;
    }
    while (m_history.Count() > kept)
        m_history.PopBack();
}

void BoneMemoryHandle::RecordJoint()
{
    if (!m_creature)
        return;
    Matrix joint;
    m_creature->GetTransform(&joint, int16_t(m_recordJoint));
    Record record;
    record.time = m_clock;
    record.rotation.SetFromMatrix(joint);
    // The position is asked for separately rather than taken from the matrix; the scale keeps its
    // default of 1.
    record.translation = m_creature->GetBonePosition(int16_t(m_recordJoint), false);
    m_history.PushFront(record);
}

BoneMemoryHandle::Record BoneMemoryHandle::RecordAt(float t) const
{
    const Record* newer = nullptr;
    for (const Record& record : m_history) {
        if (t < record.time) {
            newer = &record;
            continue;
        }
        if (!newer)
            return record;
        // The divisor is above 0, since record.time <= t < newer->time. For records at 2.0 and
        // 2.5, t = 2.1 gives c = 0.2, mostly the older one.
        const float c = (t - record.time) / (newer->time - record.time);
        Record blend;
        blend.time = t;
        blend.translation.Lerp(record.translation, newer->translation, c);
        blend.scale.Lerp(record.scale, newer->scale, c);
        blend.rotation.Slerp(record.rotation, newer->rotation, c);
        return blend;
    }
    return m_history.Back();
}

Matrix BoneMemoryHandle::MatrixFrom(const Record& record, const Vec3& offset)
{
    Matrix m;
    m.SetRotation(record.rotation);
    m.PostScale(record.scale.x, record.scale.y, record.scale.z);
    Vec3 turned;
    m.RotateVector(offset, &turned);
    // Subtracting the turned pivot makes the bone's pivot, not its model origin, land on the
    // recorded translation.
    m.SetTranslation(record.translation - turned);
    return m;
}

bool BoneMemoryHandle::BoneIndexOf(int32_t joint, int32_t* index) const
{
    if (!LiveInstance())
        return false;
    const vyk::BoneKey key = LiveInstance()->FindBone(joint);
    *index = int32_t(vyk::BoneKeyIndex(key));
    return vyk::BoneKeyIndex(key) != 0xFFFF;
}

void BoneMemoryHandle::AddBone(int32_t joint, float delay)
{
    int32_t index;
    if (!BoneIndexOf(joint, &index))
        return;
    SetBoneDelay(joint, delay);
    // Identity holds only until the next update with a positive step. SetBoneDelay leaves the
    // matrix alone, so a bone already placed does not jump.
    if (vyk::WorldMatrixMap* map = m_entity->GetWorldMap())
        map->At(index).SetIdentity();
}

void BoneMemoryHandle::SetBoneDelay(int32_t joint, float delay)
{
    int32_t index;
    if (!BoneIndexOf(joint, &index))
        return;
    m_delays[index] = delay;
    // Records already pruned do not come back: after a longer delay is set, the bone shows the
    // oldest record until the history reaches far enough.
    m_earliestDelay = std::min(m_earliestDelay, delay);
}

void BoneMemoryHandle::ClearHistory()
{
    // The clock and the delays stay, so the trail builds up again from the next recorded update.
    m_history.Clear();
    if (vyk::AnimInst* instance = LiveInstance())
        instance->MarkBonesStale();
}
