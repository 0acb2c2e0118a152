/*
 * Ties one model to the render context it is drawn with. Construction gets the context from the
 * device and attaches it to the model's render objects; after that, most methods forward to the
 * context or answer with a neutral value when there is none. Draw is where the state comes
 * together: for a model with several levels it measures the distance to the view, picks a level
 * through SelectLOD, and leaves the level and the near flag in the context and the chosen render
 * object in m_currentRenderObject, which UpdatePose uses. The context must go before the model
 * reference.
 */
#include "vykRender/model/AnimModelInst.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Matrix.h"

#include <cfloat>

namespace vyk {

uint8_t ScriptLodSwitch = 0;

namespace {

// Every instance starts with all 16 draw flags set.
constexpr uint32_t kAllDrawFlags = 0xFFFF;
// What a rigid or empty model's draw asks of its collision debug drawing.
constexpr int32_t kInstanceCollisionDrawFlags = 1;

// A context from the device (owning the skeleton instance); without a device the skeleton instance goes.
RenderContext* MakeContext(const Matrix& transform, AnimationInst* skeletonInstance, const Skeleton* skeleton)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device) {
        // The caller has handed over its skeleton instance, so it is freed here when there is no
        // context to take it.
        delete skeletonInstance;
        return nullptr;
    }
    return device->CreateRenderContext(transform, kAllDrawFlags, skeletonInstance, skeleton);
}

AnimModel* AnimatedModel(Model* model)
{
    return model ? model->AsAnimModel() : nullptr;
}

} // namespace

AnimModelInst::AnimModelInst(const Matrix& transform, Model* model, AnimationSource* source)
    : m_nearDistanceSquared(FLT_MAX), m_model(model)
{
    if (AnimModel* anim = AnimatedModel(model)) {
        const Skeleton* skeleton = anim->GetModelSkeleton();
        AnimationInst* skeletonInstance = source ? source->CreateSkeletonInstance(skeleton) : nullptr;
        const Array<AnimRenderModel*>& levels = anim->LodRenderObjects();
        // Starting at level 0 gives UpdatePose a render object before the first Draw. The pointer
        // is borrowed from the model's list, not owned.
        m_currentRenderObject = levels.IsEmpty() ? nullptr : levels[0];
        m_renderContext.reset(MakeContext(transform, skeletonInstance, skeleton));
        if (m_renderContext) {
            for (int32_t i = 0; i < levels.Count(); ++i)
                levels[i]->AttachContext(m_renderContext.get(), i);
        }
        m_nearDistanceSquared = anim->NearDistanceSquared();
        return;
    }
    // Without an animated model the source is asked with a null skeleton, and
    // m_currentRenderObject stays null, which sends Draw to the model's own Draw.
    AnimationInst* skeletonInstance = source ? source->CreateSkeletonInstance(nullptr) : nullptr;
    m_renderContext.reset(MakeContext(transform, skeletonInstance, nullptr));
    RigidModel* rigid = model ? model->AsRigidModel() : nullptr;
    if (m_renderContext && rigid && rigid->GetRenderObject())
        rigid->GetRenderObject()->AttachContext(m_renderContext.get());
}

// Left to the implicit member destruction, m_model would be released first, because it is declared
// last.
AnimModelInst::~AnimModelInst()
{
    // The context before the model: its render objects may still know the context.
    m_renderContext.reset();
    m_model = nullptr;
}

// Repeats the destructor's order and also clears the borrowed render object, which may go with the
// model. Later calls find neither context nor model, and a second call has nothing left to do.
void AnimModelInst::ReleaseResources()
{
    m_renderContext.reset();
    m_currentRenderObject = nullptr;
    m_model = nullptr;
}

uint32_t AnimModelInst::GetDrawFlags() const
{
    return m_renderContext ? m_renderContext->DrawFlags() : 0;
}

void AnimModelInst::SetDrawFlags(uint32_t flags)
{
    if (m_renderContext)
        m_renderContext->SetDrawFlags(static_cast<uint16_t>(flags));
}

AnimationInst* AnimModelInst::GetSkeletonInstance() const
{
    return m_renderContext ? m_renderContext->SkeletonInstance() : nullptr;
}

const Skeleton* AnimModelInst::GetSkeleton() const
{
    return m_renderContext ? m_renderContext->GetSkeleton() : nullptr;
}

void AnimModelInst::SetTransform(const Matrix& transform)
{
    if (!m_renderContext)
        return;
    // Starts from the present matrix so that entries the new kind does not cover survive. kLinear
    // replaces the upper 3x3 only; kAffine adds the translation in row 3, columns 0 to 2; kFull
    // adds column 3 as well. A kind outside these changes nothing but the kind itself.
    Matrix world = m_renderContext->WorldTransform();
    world.kind = transform.kind;
    // Each kind means the entries of the kinds below it and its own; the rest are left as they were.
    if (transform.kind >= Matrix::kLinear && transform.kind <= Matrix::kFull) {
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t column = 0; column < 3; ++column)
                world.m[row][column] = transform.m[row][column];
        }
    }
    if (transform.kind == Matrix::kAffine || transform.kind == Matrix::kFull) {
        for (int32_t column = 0; column < 3; ++column)
            world.m[3][column] = transform.m[3][column];
    }
    if (transform.kind == Matrix::kFull) {
        for (int32_t row = 0; row < 4; ++row)
            world.m[row][3] = transform.m[row][3];
    }
    m_renderContext->SetWorldTransform(world);
}

int32_t AnimModelInst::SelectLOD(float distanceSquared)
{
    AnimModel* anim = AnimatedModel(m_model.Get());
    if (!anim)
        return 0;
    // The loop runs from the far end, so the highest level passed wins. With distances 0, 100 and
    // 400, a squared distance of 250 fails against 400 and passes 100, giving 1; exactly 100 gives
    // 0, and an empty list skips the loop.
    const Array<float>& distances = anim->LodDistances();
    // Level 0 is never compared: it is what remains when no switch distance is passed.
    for (int32_t i = distances.Count() - 1; i >= 1; --i) {
        if (distances[i] < distanceSquared)
            return i;
    }
    return 0;
}

void AnimModelInst::UpdatePose(int32_t value)
{
    // A skeleton instance can only come from the render context, so finding one also proves
    // m_renderContext non-null for the call below.
    AnimationInst* skeletonInstance = GetSkeletonInstance();
    if (m_currentRenderObject && skeletonInstance)
        m_currentRenderObject->InstanceHook(value, skeletonInstance, m_renderContext->DrawFlags());
}

bool AnimModelInst::Draw()
{
    if (!m_renderContext)
        return false;
    RenderContext& context = *m_renderContext;
    AnimationInst* skeletonInstance = context.SkeletonInstance();
    if (skeletonInstance && skeletonInstance->HasOffsetData())
        context.Commit();

    AnimModel* anim = AnimatedModel(m_model.Get());
    if (!m_currentRenderObject || !anim)
        return m_model && m_model->Draw(&context, false, kInstanceCollisionDrawFlags);

    const Array<AnimRenderModel*>& levels = anim->LodRenderObjects();
    // With a single level, or with both switches off, the distance is not measured and the near
    // flag stays as it was.
    if (levels.Count() <= 1 || !(LodEnabled || ScriptLodSwitch)) {
        context.SetLodIndex(0);
        levels[0]->Draw(&context);
        return true;
    }

    Vec3 view;
    if (RenderDevice* device = RenderDevice::Instance())
        device->GetViewPosition(&view);
    Vec3 offset = Position();
    offset -= view;
    const float distanceSquared = offset.LengthSquared();
    int32_t level = SelectLOD(distanceSquared);
    // A model whose own level is missing has fewer objects than distances.
    if (level >= levels.Count())
        level = 0;
    context.SetLodIndex(static_cast<uint16_t>(level));
    m_currentRenderObject = levels[level];

    uint16_t flags = context.DrawFlags();
    // Both sides are squared: an instance at (3, 4, 0) seen from the origin has 25, so it is near
    // only if m_nearDistanceSquared is above 25. The other draw flags pass through unchanged.
    if (distanceSquared < m_nearDistanceSquared)
        flags |= kNearFlag;
    else
        flags &= static_cast<uint16_t>(~kNearFlag);
    context.SetDrawFlags(flags);
    m_currentRenderObject->Draw(&context);
    return true;
}

// The static matrix keeps the returned reference valid when there is no context to refer to.
const Matrix& AnimModelInst::GetTransform() const
{
    static const Matrix identity;
    return m_renderContext ? m_renderContext->WorldTransform() : identity;
}

AnimRenderModel* AnimModelInst::GetLODRenderObject(float distanceSquared) const
{
    AnimModel* anim = AnimatedModel(m_model.Get());
    if (!anim)
        return nullptr;
    // SelectLOD is virtual and not const, hence the cast; the version in this class changes no
    // member. A level beyond the render objects gives null here, whereas Draw falls back to level
    // 0.
    const int32_t level = const_cast<AnimModelInst*>(this)->SelectLOD(distanceSquared);
    return level < anim->LodRenderObjects().Count() ? anim->LodRenderObjects()[level] : nullptr;
}

int32_t AnimModelInst::LODCount() const
{
    AnimModel* anim = AnimatedModel(m_model.Get());
    return anim ? anim->LodRenderObjects().Count() : 0;
}

RefCountPtr<RenderModelData> AnimModelInst::GetLODRenderData(int32_t index) const
{
    AnimModel* anim = AnimatedModel(m_model.Get());
    if (!anim || index < 0 || index >= anim->LodRenderObjects().Count())
        return nullptr;
    return anim->LodRenderObjects()[index]->GetRenderData();
}

Vec3 AnimModelInst::Position() const
{
    Vec3 position;
    GetTransform().GetTranslation(&position);
    return position;
}

bool AnimModelInst::GetBounds(Box* box) const
{
    if (!m_renderContext)
        return false;
    box->min = Position();
    box->max = box->min;
    return true;
}

RefCountPtr<RenderModelData> AnimModelInst::GetRenderData() const
{
    return m_renderContext ? m_renderContext->GetRenderData() : nullptr;
}

int32_t AnimModelInst::SetRenderData(RenderModelData* data)
{
    return m_renderContext ? m_renderContext->SetRenderData(data) : 0;
}

// This and the overrides below reach the context only if there is one: the && stops first, and
// false then means that nothing was changed.
bool AnimModelInst::OverrideMaterialLayer(int32_t key, int32_t layer)
{
    return m_renderContext && m_renderContext->OverrideMaterialLayer(key, layer);
}

bool AnimModelInst::ResetMaterialLayerColors(int32_t key, int32_t layer)
{
    return m_renderContext && m_renderContext->ResetMaterialLayerColors(key, layer);
}

bool AnimModelInst::SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer)
{
    return m_renderContext && m_renderContext->SetMaterialLayerColor(kind, color, key, layer);
}

bool AnimModelInst::SetMaterialLayerControl(bool on, int32_t key, int32_t layer)
{
    return m_renderContext && m_renderContext->SetMaterialLayerControl(on, key, layer);
}

bool AnimModelInst::SetTextureFrame(int32_t key, int32_t frame, int32_t layer)
{
    return m_renderContext && m_renderContext->SetTextureFrame(key, frame, layer);
}

bool AnimModelInst::SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer)
{
    return m_renderContext && m_renderContext->SetTextureTransform(key, matrix, layer);
}

bool AnimModelInst::RestoreMaterialLayer(int32_t key, int32_t layer)
{
    return m_renderContext && m_renderContext->RestoreMaterialLayer(key, layer);
}

bool AnimModelInst::DropMaterialLayerOverrides()
{
    return m_renderContext && m_renderContext->DropMaterialLayerOverrides();
}

int32_t AnimModelInst::GetTextureFrameCount(int32_t key, int32_t layer)
{
    return m_renderContext ? m_renderContext->GetTextureFrameCount(key, layer) : 0;
}

int32_t AnimModelInst::GetTextureFrame(int32_t key, int32_t layer)
{
    return m_renderContext ? m_renderContext->GetTextureFrame(key, layer) : 0;
}

} // namespace vyk
