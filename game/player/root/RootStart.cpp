#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/player/state/MalrekTuning.h"
#include "vykAnim/lookup/AnimPriority.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Quat.h"

#include <memory>
#include <new>

namespace malrek {

namespace {

// An orient handle's machine wins its bones over every clip and claims no other bone.
constexpr int8_t kOrientBonePriority = 100;
constexpr int8_t kNoClaim = -127;

vyk::AnimPriority* OrientPriorities(const MalrekTopLevelBehavior::OrientSetup& setup)
{
    auto* table = new (vyk::AllocKind::AnimationInst) vyk::AnimPriority{0, kNoClaim, 0, nullptr};
    table->SetBones(kOrientBonePriority, setup.bones, setup.boneCount);
    return table;
}

} // namespace

void MalrekTopLevelBehavior::MakeBoneOrients(Creature* player)
{
    vyk::AnimationInst* animation = player ? player->GetAnimationInst() : nullptr;
    if (!animation)
        return;
    for (int32_t i = 0; i < MalrekState::kOrientCount; ++i) {
        const OrientSetup& setup = kOrientSetups[i];
        auto handle = std::make_unique<BoneOrientHandle>(player, setup.eyeJoint, setup.machine, animation,
                                                         OrientPriorities(setup));
        vyk::Map<uint16_t, float> weights;
        for (int32_t bone = 0; bone < setup.boneCount; ++bone)
            weights[uint16_t(setup.bones[bone])] = setup.weights[bone];
        handle->SetBoneWeights(weights);
        m_state.boneOrients[i] = std::move(handle);
    }
    // The head's look-at takes its rate, blend and limits from the tuning; the torso holds level at the
    // tuning's rate and blend; the current orient handle turns fast and blends in a frame.
    m_state.SetupLookAtLimits();
    BoneOrientHandle& torso = *m_state.boneOrients[MalrekState::kTorsoOrient];
    torso.SetAngleLimit(m_state.Tune()->lookAtUpdate);
    torso.SetBlendTime(m_state.Tune()->lookAtBlend);
    torso.SetOrientation(vyk::Quat{0.0f, 0.0f, 0.0f, 1.0f});
    BoneOrientHandle& current = *m_state.boneOrients[MalrekState::kCurrentOrient];
    current.SetBlendTime(kCurrentOrientBlend);
    current.SetAngleLimit(kCurrentOrientLimit);
}

void MalrekTopLevelBehavior::ClearStartState()
{
    m_state.attackPhase = 0;
    m_state.attackCounter = 0;
    m_state.cinematic.Set(nullptr);
    m_combatTimerRunning = false;
}

void MalrekTopLevelBehavior::SetStartCollisionFlags(Creature* player)
{
    if (!player)
        return;
    uint32_t categories = 0;
    uint32_t mask = 0;
    vyk::GetCollisionFlags(player, &categories, &mask);
    vyk::SetCollisionFlags(player, (categories & ~kClearedCategories) | kAddedCategories, mask | kAddedMask);
}

} // namespace malrek
