/*
 * Builds rigid or animated models from cooked data and answers draw, collision and statistics
 * requests for both. CreateFromCooked picks the kind, and the base constructor enters the new
 * model in its owner's registry, which the base destructor takes it out of again. The shared calls
 * in Model branch through AsAnimModel and AsRigidModel, or go through the virtual GetRenderState,
 * to reach the render object and collision model that the derived class owns. An animated model
 * answers from level 0 of its level-of-detail lists; the further levels are borrowed from other
 * models, which it keeps alive by reference.
 */
#include "vykRender/model/Model.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/ModelCollisionHook.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <cfloat>
#include <cmath>

namespace vyk {

namespace {

// Levels of detail whose squared switch distances lie closer than this are one level.
constexpr float kLodDistanceTolerance = 0.1f;

// The state record's answers by kind.
constexpr int32_t kFirstStatKind = 0;
constexpr int32_t kLastStatKind = 2;
constexpr int32_t kFirstStateFlag = 1;
constexpr int32_t kLastStateFlag = 6;

bool HasDrawableData(const CookedModel& cooked)
{
    return cooked.renderData && !cooked.attributes.GetBool(ModelKeyword::NoDraw) &&
           !cooked.attributes.GetBool(ModelKeyword::ShadowcastOnly);
}

} // namespace

Model* Model::CreateFromCooked(CookedModel& cooked, const Symbol& name, ModelManager* owner)
{
    // Taken before the kind is chosen, because every return below hands the chain to the new
    // model, even when nothing can be drawn.
    CollisionModelChain* collision = cooked.TakeCollisionModels();
    RenderDevice* device = RenderDevice::Instance();
    RenderModelBuilder* builder = device ? device->GetRenderModelBuilder() : nullptr;
    if (builder && HasDrawableData(cooked)) {
        // Joints decide the kind. When the skinned object cannot be built, the rigid builder is
        // not tried: control drops to the last return, and the model has neither skeleton nor
        // render object.
        if (!cooked.joints.IsEmpty()) {
            if (AnimRenderModel* skinned = builder->CreateAnimRenderModel(cooked.renderData.Get()))
                return new AnimModel(name, owner, cooked.joints, skinned, collision);
        } else if (RigidRenderModel* rigid = builder->CreateRigidRenderModel(cooked.renderData.Get())) {
            rigid->SetName(name.CText());
            return new RigidModel(name, owner, rigid, collision, cooked.attributes);
        }
    }
    return new RigidModel(name, owner, nullptr, collision, cooked.attributes);
}

Model::Model(const Symbol& name, ModelManager* owner) : m_name(name), m_owner(owner)
{
    // Runs before the derived part is built, so the registry may use only the name and the pointer
    // here; a virtual call would still reach Model's own version.
    if (m_owner)
        m_owner->Register(this);
}

Model::~Model()
{
    // The derived destructor has already run, but m_name is still alive, and Unregister needs it
    // to find the entry.
    if (m_owner)
        m_owner->Unregister(this);
}

CollisionModelChain* Model::GetCollisionModel() const
{
    // The As... calls are not const; the cast only lets them be called, and nothing in the model
    // is changed.
    Model* self = const_cast<Model*>(this);
    if (AnimModel* anim = self->AsAnimModel())
        return anim->GetCollision();
    if (RigidModel* rigid = self->AsRigidModel())
        return rigid->GetCollision();
    return nullptr;
}

const Skeleton* Model::GetSkeleton() const
{
    AnimModel* anim = const_cast<Model*>(this)->AsAnimModel();
    return anim ? anim->GetModelSkeleton() : nullptr;
}

void Model::SetCollisionModel(CollisionModelChain* collision)
{
    if (AnimModel* anim = AsAnimModel())
        anim->SetCollision(collision);
    else if (RigidModel* rigid = AsRigidModel())
        rigid->SetCollision(collision);
}

bool Model::Draw(RenderContext* context, bool drawCollision, int32_t collisionDrawFlags)
{
    CollisionModelChain* collision = nullptr;
    if (AnimModel* anim = AsAnimModel()) {
        // Only level 0 is drawn here. The switch distances are not consulted, so choosing a level
        // is up to the caller that reads LodRenderObjects and LodDistances.
        const Array<AnimRenderModel*>& levels = anim->LodRenderObjects();
        if (levels.IsEmpty() || !levels[0])
            return false;
        levels[0]->Draw(context);
        collision = anim->GetCollision();
    } else if (RigidModel* rigid = AsRigidModel()) {
        if (!rigid->GetRenderObject())
            return false;
        rigid->GetRenderObject()->Draw(context);
        collision = rigid->GetCollision();
    } else {
        return false;
    }
    ModelCollisionHook* hook = ModelCollisionHook::Instance();
    // The collision drawing is an extra: without a hook or a collision model it is skipped and the
    // call still returns true, since the model itself was drawn.
    if (drawCollision && collision && hook) {
        hook->DebugDraw(*collision, context->WorldTransform(), context->DrawFlags(), context->SkeletonInstance(),
                        context->GetSkeleton(), collisionDrawFlags);
    }
    return true;
}

int32_t Model::GetRenderStat(int32_t kind)
{
    // Checked before the state record is asked, so that it only sees kinds 0 to 2; kind 3, for
    // example, gives 0 straight away.
    if (kind < kFirstStatKind || kind > kLastStatKind)
        return 0;
    RenderObjectState* state = GetRenderState();
    return state ? state->GetCount(kind) : 0;
}

bool Model::QueryFeature(int32_t kind)
{
    // Kind 0 is answered by the model itself and so works without a render object; kinds 1 to 6
    // need a state record and are false without one.
    if (kind == 0)
        return HasCollisionModel();
    if (kind < kFirstStateFlag || kind > kLastStateFlag)
        return false;
    RenderObjectState* state = GetRenderState();
    return state && state->GetFlag(kind);
}

float Model::GetRenderValue(int32_t flag)
{
    RenderObjectState* state = flag == 0 ? GetRenderState() : nullptr;
    return state ? state->GetFloat(0) : 0.0f;
}

RigidModel::RigidModel(const Symbol& name, ModelManager* owner, RigidRenderModel* renderObject,
                       CollisionModelChain* collision, const KeywordTable& attributes)
    : Model(name, owner), m_renderObject(renderObject), m_collision(collision)
{
    // Must follow the initialisers, because the sky sphere and fog settings are passed on to the
    // render object. The call is virtual, but from a constructor it runs RigidModel's version, not
    // an override in a derived class.
    ApplyAttributes(attributes);
}

RigidModel::~RigidModel()
{
    // Fixes the order: left to the members' own destructors, the collision model would go first,
    // being declared last.
    m_renderObject.reset();
    m_collision.reset();
}

void RigidModel::ReleaseSourceElements()
{
    if (m_renderObject)
        m_renderObject->ReleaseSourceElements();
}

bool RigidModel::GetRenderObjectFlag()
{
    return m_renderObject && m_renderObject->GetFlag();
}

bool RigidModel::IsFogged() const
{
    return m_renderObject && m_renderObject->IsFogged();
}

bool RigidModel::GetBoundingSphere(Vec3* centre, float* radius)
{
    return m_renderObject && m_renderObject->GetBoundingSphere(centre, radius);
}

RenderObjectState* RigidModel::GetRenderState()
{
    return m_renderObject ? m_renderObject->GetState() : nullptr;
}

void RigidModel::SetCollision(CollisionModelChain* collision)
{
    // Deletes the old chain, and null just removes it. The chain already held must not be passed
    // in again, as it would be deleted and then kept.
    m_collision.reset(collision);
}

void RigidModel::ApplyAttributes(const KeywordTable& attributes)
{
    if (attributes.GetBool(ModelKeyword::SkySphere)) {
        // The model keeps its own flag, so IsSkySphere holds even without a render object to mark.
        m_skySphere = true;
        if (m_renderObject)
            m_renderObject->MarkSkySphere();
    }
    if (attributes.GetBool(ModelKeyword::TransparentToLight))
        SetTransparentToLight(true);
    if (attributes.GetBool(ModelKeyword::TransparentToLineOfSight))
        SetTransparentToLineOfSight(true);

    // In this order, so that the last one set stays in force.
    const struct {
        const StaticSymbol& keyword;
        int32_t mode;
    } modes[] = {
        {ModelKeyword::Lightmaps, kLightmaps},
        {ModelKeyword::VertexLighting, kVertexLighting},
        {ModelKeyword::NoLighting, kNoLighting},
    };
    // With "Lightmaps" and "NoLighting" both set, the mode becomes 2, then 0, and the count
    // reaches 2: the message is printed and 0 stays. With none set, the earlier mode stays, which
    // is kLightmaps for a new model.
    int32_t modesSet = 0;
    for (const auto& entry : modes) {
        if (attributes.GetBool(entry.keyword)) {
            m_lightingMode = entry.mode;
            ++modesSet;
        }
    }
    if (modesSet > 1) {
        // Printed as a string: a name may hold '%'.
        String message = String::FromText("Model ");
        message += String::FromSymbol(GetName());
        message += String::FromText(" has more than one Lighting Mode.  Don't do that.");
        DebugPrintString(message);
    }

    if (attributes.GetBool(ModelKeyword::SmoothLighting))
        m_smoothLighting = true;
    // Fog is kept in the render object alone, which is also where IsFogged reads it.
    if (attributes.GetBool(ModelKeyword::NoFog) && m_renderObject)
        m_renderObject->SetFogged(0);
}

AnimModel::AnimModel(const Symbol& name, ModelManager* owner, const Array<BoneData>& joints,
                     AnimRenderModel* renderObject, CollisionModelChain* collision)
    : Model(name, owner),
      m_lodModels(AllocKind::Model),
      m_skeleton(new (AllocKind::Model) Skeleton(&joints)),
      m_ownRenderObject(renderObject),
      m_lodRenderObjects(AllocKind::Model),
      m_lodDistances(AllocKind::Model),
      m_collision(collision),
      m_nearDistanceSquared(FLT_MAX)
{
    // The render object and distance lists match index for index only when a render object is
    // given, as CreateFromCooked does; the 0 for level 0 is added either way.
    if (renderObject)
        m_lodRenderObjects.Add(renderObject);
    m_lodDistances.Add(0.0f);
}

AnimModel::~AnimModel()
{
    // Only the own render object: the other levels' objects belong to their models, which are released last.
    m_ownRenderObject.reset();
    m_collision.reset();
    m_skeleton.reset();
    // The borrowed pointers are dropped before the references that keep their objects alive, since
    // clearing m_lodModels may destroy those models.
    m_lodDistances.Clear();
    m_lodRenderObjects.Clear();
    m_lodModels.Clear();
}

void AnimModel::AddLOD(const RefCountPtr<Model>& model, float distance)
{
    if (!model)
        return;
    // The tolerance applies to squares. With a level at 10 (100), a distance of 10.004 gives about
    // 100.08 and is ignored, while 10.01 gives about 100.2 and is added. A distance of 0.3 gives
    // 0.09, too close to level 0's 0. Levels are appended in call order, not sorted.
    const float squared = distance * distance;
    for (float existing : m_lodDistances) {
        if (std::fabs(existing - squared) < kLodDistanceTolerance)
            return;
    }
    AnimModel* level = model->AsAnimModel();
    if (!level || level->m_lodRenderObjects.IsEmpty() || !level->m_lodRenderObjects[0]) {
        DebugPrint("AnimModel::AddLOD: '%s' has no animated render object; it is not a level of detail of '%s'\n",
                   model->GetName().CText(), GetName().CText());
        return;
    }
    // A counted reference to itself would keep the model's count from ever reaching zero. The null
    // entry keeps m_lodModels in step, so that entry i - 1 belongs to level i.
    if (level == this) {
        DebugTrace("MEM LEAK DANGER: Making '%s' an LOD model of itself.  Check ETP file.\n", GetName().CText());
        m_lodModels.Add(RefCountPtr<Model>());
    } else {
        m_lodModels.Add(model);
    }
    // Only the other model's level 0 is borrowed; levels added to that model are not carried over.
    m_lodRenderObjects.Add(level->m_lodRenderObjects[0]);
    m_lodDistances.Add(squared);
}

void AnimModel::ReleaseSourceElements()
{
    // This reaches the borrowed levels too, so the models that own them lose their source elements
    // as well. A model that is its own level gets the call twice on the same object.
    for (AnimRenderModel* level : m_lodRenderObjects)
        level->ReleaseSourceElements();
}

void AnimModel::ModelHook(int32_t value)
{
    if (!m_lodRenderObjects.IsEmpty())
        m_lodRenderObjects[0]->ModelHook(value);
}

bool AnimModel::GetBoundingSphere(Vec3* centre, float* radius)
{
    // The bounds are those of level 0, whichever level is being drawn.
    return !m_lodRenderObjects.IsEmpty() && m_lodRenderObjects[0]->GetBoundingSphere(centre, radius);
}

RenderObjectState* AnimModel::GetRenderState()
{
    return m_lodRenderObjects.IsEmpty() ? nullptr : m_lodRenderObjects[0]->GetState();
}

void AnimModel::SetCollision(CollisionModelChain* collision)
{
    m_collision.reset(collision);
}

} // namespace vyk
