/*
 * Supplies the two bone function states whose per-update work is handed to a callback, and the
 * factories that make them. A factory builds an entity around a newly allocated matrix map and
 * installs it; the bone handle then puts it on the machine and sets itself as the callback, which
 * writes its targets or matrices into that map. For boneOrient each rebind runs Setup again, so
 * bones that joined since then get a target too.
 */
#include "vykScene/bone/BoneFuncStates.h"

#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/runtime/MatrixMaps.h"
#include "vykRender/renderdata/AnimationInst.h"

namespace vyk {

namespace {

Quat g_boneOrientDefault;

} // namespace

boneOrientAFSFactory g_boneOrientAFSFactory;
boneControlAFSFactory g_boneControlAFSFactory;
AnimFuncStateFactory* const g_boneAFSFactories[2] = {&g_boneOrientAFSFactory, &g_boneControlAFSFactory};

const Quat& BoneOrientDefault()
{
    return g_boneOrientDefault;
}

void SetBoneOrientDefault(const Quat& orientation)
{
    g_boneOrientDefault = orientation;
}

template <class Base>
int32_t CallbackAFSEntity<Base>::Update(AnimStateMachine*, float& dt, AnimMotion* motionOut, void* owner)
{
    if (motionOut)
        *motionOut = AnimMotion{};
    // The callback gets the address of dt, so what it leaves there is the step the caller sees
    // afterwards.
    if (m_callback)
        return m_callback->Update(&dt, owner);
    dt = 0.0f;
    return 0;
}

// Update is defined in this file and not in the header, so each base in use has to be instantiated
// here; a further base needs its own line.
template class CallbackAFSEntity<worldOrientBlendAFSEntity>;
template class CallbackAFSEntity<BoneFuncStateEntity>;

boneOrientAFSEntity::boneOrientAFSEntity(const AnimFuncState* state, AnimStateMachine* machine)
    : CallbackAFSEntity(state, machine, new (AllocKind::AnimationInst) WorldOrientBlendMatrixMap)
{
}

WorldOrientBlendMatrixMap* boneOrientAFSEntity::GetBlendMap() const
{
    return static_cast<WorldOrientBlendMatrixMap*>(GetMap());
}

// The base's Rebind is called by its qualified name because this class's Rebind calls Setup: an
// unqualified call would recurse without end.
void boneOrientAFSEntity::Setup()
{
    // The engine's orientation blend prepares the entries; the bones new to the map then take the
    // default orientation rather than the identity.
    worldOrientBlendAFSEntity::Rebind();
    WorldOrientBlendMatrixMap* map = GetBlendMap();
    AnimFilterHolder* holder = m_machine ? m_machine->holder : nullptr;
    for (int32_t i = 0; map && holder && i < holder->JointCount(); ++i) {
        const uint16_t id = holder->Joint(i).Id();
        // A target still in the map is left alone, so a rebind in mid-turn does not throw the bone
        // back to the default.
        const WorldOrientBlendMatrixMap::BlendEntry* entry = map->FindBlend(id);
        if (entry && entry->source && !map->HasTarget(id))
            map->SetTarget(id, g_boneOrientDefault);
    }
}

boneControlAFSEntity::boneControlAFSEntity(const AnimFuncState* state, AnimStateMachine* machine)
    : CallbackAFSEntity(state, machine, new (AllocKind::AnimationInst) WorldMatrixMap)
{
}

WorldMatrixMap* boneControlAFSEntity::GetWorldMap() const
{
    return static_cast<WorldMatrixMap*>(GetMap());
}

AnimFuncStateEntity* boneOrientAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                  const AnimTransition*, const ArgData*)
{
    auto* entity = new (AllocKind::AnimationInst) boneOrientAFSEntity(state, machine);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* boneControlAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                   const AnimTransition*, const ArgData*)
{
    auto* entity = new (AllocKind::AnimationInst) boneControlAFSEntity(state, machine);
    entity->Install();
    return entity;
}

} // namespace vyk
