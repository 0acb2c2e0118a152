#include "game/world/blockers/AnimBlockableBehavior.h"

#include "game/planning/graph/PlanningGraph.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/math/Box.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>

void AnimBlockableBehavior::RefreshPlanning(const Creature& creature)
{
    PlanningGraph* graph = PlanningGraph::ForCreature(&creature);
    if (!graph)
        return;
    vyk::Vec3 centre;
    float radius = 0.0f;
    if (vyk::Model* model = creature.GetModel())
        model->GetBoundingSphere(&centre, &radius);
    const float half = std::max(radius, kMinRefreshHalfSize);
    const vyk::Vec3 extent{half, half, half};
    graph->UpdateBlockedLinks(vyk::Box{creature.Position() - extent, creature.Position() + extent}, false);
}

vyk::String AnimBlockableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void AnimBlockableBehavior::Init(const void* initData)
{
    Creature* creature = CreatureOf(*this);
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (initData)
        m_closing = static_cast<const AnimBlockableInitData*>(initData)->closing;
    const char* state = m_closing ? kCloseAnimation : kOpenAnimation;
    // The request names a missing state itself.
    if (!animation || animation->RequestStateByName(vyk::Symbol::FromText(state), creature, 0) == 0)
        Finish();
}

void AnimBlockableBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature || IsFinished())
        return;
    float step = msg.dt;
    const int32_t ended = creature->AdvanceAnimation(step, nullptr);
    if (!(uint32_t(ended) & vyk::AnimatedBehavior::kClipEnded))
        return;
    RefreshPlanning(*creature);
    Finish();
}
