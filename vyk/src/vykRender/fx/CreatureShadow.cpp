/*
 * Builds, places and draws creature shadows: a model laid on the ground or a volume cast from a
 * light point; the texture kind only fetches its pixmap. A tracked model shadow needs
 * GroundProbeWanted, the caller's line probe, SetProbedGround and then Update in each tick that
 * its anchor has moved; OnCreatureDrawn draws what Update placed. Both halves compute the anchor
 * afresh, so the bones must not move between them. A volume shadow draws straight from Update,
 * with edges prepared by UpdateCreatureShadowVolume. The level comes from the scheduler, and
 * without one no volume is made or drawn.
 */
#include "vykRender/fx/CreatureShadow.h"

#include "vykApp/frame/GameBase.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/ShadowVolume.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureRenderState.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The ground probe of a model shadow.
constexpr uint32_t kGroundMask = 0x400;
constexpr uint32_t kProbeOptions = 2;
// Moves of less than 1% of the camera distance (0.0001 of its square) are not worth a probe or a rebuild.
constexpr float kMoveFraction = 0.0001f;
// The shadow model is 100 units across.
constexpr float kModelSizeScale = 0.01f;
constexpr int32_t kDefaultAnchorBone = 2;

const Vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kOrange{1.0f, 0.5f, 0.0f, 1.0f};
const Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

bool ShadowsDisabled()
{
    return DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisableCreatureShadows);
}

// Neither in this frame nor in the previous one (unsigned: a creature never drawn has stamp 0).
bool NotDrawnLately(const CreatureRenderState& creature)
{
    // In frame 10 a stamp of 9 still counts as drawn lately, a stamp of 8 does not.
    return creature.lastDrawnFrame < FrameNumber - 1;
}

// The level the scheduler runs; null without a scheduler or a level.
const CreatureLevel* RunningLevel()
{
    const CreatureSimLod* simLod = CreatureSimLod::Instance();
    return simLod ? simLod->Level() : nullptr;
}

float NearestViewDistanceSq(const Vec3& point)
{
    const CreatureSimLod* simLod = CreatureSimLod::Instance();
    return simLod ? simLod->NearestViewDistanceSq(point) : CreatureSimLod::kNoViewDistanceSq;
}

int32_t DetailLevel()
{
    const GameSpecificBase* hook = GameSpecificBase::Instance();
    // The fallback of 1 is below the level that forces the far selector, so distance alone decides
    // then.
    return hook ? hook->DetailLevel() : 1;
}

// The rotation whose z axis is the unit normal n. A normal along x, where the usual rows divide by 0, gets
// the matching rotation about y.
void AlignZToNormal(Matrix* matrix, const Vec3& n)
{
    // The length of the normal's part in the yz plane, which scales the first two rows to unit
    // length. Flat ground, (0, 0, 1), gives the identity; (0.6, 0, 0.8) gives s = 0.8 and a first
    // row of (0.8, 0, -0.6).
    float s = std::sqrt(n.y * n.y + n.z * n.z);
    if (s < 1e-6f) {
        matrix->SetRows({0.0f, 0.0f, -n.x}, {0.0f, 1.0f, 0.0f}, n);
        return;
    }
    matrix->SetRows({s, -n.x * n.y / s, -n.x * n.z / s}, {0.0f, n.z / s, -n.y / s}, n);
}

// The vector turned about z by the negated heading, into the creature's own frame.
Vec3 Unturned(Vec3 v, float heading)
{
    v.RotateZ(-heading);
    return v;
}

// The edge elements the volume's silhouettes are found with, on every level of detail the volume may draw
// with, or on the instance's own data when it has no levels.
void EnsureVolumeEdges(AnimModelInst* instance)
{
    if (!instance)
        return;
    int32_t levels = instance->LODCount();
    if (levels == 0) {
        if (RefCountPtr<RenderModelData> data = instance->GetRenderData())
            EnsureShadowEdges(*data);
        return;
    }
    for (int32_t lod = 0; lod < levels; ++lod) {
        if (RefCountPtr<RenderModelData> data = instance->GetLODRenderData(lod))
            EnsureShadowEdges(*data);
    }
}

} // namespace

// The anchor measure of a model shadow. Null params select the default bone, and a bone index out
// of range yields the creature's own position, so *point is written in every case.
void ShadowBoneTransform(Vec3* point, const CreatureRenderState& creature, const ModelShadowParams* params)
{
    *point = creature.BonePosition(params ? params->anchorBone : kDefaultAnchorBone);
}

void CreatureShadow::OnCreatureDrawn(CreatureRenderState& creature)
{
    if (!ShadowsDisabled() && DrawsWithCreature())
        Update(creature);
}

CreatureTextureShadow::CreatureTextureShadow(const char* pixmapName, float first, float second)
    : CreatureShadow(TextureShadow), m_values{first, second}
{
    PixmapManager* pixmaps = PixmapManager::Instance();
    if (pixmaps && pixmapName)
        m_pixmap = pixmaps->GetPixmap(Symbol::FromText(pixmapName));
}

void CreatureTextureShadow::Update(CreatureRenderState&) {}

CreatureShadowVolume::CreatureShadowVolume(const Vec3& lightPoint, float lengthScale)
    : CreatureShadow(VolumeShadow), m_lengthScale(lengthScale), m_lightPoint(lightPoint)
{
    // Without a device the renderer stays null and Update returns before drawing.
    if (RenderDevice* device = RenderDevice::Instance())
        m_renderer.reset(device->CreateShadowVolume());
}

CreatureShadowVolume::~CreatureShadowVolume() = default;

float CreatureShadowVolume::SelectorFor(float nearestViewDistanceSq, float lodDistance, int32_t detailLevel)
{
    // Compares squares to spare a root. With a lodDistance of 100, a squared view distance of
    // 14400 (120 away) exceeds 10000 and picks the far selector; exactly 100 away still picks the
    // near one. A detail level of 3 or more picks far at any distance.
    return detailLevel > 2 || lodDistance * lodDistance < nearestViewDistanceSq ? kFarSelector : kNearSelector;
}

void CreatureShadowVolume::Update(CreatureRenderState& creature)
{
    const CreatureLevel* level = RunningLevel();
    AnimModelInst* instance = creature.modelInst;
    if (ShadowsDisabled() || !level || !instance || !m_renderer)
        return;
    float nearestSq = NearestViewDistanceSq(creature.position);
    int32_t lod = instance->SelectLOD(SelectorFor(nearestSq, level->shadowLodDistance, DetailLevel()));

    // A level of detail is posed in world space already; the instance's own data is placed by the creature.
    RefCountPtr<RenderModelData> data = lod < instance->LODCount() ? instance->GetLODRenderData(lod) : nullptr;
    const Matrix* transform = nullptr;
    // Also reached when a selected level has no data. Only this path passes a transform; adding
    // one to a level's data, already in world space, would place it twice.
    if (!data) {
        data = instance->GetRenderData();
        transform = &creature.transform;
    }
    m_renderer->Draw(data.Get(), instance->GetAnimationInst(), transform, m_lightPoint, m_lengthScale);
}

CreatureModelShadow::CreatureModelShadow(const char* modelName, const ModelShadowOps& ops)
    : CreatureShadow(ModelShadow), m_ops(ops)
{
    // A null or empty name falls back to the default model.
    const char* name = modelName && modelName[0] ? modelName : kDefaultModel;
    if (ModelManager* models = ModelManager::Instance())
        m_instance.reset(models->CreateModelInst(Symbol::FromText(name)));
    // The shadow lives on without a model, so the methods that use m_instance test it first.
    if (!m_instance)
        return;
    m_instance->OverrideMaterialLayer(0, 0);
    m_instance->ResetMaterialLayerColors(0, 0);
    ApplyColours();
}

CreatureModelShadow::~CreatureModelShadow() = default;

void CreatureModelShadow::SetGround(const Vec3& point, const Vec3& normal)
{
    // With tracking off, the next Place uses this ground as given, without a probe, and then turns
    // tracking on again. The given ground therefore overrides probing for one placement only.
    m_flags &= ~GroundTracked;
    m_groundPoint = point;
    m_groundNormal = normal;
}

void CreatureModelShadow::ApplyColours()
{
    if (!m_instance)
        return;
    m_instance->SetMaterialLayerColor(1, kBlack, 0, 0);
    m_instance->SetMaterialLayerColor(2, kBlack, 0, 0);
    // The only layer colour that varies: its alpha is the strength Place worked out.
    m_instance->SetMaterialLayerColor(8, m_colour, 0, 0);
    m_instance->SetRenderData(nullptr);
}

bool CreatureModelShadow::Showable(const CreatureRenderState& creature) const
{
    // Without its tune and measures the shadow has nothing to place by.
    bool measured = m_ops.params && m_ops.anchor && m_ops.xExtent && m_ops.yExtent;
    // Place and ProbeDepth dereference the params and call the measures unchecked, so both are
    // reached only after this test has passed.
    return !NotDrawnLately(creature) && (m_flags & Enabled) && measured;
}

Vec3 CreatureModelShadow::Anchor(const CreatureRenderState& creature) const
{
    // The height of 1000000 remains only if the anchor measure leaves the point unwritten.
    Vec3 anchor{0.0f, 0.0f, 1000000.0f};
    m_ops.anchor(&anchor, creature, m_ops.params);
    return anchor;
}

bool CreatureModelShadow::AnchorMoved(const Vec3& anchor, float nearestSq) const
{
    // The tolerance grows with distance: with the nearest view 500 away, nearestSq is 250000 and
    // the limit 25, so the anchor must move more than 5 units.
    return (anchor - m_lastAnchor).LengthSquared() > nearestSq * kMoveFraction;
}

// A height of 0 in the tune means the shadow neither shrinks nor fades with height, and is no probe depth.
float CreatureModelShadow::ProbeDepth() const
{
    // The smaller positive height is enough, because at that height the scale or the alpha has
    // already reached 0. Heights of 200 and 120 give 120; a scale height of 0 with an alpha height
    // of 120 also gives 120.
    const ModelShadowParams& params = *m_ops.params;
    bool scales = params.scaleHeight > 0.0f;
    bool fades = params.alphaHeight > 0.0f;
    return scales && fades ? std::min(params.scaleHeight, params.alphaHeight)
           : scales        ? params.scaleHeight
           : fades         ? params.alphaHeight
                           : 0.0f;
}

bool CreatureModelShadow::GroundProbeWanted(const CreatureRenderState& creature, GroundProbe* probe) const
{
    // While GroundTracked is clear, the next placement uses the ground it was given, so a probe
    // would be wasted.
    if (ShadowsDisabled() || !(m_flags & GroundTracked) || !Showable(creature))
        return false;
    float nearestSq = NearestViewDistanceSq(creature.position);
    if (!(nearestSq < m_ops.params->maxDistanceSq))
        return false;
    Vec3 anchor = Anchor(creature);
    // m_lastAnchor is only read here. Place updates it once it accepts an answer, so an unanswered
    // probe is asked for again next tick.
    if (!AnchorMoved(anchor, nearestSq))
        return false;
    *probe = GroundProbe();
    // Place accepts the answer only if this start equals its own anchor exactly, so the caller
    // must hand it back unchanged.
    probe->start = anchor;
    probe->end = anchor - Vec3{0.0f, 0.0f, ProbeDepth()};
    probe->mask = kGroundMask;
    probe->options = kProbeOptions;
    return true;
}

void CreatureModelShadow::SetProbedGround(const GroundProbe& answered)
{
    // Only stored here. The next Update uses it or drops it.
    m_probed = answered;
    m_probeAnswered = true;
}

void CreatureModelShadow::Update(CreatureRenderState& creature)
{
    if (ShadowsDisabled())
        return;
    if (!Showable(creature)) {
        m_flags |= Hidden;
        // Drops an answer that was not used, so that it cannot serve a later tick.
        m_probeAnswered = false;
        return;
    }
    uint32_t start = ReadCycleCounter();
    if (Place(creature))
        m_flags &= ~Hidden;
    else
        m_flags |= Hidden;
    // Each answer serves one Update; a later move needs a fresh probe.
    m_probeAnswered = false;
    Timing().build = ElapsedMicroseconds(start);
}

bool CreatureModelShadow::Place(CreatureRenderState& creature)
{
    const ModelShadowParams& params = *m_ops.params;
    float nearestSq = NearestViewDistanceSq(creature.position);
    // Written so that a distance equal to the limit, or one that is not a number, also hides the
    // shadow. Past this test maxDistanceSq is above 0, so the division below is sound.
    if (!(nearestSq < params.maxDistanceSq))
        return false;
    // With a maxDistance of 1000 and a fadeStart of 0.8, fadeScale is 5: at 900 away the fade is
    // (1 - 0.9) * 5 = 0.5, and from 800 inwards it is capped at 1.
    float fade = std::min(1.0f, (1.0f - std::sqrt(nearestSq / params.maxDistanceSq)) * params.fadeScale);
    bool scales = params.scaleHeight > 0.0f;
    bool fades = params.alphaHeight > 0.0f;

    Vec3 anchor = Anchor(creature);
    // Ground supplied through SetGround is taken as it stands, and tracking resumes from the next
    // tick.
    if (!(m_flags & GroundTracked)) {
        m_flags |= GroundTracked;
    } else if (AnchorMoved(anchor, nearestSq)) {
        // The probe this tick needs is the one the scene answered; without its answer there is no ground.
        if (!m_probeAnswered || !(m_probed.start == anchor))
            return false;
        // Recorded before the hit test, so a miss is not probed again until the anchor moves. If
        // the missed probe's end is still at full depth, the height measured to it later brings
        // the alpha or the scale to about 0, provided the tune sets a height.
        m_lastAnchor = anchor;
        m_groundPoint = m_probed.end;
        if (!m_probed.hit)
            return false;
        m_groundNormal = m_probed.normal;
    }
    // The z of a unit normal is the cosine of the ground's slope, so a smaller z means ground
    // steeper than the tune allows.
    if (m_groundNormal.z < params.minNormalZ)
        return false;
    float height = anchor.z - m_groundPoint.z;
    // An anchor 30 above the ground with an alphaHeight of 120 and a fade of 0.5 gives 0.75 * 0.5
    // = 0.375; a scaleHeight of 200 gives a scale of 0.85.
    float alpha = (fades ? 1.0f - height / params.alphaHeight : 1.0f) * fade;
    float scale = scales ? 1.0f - height / params.scaleHeight : 1.0f;
    float heading = creature.heading;
    WrapAnglePi(&heading);
    float turn = heading - m_appliedHeading;
    // The difference is wrapped as well, so crossing the half turn counts as a small step: from
    // 3.1 to -3.1 is -6.2 raw but about 0.08 wrapped.
    WrapAnglePi(&turn);

    // Compared with the values last applied, not with those of the last tick, so slow drift adds
    // up until it passes a tolerance. A change of normal alone does not trigger a rebuild.
    bool moved = (m_groundPoint - m_appliedGround).LengthSquared() > nearestSq * kMoveFraction ||
                 std::fabs(alpha - m_appliedAlpha) > params.alphaTolerance ||
                 std::fabs(scale - m_appliedScale) > params.scaleTolerance ||
                 std::fabs(turn) > params.headingToleranceDegrees * kDegreesToRadians;
    if (moved && m_instance) {
        m_appliedGround = m_groundPoint;
        m_appliedAlpha = alpha;
        m_appliedScale = scale;
        m_appliedHeading = heading;
        Matrix transform;
        AlignZToNormal(&transform, m_groundNormal);
        // Turning and scaling act in the model's own axes before the tilt, so the size follows the
        // creature's x and y and the model stays flat on the slope. The translation is set last
        // and is not scaled.
        transform.PreRotateZ(heading);
        // An extent of 40 with factor 1.5, base 20 and scale 0.85 gives 80 * 0.85 * 0.01 = 0.68,
        // so the 100-unit model becomes 68 units long.
        float sx = (m_ops.xExtent(creature) * params.sizeXFactor + params.sizeXBase) * scale * kModelSizeScale;
        float sy = (m_ops.yExtent(creature) * params.sizeYFactor + params.sizeYBase) * scale * kModelSizeScale;
        transform.PreScale(sx, sy, 1.0f);
        transform.SetTranslation(m_groundPoint);
        m_instance->SetTransform(transform);
        // Reaches the model when OnCreatureDrawn next applies the colours.
        m_colour.w = alpha;
    }
    return true;
}

void CreatureModelShadow::OnCreatureDrawn(CreatureRenderState& creature)
{
    if (!(m_flags & Hidden) && m_instance) {
        // Must come before Draw, since Place changes only m_colour and not the model's layers.
        ApplyColours();
        m_instance->Draw();
    }
    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DebugCreatureShadows))
        DrawOutline(creature);
}

void CreatureModelShadow::DrawOutline(const CreatureRenderState& creature)
{
    Matrix transform = m_instance ? m_instance->GetTransform() : Matrix();
    Vec3 origin;
    transform.GetTranslation(&origin);
    // A hidden shadow is marked in orange where it was last placed, which may be far from the
    // creature by now.
    if (m_flags & Hidden) {
        DebugDraw::Marker(origin, 10.0f, kOrange, creature.heading, true);
        return;
    }
    Vec3 p = origin + Vec3{0.0f, 0.0f, 0.5f};
    DebugDraw::Marker(p, 20.0f, kBlue, creature.heading, true);
    // The corners of the 100-unit model. The shadow's own matrix turns and sizes them, and p
    // supplies the position, half a unit above the ground.
    const Vec3 corners[4] = {{-50.0f, -50.0f, 0.0f}, {-50.0f, 50.0f, 0.0f}, {50.0f, 50.0f, 0.0f}, {50.0f, -50.0f, 0.0f}};
    Vec3 placed[4];
    for (int32_t i = 0; i < 4; ++i) {
        transform.RotateVector(corners[i], &placed[i]);
        placed[i] += p;
    }
    for (int32_t i = 0; i < 4; ++i)
        DebugDraw::Line(placed[i], placed[(i + 1) % 4], kBlue, true);
}

// The shadow keeps a pointer to desc.params, so desc must outlive it and stay at the same address.
// The derived fields are written back into desc before the shadow is made.
void CreateCreatureShadow(CreatureShadowDesc& desc, CreatureRenderState& creature)
{
    desc.effectiveKind = desc.kind;
    if (desc.kind != CreatureShadow::ModelShadow) {
        creature.shadow.reset();
        return;
    }
    ModelShadowParams& params = desc.params;
    params.maxDistanceSq = params.maxDistance * params.maxDistance;
    // A fade that starts at the far end (or beyond) keeps full strength to the end rather than dividing by 0.
    params.fadeScale = params.fadeStart < 1.0f ? 1.0f / (1.0f - params.fadeStart) : CreatureSimLod::kNoViewDistanceSq;
    // A maxSlopeDegrees of 60 gives a least normal z of 0.5.
    params.minNormalZ = std::cos(params.maxSlopeDegrees * kDegreesToRadians);
    ModelShadowOps ops;
    ops.params = &params;
    ops.anchor = ShadowBoneTransform;
    ops.xExtent = ShadowLength;
    ops.yExtent = ShadowWidth;
    creature.shadow.reset(new (AllocKind::Creature) CreatureModelShadow(params.modelName, ops));
}

// Replaces the creature's shadow with a new volume on each call, so a moved light or creature
// takes effect at the next call. Out of range or without a level, the creature is left with no
// shadow of any kind.
void UpdateCreatureShadowVolume(CreatureRenderState& creature, const Vec3& position, const Vec3* light)
{
    const CreatureLevel* level = RunningLevel();
    float volumeDistance = level ? level->shadowVolumeDistance : 0.0f;
    if (!level || NearestViewDistanceSq(position) > volumeDistance * volumeDistance) {
        creature.shadow.reset();
        return;
    }
    Vec3 lightPoint;
    float distance;
    if (light) {
        lightPoint = *light;
        distance = (lightPoint - position).Length();
    } else {
        distance = level->shadowLightDistance;
        lightPoint = position + level->shadowLightOffset;
    }
    // Chosen so that distance times lengthScale equals the volume length: 480 at a distance of 960
    // gives 0.5. A light at the creature's position gives 0 instead of dividing by 0.
    float lengthScale = distance > 0.0f ? level->shadowVolumeLength / distance : 0.0f;
    creature.shadow.reset(new (AllocKind::Creature) CreatureShadowVolume(lightPoint, lengthScale));
    // Prepares the edges before the first Update draws the volume; a creature without a model is
    // passed over.
    EnsureVolumeEdges(creature.modelInst);
}

// Measures along the creature's own x axis: the span between bones 6 and 10 plus the offset of
// bone 16 from their middle. Spans of -30 and 12 give 42. If none of these bones has a position,
// all read as the creature's position and the length is 0, leaving only the tune's base size.
float ShadowLength(const CreatureRenderState& creature)
{
    float heading = creature.heading;
    Vec3 left = creature.BonePosition(6);
    Vec3 right = creature.BonePosition(10);
    Vec3 across = Unturned(left - right, heading);
    Vec3 middle = (left + right) * 0.5f;
    Vec3 lean = Unturned(creature.BonePosition(16) - middle, heading);
    return std::fabs(across.x) + std::fabs(lean.x);
}

float ShadowWidth(const CreatureRenderState& creature)
{
    // Only the part along the creature's own y counts; undoing the heading first keeps the width
    // the same whichever way the creature faces.
    Vec3 stride = Unturned(creature.BonePosition(31) - creature.BonePosition(44), creature.heading);
    return std::fabs(stride.y);
}

} // namespace vyk
