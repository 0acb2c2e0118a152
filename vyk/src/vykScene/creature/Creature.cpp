/*
 * Builds, moves, draws, parks and empties a creature. Position, rotation and scale are the values
 * the transform is built from, and SetTransform goes the other way and reads them back out of a
 * matrix; both paths end in NoteTransform, which copies the result into the render record. Drawing
 * enters through Draw as a message, and Render does the work. Demolish takes the creature apart
 * once, in an order that lets its behaviours and script answer the last message, while Hibernate
 * and Unhibernate only move it away and back.
 */
#include "vykScene/creature/Creature.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/device/FogSettings.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureRamps.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/camera/BoneCamera.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/world/Light.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"

#include <cmath>
#include <cstdio>

bool DeferCreatureActivation = false;
bool DeferProcessMsgSubscription = false;
bool ActivateDisabled = false;

namespace {

using vyk::Matrix;
using vyk::Vec3;

const Vec3 kUnitScale{1.0f, 1.0f, 1.0f};
// The fade fog starts this far in front of the camera, and its end is measured from there.
constexpr float kFadeFogStart = -1000.0f;
constexpr float kFadeFogDensity = 0.5f;
// The model state flag of vertex/material override data.
constexpr int32_t kOverrideDataFeature = 6;

Matrix Placement(const Vec3& rotation, const Vec3& position)
{
    Matrix m;
    m.SetEulerTranslation(rotation, position);
    return m;
}

// One component is enough, and the comparison is strict: (1, 1, 1.01) is scaled, (1, 1, 1.0005) is
// not.
bool Scaled(const Vec3& scale)
{
    return std::fabs(scale.x - 1.0f) > Creature::kScaleTolerance || std::fabs(scale.y - 1.0f) > Creature::kScaleTolerance
           || std::fabs(scale.z - 1.0f) > Creature::kScaleTolerance;
}

// The refusal to scale a creature with collision geometry is printed once a run.
bool s_scaleRefusalPrinted = false;

// Null while there is no creature tick, so callers test the result before using it.
vyk::CreatureTick* Tick()
{
    return vyk::CreatureTick::Instance();
}

} // namespace

Creature::Creature(const CreatureCreateInfo& info)
    : PhysAnimEntity(Placement(info.rotation ? *info.rotation : Vec3(), info.position ? *info.position : Vec3()),
                     info.model, info.animation)
{
    m_position = info.position ? *info.position : Vec3();
    m_rotation = info.rotation ? *info.rotation : Vec3();
    const Vec3 scale = info.scale ? *info.scale : kUnitScale;
    SetScale(scale);
    m_startPosition = m_position;
    m_startRotation = m_rotation;
    m_startScale = scale;
    // The entity was constructed from rotation and position alone, so a scaled creature needs its
    // matrix built again. Virtual calls made in this constructor reach Creature's own versions,
    // not those of a derived class.
    if (HasFlags(kScaled))
        RebuildTransform();
    if (info.name)
        m_name = *info.name;
    m_renderState.name = m_name.CText();
    m_homeRegion = info.region;
    m_currentRegion = info.region;
    // The space must be set before RegisterCollideable, which passes over creatures outside the
    // common space.
    space = HomeSpace();
    m_renderState.inCommonSpace = InCommonSpace();
    m_creatureClass = info.creatureClass;
    RegisterCollideable();
    CreateBoneCameras();
    if (vyk::CreatureTick* tick = Tick())
        tick->AddLiveCreature(this);
    if (const vyk::EtpFile* etp = m_creatureClass ? m_creatureClass->Etp() : nullptr) {
        if (etp->helperObj)
            SetFlags(kNeverDrawn);
        if (etp->isStatic)
            SetFlags(kStaticClass);
        if (etp->staticCollision || etp->isStatic)
            SetFlags(kNotDynamic);
    }
    m_topCreator = info.topCreator;
    m_initData.reset(info.initData);
    m_initDataSize = info.initDataSize;
    m_renderState.modelInst = &GetModelInstance();
    // The centre is asked for only because the call returns it; the radius is what is kept. A
    // radius of -1 marks a creature without a model or whose model has no bounding sphere.
    Vec3 centre;
    if (!GetModel() || !GetModel()->GetBoundingSphere(&centre, &m_renderState.boundsRadius))
        m_renderState.boundsRadius = -1.0f;
    NoteTransform();
    if (const vyk::CreatureSimLod* simLod = vyk::CreatureSimLod::Instance())
        simLod->InitCreature(m_renderState, 1.0f);
    RefreshPlacement();
    SetScriptName(info.scriptName ? *info.scriptName : vyk::String());
    // Activation makes the top-level behaviour and starts the script, so it waits until the init
    // data, the placement and the script name are in place.
    if (!DeferCreatureActivation)
        Activate();
    vyk::CreatureTick* tick = Tick();
    if (!DeferProcessMsgSubscription && tick)
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), this);
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        m_gameData = hook->CreateCreatureGameData(this);
}

Creature::~Creature()
{
    // Demolish is virtual, but a derived class's part is already destroyed here, so this runs
    // Creature's version. An override's own cleanup has to happen before the destructor.
    Demolish();
    // A creature demolished earlier may have been asked about since.
    vyk::ForgetCreatureLineOfSight(this);
    // A creature demolished earlier is still on the demolished list.
    if (vyk::CreatureTick* tick = Tick())
        tick->RemoveCreatureFromAllLists(this);
    // An assigned script outlives the creature: it must not keep acting for it.
    DetachScript();
    m_creatureClass = vyk::RefCountPtr<CreatureFactory>();
}

void Creature::ForgetScaleRefusal()
{
    s_scaleRefusalPrinted = false;
}

vyk::Space* Creature::HomeSpace() const
{
    return m_homeRegion ? m_homeRegion->space : CommonSpaceManager::Common();
}

bool Creature::InCommonSpace() const
{
    // Without a manager Common() is null; testing space first keeps a creature without a space
    // from matching that null and counting as being in the common space.
    return space && space == CommonSpaceManager::Common();
}

void Creature::RegisterCollideable()
{
    vyk::Model* model = GetModel();
    if (!model || !InCommonSpace() || model->QueryFeature(kOverrideDataFeature))
        return;
    // A creature without class or template data is registered as dynamic with a halt word of 0.
    // Either static switch makes it not dynamic, the same test by which the constructor sets
    // kNotDynamic.
    const vyk::EtpFile* etp = m_creatureClass ? m_creatureClass->Etp() : nullptr;
    const bool dynamic = !etp || !(etp->isStatic || etp->staticCollision);
    const uint32_t haltWord = etp && etp->collisionResponseStop ? 1 : 0;
    vyk::AddCollideableFromData(this, GetCollisionModel(), dynamic, m_name.CText(), haltWord);
}

void Creature::CreateBoneCameras()
{
    vyk::AnimationInst* animation = GetAnimationInst();
    if (!animation)
        return;
    vyk::Matrix placement;
    // Every index is tried, since the channels may have gaps: if only 0 and 3 answer, the map
    // holds just the keys 0 and 3. The map itself is made at the first answer, so a creature
    // without such channels carries none.
    for (int32_t i = 0; i <= BoneCamera::kMaxIndex; ++i) {
        if (!BoneCamera::ReadNode(animation, BoneCamera::kNodeKind | uint32_t(i), &placement))
            continue;
        if (!m_boneCameras)
            m_boneCameras.reset(new (vyk::AllocKind::Creature) BoneCameraMap);
        (*m_boneCameras)[i] = new (vyk::AllocKind::Camera) BoneCamera(this, i);
    }
}

void Creature::DeleteBoneCameras()
{
    if (!m_boneCameras)
        return;
    // The map holds plain pointers, so the cameras have to be deleted one by one before it goes.
    for (auto& entry : *m_boneCameras)
        delete entry.second;
    m_boneCameras.reset();
}

vyk::Symbol Creature::GetName() const
{
    return vyk::Symbol::FromString(m_name);
}

const void* Creature::GetClassData() const
{
    return m_creatureClass ? m_creatureClass->GetTuneData() : nullptr;
}

void Creature::SetTopBehavior(vyk::Behavior* behavior)
{
    // Installing the behaviour that is already on top must not delete it. For any other, null
    // included, the old chain goes before the new pointer is stored.
    if (behavior != m_topBehavior)
        vyk::DeleteBehaviorChain(m_topBehavior);
    m_topBehavior = behavior;
}

// Changes only the scale and its flag; the matrix stays as it is until the caller rebuilds or
// stores it. A refused scale leaves the earlier scale and flag untouched, and a scale within the
// tolerance, such as 1.0005, becomes exactly 1 when the creature was scaled before.
void Creature::SetScale(const Vec3& scale)
{
    if (Scaled(scale)) {
        if (GetCollisionModel()) {
            if (!s_scaleRefusalPrinted)
                DebugPrint("CREATURES with collision geometry can't be scaled: %f %f %f creature '%s'", scale.x,
                           scale.y, scale.z, m_name.CText());
            s_scaleRefusalPrinted = true;
            return;
        }
        m_scale = scale;
        SetFlags(kScaled);
    } else if (HasFlags(kScaled)) {
        m_scale = kUnitScale;
        ClearFlags(kScaled);
    }
}

void Creature::StoreTransform()
{
    Matrix m;
    if (HasFlags(kScaled))
        vyk::ComposeTransform(m_scale, m_rotation, m_position, &m);
    else
        m.SetEulerTranslation(m_rotation, m_position);
    PhysAnimEntity::SetTransform(m);
    NoteTransform();
}

// Has to follow each change of the transform, or the render-side services keep working with the
// old placement. The heading comes from m_rotation and not from the matrix, so the rotation must
// be up to date first.
void Creature::NoteTransform()
{
    m_renderState.transform = m_transform;
    m_transform.GetTranslation(&m_renderState.position);
    m_renderState.heading = m_rotation.z;
}

void Creature::RebuildTransform()
{
    StoreTransform();
}

void Creature::SetTransform(const Matrix& transform)
{
    Vec3 scale;
    Vec3 euler;
    Vec3 translation;
    vyk::DecomposeTransform(transform, &scale, &euler, &translation);
    // The position is read straight from the matrix, and the translation the decomposition returns
    // is not used.
    transform.GetTranslation(&m_position);
    m_rotation = euler;
    SetScale(scale);
    PhysAnimEntity::SetTransform(transform);
    NoteTransform();
}

void Creature::ApplyMotionMatrix(const Matrix& matrix)
{
    SetTransform(matrix);
}

void Creature::RefreshPlacement()
{
    m_lastPlacedPosition = m_position;
    UpdateCells();
    // Placing writes the drawable's flag word afresh.
    if (m_hidden)
        GetDrawable().flags |= vyk::Drawable::kHidden;
}

void Creature::SetHidden(bool hide)
{
    // m_hidden is the lasting record and the drawable's bit a copy of it: RefreshPlacement
    // restores the bit from it, and Render tests m_hidden itself.
    m_hidden = hide;
    if (hide)
        GetDrawable().flags |= vyk::Drawable::kHidden;
    else
        GetDrawable().flags &= ~vyk::Drawable::kHidden;
}

void Creature::SetFadeColor(const vyk::Vec4& colour, float amount)
{
    m_renderState.fadeColor = colour;
    m_renderState.fadeAmount = amount;
}

bool Creature::IsFading() const
{
    return m_fadeOverride && m_fadeOverride->IsRunning();
}

const Matrix& Creature::GetStartMatrix() const
{
    static Matrix start;
    start.SetEulerTranslation(m_startRotation, m_startPosition);
    start.PostScale(m_startScale.x, m_startScale.y, m_startScale.z);
    return start;
}

void Creature::SetPosRot(const Vec3& position, const Vec3& rotation)
{
    m_position = position;
    m_rotation = rotation;
    vyk::DisableCollideable(this);
    RebuildTransform();
    vyk::EnableCollideable(this);
}

void Creature::SetShadow(vyk::CreatureShadow* shadow)
{
    m_renderState.shadow.reset(shadow);
    if (vyk::CreatureTick* tick = Tick())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), this);
}

void Creature::SetCurrentRegion(RegionDBase* region)
{
    if (region == m_currentRegion)
        return;
    // A creature is a visitor only in regions other than its home. With home A, moving to B adds
    // it to B's visitors; going back to A takes it out of B and adds it nowhere. Null just leaves
    // the current region.
    if (m_currentRegion)
        m_currentRegion->RemoveVisitor(this);
    m_currentRegion = region;
    if (region && region != m_homeRegion)
        region->AddVisitor(this);
}

void Creature::ForgetRegion(const RegionDBase* region)
{
    if (m_homeRegion == region)
        m_homeRegion = nullptr;
    if (m_currentRegion == region)
        m_currentRegion = nullptr;
}

BoneCamera* Creature::GetBoneCamera(int32_t index) const
{
    BoneCamera* camera = m_boneCameras ? m_boneCameras->FindValue(index) : nullptr;
    if (!camera)
        DebugPrint("Creature.GetBoneCamera: creature '%s' has no bone camera %d\n", m_name.CText(), index);
    return camera;
}

// Asks quietly, where GetBoneCamera prints a message for a missing index.
bool Creature::HasBoneCamera(int32_t index) const
{
    return m_boneCameras && m_boneCameras->Contains(index);
}

void Creature::EnableLighting(bool on)
{
    if (on) {
        SetFlags(kLightingOn);
        // Switching on again keeps the existing state with its settings. Switching off frees it,
        // so the next switching on starts from a new state.
        if (!m_lighting)
            m_lighting.reset(new (vyk::AllocKind::CreatureLighting) vyk::CreatureLighting);
    } else {
        ClearFlags(kLightingOn);
        m_lighting.reset();
    }
}

// The value is dropped, not remembered, when there is no lighting state, so EnableLighting(true)
// has to come first. The same holds for SetLightingScales.
void Creature::SetLightingMode(int32_t maxLights)
{
    if (m_lighting)
        m_lighting->maxLights = maxLights;
}

void Creature::SetLightingScales(float ambientScale, float lightScale)
{
    if (m_lighting) {
        m_lighting->ambientScale = ambientScale;
        m_lighting->lightScale = lightScale;
    }
}

bool Creature::DrawWithLighting(vyk::RenderDevice* device, int32_t maxLights)
{
    return vyk::DrawCreatureWithLighting(this, device, maxLights);
}

void Creature::Activate()
{
    if (IsEnabled())
        return;
    // The flag is set before the behaviour is made, so a nested call to Activate returns at once.
    SetFlags(kEnabled);
    if (m_topCreator && !m_topBehavior)
        vyk::CreateBehavior(this, m_topCreator, m_initData.get(), nullptr);
    // Taking the flag back lets a later Activate run in full and start the script; the test of
    // m_topBehavior above then keeps it from making a second top-level behaviour.
    if (ActivateDisabled)
        ClearFlags(kEnabled);
    else
        StartScript();
    const vyk::EtpFile* etp = m_creatureClass ? m_creatureClass->Etp() : nullptr;
    if (!etp)
        return;
    // A template that asks for both ends up unlit.
    if (etp->alwaysLit)
        EnableLighting(true);
    if (etp->neverLit)
        EnableLighting(false);
}

void Creature::SetInitData(void* initData)
{
    // This frees the old record before Init receives the new one, so a behaviour must not read
    // pointers into the old record from here on.
    m_initData.reset(initData);
    // A creature not activated yet has no top-level behaviour: the record waits for its creation.
    if (m_topBehavior)
        m_topBehavior->Init(initData);
}

bool Creature::Draw(vyk::RenderDevice* device)
{
    vyk::DrawMsg msg(device);
    return HandleMsg(msg);
}

bool Creature::DrawFromList()
{
    if (HasFlags(kUIEntity))
        return false;
    return Draw(vyk::RenderDevice::Instance());
}

// A creature passed over here still counts as a success, but its last drawn frame is not stamped,
// so that stamp tells real draws from skipped ones.
bool Creature::Render(vyk::RenderDevice* device)
{
    // Without a render context the model instance has nothing to draw with.
    if (m_hidden || HasFlags(kNeverDrawn) || !GetModel() || !GetModelInstance().GetRenderContext())
        return true;
    const bool fading = m_renderState.fadeAmount > 0.0f && device;
    vyk::FogSettings saved;
    if (fading) {
        device->GetFog(&saved);
        Vec3 camera;
        device->GetViewPosition(&camera);
        vyk::FogSettings fog;
        fog.enabled = true;
        fog.start = kFadeFogStart;
        // Places the fog's end so that the creature's position lies fadeAmount of the way from
        // start to end. At distance 10 and amount 0.5 the end is 1010 / 0.5 - 1000 = 1020, and 10
        // is halfway between -1000 and 1020. At amount 1 the end falls on the creature. The
        // division relies on the amount being above 0, which fading ensures.
        fog.end = ((camera - m_position).Length() - kFadeFogStart) / m_renderState.fadeAmount + kFadeFogStart;
        fog.density = kFadeFogDensity;
        fog.color = m_renderState.fadeColor;
        device->SetFog(fog);
    }
    const bool drawn = PhysAnimEntity::Draw(device);
    // The fog is put back before the result is looked at, so a failed draw does not leave the fade
    // fog on for whatever is drawn next.
    if (fading)
        device->SetFog(saved);
    if (!drawn)
        return false;
    if (vyk::CreatureShadow* shadow = Shadow()) {
        // The shadow is handed the render record, so the bone positions in it are brought up to
        // date first.
        RefreshBonePositions();
        shadow->OnCreatureDrawn(m_renderState);
    }
    m_renderState.lastDrawnFrame = FrameNumber;
    return true;
}

void Creature::AnimSignal(int32_t value)
{
    vyk::AniEventSignalMsg msg(value);
    HandleMsg(msg);
}

void Creature::GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                             float dt)
{
    // A creature that did not move this frame reports no motion, whatever its matrices say.
    if (m_renderState.lastProcessedFrame == FrameNumber) {
        PhysAnimEntity::GetVelocities(boneKey, velocity, angularVelocity, previous, dt);
        return;
    }
    velocity->Zero();
    angularVelocity->Zero();
}

int32_t Creature::AdvanceAnimation(float& dt, vyk::AnimMotion* motion)
{
    vyk::AnimationInst* animation = GetAnimationInst();
    if (!animation)
        return 7;
    if (dt <= 0.0f)
        return 0;
    constexpr uint32_t kStopped = 0x10;
    uint32_t result = 0;
    // One Advance may use only part of the time, and dt then holds the rest: if 0.05 s is asked
    // for and 0.02 s is left, the next round runs with 0.02. The caller sees the unused time in
    // dt, and the bits of all rounds are collected in the result.
    for (;;) {
        const float before = dt;
        const uint32_t step = animation->Advance(dt, motion, this);
        // For a linked animation the matrix of bone 0 becomes the creature's whole transform after
        // each round, before the motion is sampled.
        if (animation->IsLinked()) {
            Matrix root;
            animation->GetBoneMatrix(0, &root);
            ApplyMotionMatrix(root);
        }
        if (motion)
            SampleAnimMotion(*motion);
        result |= step;
        // An advance that used no time would use none the next time either.
        if ((step & kStopped) || dt <= 0.0f || dt >= before)
            break;
    }
    return int32_t(result);
}

int32_t Creature::ResetToStart()
{
    // A copy, because GetStartMatrix returns a shared static matrix that must not be changed by
    // the multiplication below.
    Matrix start = GetStartMatrix();
    if (vyk::AnimationInst* animation = GetAnimationInst()) {
        Vec3 translation;
        Vec3 angles;
        Vec3 scale;
        // The root's current pose is composed into a matrix and folded into the start matrix, so
        // the creature is placed with the animation's own root offset taken into account.
        animation->GetBoneTransform(vyk::MakeBoneKey(0, 0), &translation, &angles, &scale);
        Matrix root;
        vyk::ComposeTransform(scale, angles, translation, &root);
        start.PreMultiply(root);
    }
    Vec3 scale;
    vyk::DecomposeTransform(start, &scale, &m_rotation, &m_position);
    start.GetTranslation(&m_position);
    SetScale(scale);
    return 0;
}

void Creature::Demolish()
{
    if (HasFlags(kDemolished))
        return;
    // Set before anything is sent or released, so that a handler which calls Demolish again
    // returns at once.
    SetFlags(kDemolished);
    vyk::ForgetCreatureLineOfSight(this);
    vyk::HideMsg hide(true);
    // The hide message goes out while the behaviours, the script and the model are still there to
    // handle it.
    HandleMsg(hide);
    if (HasFlags(kHasVMOSet)) {
        if (vyk::CreatureVMOManager* vmos = vyk::CreatureVMOManager::Instance())
            vmos->RemoveSet(m_renderState, 3);
    }
    StopSound();
    m_renderState.shadow.reset();
    m_fadeOverride.reset();
    m_hiliteOverride.reset();
    DeleteBoneCameras();
    if (vyk::CreatureTick* tick = Tick())
        tick->RemoveCreatureFromAllLists(this);
    ReleaseScript();
    // An assigned script lets go of the creature before its behaviours go, so that what the script started
    // on them goes first.
    DetachScript();
    vyk::DeleteBehaviorChain(m_topBehavior);
    m_initData.reset();
    LeaveCells();
    m_creatureClass = vyk::RefCountPtr<CreatureFactory>();
    // The new position reaches the matrix and the render record only through RebuildTransform,
    // which runs before the entity is detached.
    m_position.Set(0.0f, 0.0f, kParkingHeight);
    RebuildTransform();
    Detach();
    m_renderState.modelInst = nullptr;
    if (m_gameData) {
        if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
            hook->DeleteCreatureGameData(this, m_gameData);
        // The pointer is dropped even when there is no hook left to delete the object.
        m_gameData = nullptr;
    }
    // Takes the creature out of the visitors of the region it was in. The home region pointer
    // stays.
    SetCurrentRegion(nullptr);
    m_name = vyk::String();
    // The record got its name from the text of m_name, which has just been replaced, so it is
    // given a literal that lasts.
    m_renderState.name = "";
}

void Creature::Hibernate()
{
    if (m_hibernating)
        return;
    // Sent before anything changes, so handlers still find the creature visible and at its real
    // position.
    vyk::PreHibernationMsg msg;
    HandleMsg(msg);
    m_hibernating = true;
    // Saved before the parking position overwrites it: a creature at (5, 2, 0) is parked at (0, 0,
    // 1000000) and comes back to (5, 2, 0). Rotation and scale are not touched.
    m_savedPosition = m_position;
    SetHidden(true);
    m_position.Set(0.0f, 0.0f, kParkingHeight);
    RebuildTransform();
    LeaveCells();
    vyk::DisableCollideable(this);
}

bool Creature::Unhibernate()
{
    if (!m_hibernating)
        return false;
    m_hibernating = false;
    m_position = m_savedPosition;
    RebuildTransform();
    // Has to come before RefreshPlacement, which would set the drawable's hidden bit again while
    // m_hidden is still true.
    SetHidden(false);
    RefreshPlacement();
    vyk::EnableCollideable(this);
    UpdateAttachedEffects(0.01f);
    vyk::PostUnHibernationMsg msg;
    // Sent last, when the creature is placed and its collideable enabled. The result says whether
    // anybody handled the message, so false does not mean that the creature stayed in hibernation.
    return HandleMsg(msg);
}

void Creature::ApplyModelColors()
{
    const vyk::CreatureModelColors& colours = m_renderState.modelColors;
    vyk::FadeCreatureModelColors(this, colours.kind2, colours.kind1, colours.kind8);
}

void Creature::RefreshBonePositions()
{
    const vyk::Skeleton* skeleton = GetModel() ? GetModel()->GetSkeleton() : nullptr;
    vyk::Array<Vec3>& positions = m_renderState.bonePositions;
    // Cleared before the checks, so a creature without skeleton or animation has an empty list and
    // not stale positions. Otherwise entry i belongs to joint i, whose own id is used to look up
    // the position.
    positions.Clear();
    if (!skeleton || !GetAnimationInst())
        return;
    for (int32_t i = 0; i < skeleton->JointCount(); ++i)
        positions.Add(GetBonePosition(int16_t(skeleton->Joint(i).Id()), false));
}

Creature* Creature::AsCreature(vyk::Collideable* collideable)
{
    // The kind is what makes the static cast valid, so anything else reporting this kind must
    // really be a Creature.
    return collideable && collideable->GetKind() == vyk::kCollideableCreature ? static_cast<Creature*>(collideable)
                                                                               : nullptr;
}

// The titles and the cells of GetTableRow are matched by position alone: a column added, removed
// or moved here needs the same change there.
void Creature::GetTableColumns(vyk::Array<vyk::Debug::TableColumn>& columns)
{
    for (const char* title : {"name", "class", "pos.x", "pos.y", "pos.z", "dyn non-hud", "coll non-hud", "sim non-hud",
                              "hud", "Registered VMO", "Has VMO data (RMD)", "addr"})
        columns.Add({vyk::String::FromText(title), 0});
}

void Creature::GetTableRow(vyk::Array<vyk::Debug::TableCell>& cells) const
{
    using vyk::Debug::TableCell;
    vyk::Model* model = GetModel();
    const bool common = InCommonSpace();
    const bool overrideData = model && model->QueryFeature(kOverrideDataFeature);
    cells.Add(TableCell::FromString(m_name));
    cells.Add(TableCell::FromString(m_creatureClass ? m_creatureClass->GetClassName() : vyk::String()));
    cells.Add(TableCell::FromFloat(m_position.x));
    cells.Add(TableCell::FromFloat(m_position.y));
    cells.Add(TableCell::FromFloat(m_position.z));
    cells.Add(TableCell::FromBool(!HasFlags(kNotDynamic) && common));
    cells.Add(TableCell::FromBool(model && model->GetCollisionModel() && !overrideData && common));
    cells.Add(TableCell::FromBool(HasFlags(kProcessMsgSubscriber) && common));
    cells.Add(TableCell::FromBool(!common));
    cells.Add(TableCell::FromBool(HasFlags(kHasVMOSet)));
    cells.Add(TableCell::FromBool(overrideData));
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    cells.Add(TableCell::FromText(address));
}

void SetCreatureTableRoutines()
{
    // Does nothing without a tick, so it has to be called once the tick exists. The lambda turns
    // the member function into a plain routine that takes the creature as its first argument.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SetTableRoutines(Creature::GetTableColumns,
                               [](Creature* creature, vyk::Array<vyk::Debug::TableCell>& cells) {
                                   creature->GetTableRow(cells);
                               });
}
