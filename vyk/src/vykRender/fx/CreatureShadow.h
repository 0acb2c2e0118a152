#pragma once

#include "vykRender/fx/GroundProbe.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimModelInst;
class ShadowVolume;
struct CreatureRenderState;

// A light counts as above a creature when it drops more than this many times its horizontal distance: the
// scene looks for the light of a shadow volume among the lights of the creature's cells with it.
constexpr float kShadowLightRatio = 1.0f / 3.0f;

// The cost of a model shadow's update, shown under the debug flag "Debug Creature Shadows". Only the
// build time (microseconds) is measured; the other counters stay 0.
struct ShadowTiming {
    uint32_t build = 0;
    uint32_t rb = 0;
    uint32_t x = 0;
    uint32_t w = 0;
};

// The shadow a creature owns, in the creature's render record. The creature drives it at two points of the
// frame: Update at the end of every tick when the shadow does not draw with the creature, OnCreatureDrawn
// each time the creature's model has been drawn. Before Update the creature answers the ground probe the
// shadow wants, if any.
class CreatureShadow {
public:
    enum Kind : int32_t { TextureShadow = 1, VolumeShadow = 2, ModelShadow = 3 };

    explicit CreatureShadow(int32_t kind) : m_kind(kind) {}
    virtual ~CreatureShadow() = default;
    CreatureShadow(const CreatureShadow&) = delete;
    CreatureShadow& operator=(const CreatureShadow&) = delete;

    int32_t GetKind() const { return m_kind; }
    // Whether the shadow is updated as the creature is drawn rather than at the end of the tick.
    virtual bool DrawsWithCreature() const { return false; }
    // The ground probe the next Update makes use of; false when it makes use of none.
    virtual bool GroundProbeWanted(const CreatureRenderState& /*creature*/, GroundProbe* /*probe*/) const
    {
        return false;
    }
    // The scene's answer to the probe GroundProbeWanted asked for, handed over before that Update.
    virtual void SetProbedGround(const GroundProbe& /*answered*/) {}
    virtual void Update(CreatureRenderState& creature) = 0;
    // Updates a shadow that draws with the creature, unless shadows are switched off.
    virtual void OnCreatureDrawn(CreatureRenderState& creature);

    // The cost of this shadow's updates; the creature tick clears it before each Update and reads it after.
    ShadowTiming& Timing() { return m_timing; }

private:
    int32_t m_kind;
    ShadowTiming m_timing;
};

// A shadow texture that draws nothing; nothing in the game makes one.
class CreatureTextureShadow : public CreatureShadow {
public:
    // The pixmap is fetched by name from the pixmap manager; the two values are kept and not used.
    CreatureTextureShadow(const char* pixmapName, float first, float second);
    void Update(CreatureRenderState& creature) override;

private:
    RefCountPtr<Pixmap> m_pixmap;
    [[maybe_unused]] float m_values[2];
};

// Hands the creature's render data to the device's shadow-volume renderer, cast from a light point.
class CreatureShadowVolume : public CreatureShadow {
public:
    // lengthScale: the extrusion length over the distance from the light point to the creature.
    CreatureShadowVolume(const Vec3& lightPoint, float lengthScale);
    ~CreatureShadowVolume() override;

    bool DrawsWithCreature() const override { return true; }
    // Draws the volume with the level of detail that the camera distance and the game's detail level
    // choose.
    void Update(CreatureRenderState& creature) override;

    // The level-of-detail selectors: squares of distances just beyond 2,000,000 and 1,000,000 units.
    static constexpr float kFarSelector = 4.00001e+12f;
    static constexpr float kNearSelector = 1.00001e+12f;
    // kFarSelector beyond the level's shadow LOD distance or above detail level 2, else kNearSelector.
    static float SelectorFor(float nearestViewDistanceSq, float lodDistance, int32_t detailLevel);

    const Vec3& LightPoint() const { return m_lightPoint; }
    float LengthScale() const { return m_lengthScale; }

private:
    float m_lengthScale;
    Vec3 m_lightPoint;
    std::unique_ptr<ShadowVolume> m_renderer; // null when the device makes none
};

// The model shadow's tune, inside the creature's shadow description. The computed fields are filled by
// CreateCreatureShadow.
struct ModelShadowParams {
    const char* modelName = nullptr; // null or empty: kDefaultModel
    float maxDistance = 0.0f;        // hidden beyond this distance from the nearest camera view
    float maxDistanceSq = 0.0f;
    float fadeStart = 0.0f; // the fraction of maxDistance inside which the shadow is at full strength
    float fadeScale = 0.0f;
    float scaleHeight = 0.0f; // anchor height above the ground where the shadow shrinks to nothing
    float alphaHeight = 0.0f; // and where it fades to nothing
    float maxSlopeDegrees = 0.0f;
    float minNormalZ = 0.0f;
    float sizeXBase = 0.0f; // size along x: sizeXBase + sizeXFactor x the creature's x extent
    float sizeXFactor = 0.0f;
    float sizeYBase = 0.0f;
    float sizeYFactor = 0.0f;
    float alphaTolerance = 0.0f;
    float scaleTolerance = 0.0f;
    float headingToleranceDegrees = 0.0f;
    int32_t anchorBone = 0;
};

// How a model shadow measures its creature.
struct ModelShadowOps {
    const ModelShadowParams* params = nullptr;
    // Writes the point the shadow hangs from.
    void (*anchor)(Vec3* point, const CreatureRenderState& creature, const ModelShadowParams* params) = nullptr;
    float (*xExtent)(const CreatureRenderState& creature) = nullptr;
    float (*yExtent)(const CreatureRenderState& creature) = nullptr;
};

// The shadow description of a creature's tune.
struct CreatureShadowDesc {
    int32_t kind = 0;
    int32_t unused[2] = {};
    int32_t effectiveKind = 0; // the kind the behaviours read once the shadow is made
    ModelShadowParams params;
};

// A small shadow model laid on the ground under a bone of the creature: aligned to the ground's slope,
// stretched to the creature's stance, faded with height above the ground and with camera distance. The
// instance's transform is rebuilt only when the ground, alpha, scale or heading moved past its tolerance.
// It tracks the ground itself with a probe under the anchor, asked of the scene only when the anchor moved
// more than 1% of the camera distance; without the scene's answer the shadow is hidden for the tick.
class CreatureModelShadow : public CreatureShadow {
public:
    static constexpr const char* kDefaultModel = "shadows/shadow1";
    enum Flag : uint32_t { Enabled = 1, Hidden = 2, GroundTracked = 4 };

    CreatureModelShadow(const char* modelName, const ModelShadowOps& ops);
    ~CreatureModelShadow() override;

    // The probe from the anchor down by the smaller of the scale and alpha heights, when the shadow is shown
    // and tracks the ground and the anchor moved far enough.
    bool GroundProbeWanted(const CreatureRenderState& creature, GroundProbe* probe) const override;
    void SetProbedGround(const GroundProbe& answered) override;
    void Update(CreatureRenderState& creature) override;
    // Draws the shadow when it is shown, and its outline under "Debug Creature Shadows".
    void OnCreatureDrawn(CreatureRenderState& creature) override;
    // The ground under the creature, known to its behaviour: the next Update uses it without probing.
    void SetGround(const Vec3& point, const Vec3& normal);
    const Vec3& GroundNormal() const { return m_groundNormal; }
    // Black for material-layer colour kinds 1 and 2, the shadow's colour for kind 8, then a rebuild.
    void ApplyColours();

    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    const Vec4& Colour() const { return m_colour; }
    AnimModelInst* Instance() const { return m_instance.get(); }

private:
    // Whether the shadow can be shown this tick at all: its creature drawn lately, the shadow enabled and
    // measured.
    bool Showable(const CreatureRenderState& creature) const;
    Vec3 Anchor(const CreatureRenderState& creature) const;
    // Whether the anchor moved far enough from the last probe's to probe again.
    bool AnchorMoved(const Vec3& anchor, float nearestSq) const;
    float ProbeDepth() const;
    // Places the shadow; false when it is to be hidden this tick.
    bool Place(CreatureRenderState& creature);
    void DrawOutline(const CreatureRenderState& creature);

    std::unique_ptr<AnimModelInst> m_instance; // null when the model is missing
    Vec4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_flags = Enabled | GroundTracked;
    ModelShadowOps m_ops;
    Vec3 m_groundPoint{0.0f, 0.0f, 1000000.0f};
    Vec3 m_groundNormal;
    Vec3 m_appliedGround{0.0f, 0.0f, -1000000.0f};
    float m_appliedAlpha = 0.0f;
    float m_appliedScale = 0.0f;
    float m_appliedHeading = 1000000.0f;
    Vec3 m_lastAnchor{0.0f, 0.0f, -1000000.0f};
    // The scene's answer to the last probe asked for, until an Update takes it.
    GroundProbe m_probed;
    bool m_probeAnswered = false;
};

// Copies the kind to effectiveKind; kind 3 fills the computed tune fields and gives the creature a model
// shadow, any other kind takes its shadow away.
void CreateCreatureShadow(CreatureShadowDesc& desc, CreatureRenderState& creature);
// Gives the creature a fresh shadow volume cast from the light above it, which the scene found among the
// lights of the creature's cells (null when there is none: the level's light offset), or no shadow when it
// is beyond the level's volume distance from every camera view.
void UpdateCreatureShadowVolume(CreatureRenderState& creature, const Vec3& position, const Vec3* light);
// The model shadow's measures of its creature: the point under the params' anchor bone (bone 2 without
// params); the stance along the heading, from bones 6, 10 and 16; and across it, from bones 31 and 44.
void ShadowBoneTransform(Vec3* point, const CreatureRenderState& creature, const ModelShadowParams* params);
float ShadowLength(const CreatureRenderState& creature);
float ShadowWidth(const CreatureRenderState& creature);

} // namespace vyk
