#pragma once

// The 29 effect-level attributes: how a particle effect as a whole emits, stops, offers forces and
// attractors to its particles, is bounded, lit, culled and whether it follows a creature. They hold only
// their parameters; the effect algorithm reads their fields directly through a type's effect set. Every
// class names its place in the set (kIndex), which the algorithm uses to find it.

#include "game/particles/ParticleAttrIndex.h"
#include "vykRender/effect/PAttr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <new>

// What every effect-level attribute shares: a field-by-field clone, room for itself only (its run-time
// data lives in the effect instance), nothing to prepare. A class may set kFlags, kUsesEvent, kNeeds (the
// index it requires) and kHoldsVectors (its clone aligned as the allocator aligns vectors).
template <class Self>
class PEAttr : public vyk::PAttr {
public:
    static constexpr int32_t kFlags = 0;
    static constexpr bool kUsesEvent = false;
    static constexpr int32_t kNeeds = -1;
    static constexpr bool kHoldsVectors = false;

    vyk::PAttr* Clone(void* memory) const override
    {
        return memory ? ::new (memory) Self(static_cast<const Self&>(*this)) : nullptr;
    }
    int32_t ReserveSelf(int32_t& size) const override { return Reserve(size, sizeof(Self), Self::kHoldsVectors); }
    int32_t ReserveData(int32_t& size) const override { return size; }
    vyk::String GetName() const override { return vyk::String::FromText(Self::kName); }
    int32_t GetFlags() const override { return Self::kFlags; }
    bool UsesEvent() const override { return Self::kUsesEvent; }
    void AddRequirements(vyk::List<int32_t>& out) const override
    {
        if (Self::kNeeds >= 0)
            out.PushBack(Self::kNeeds);
    }
    void Prepare() override {}
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override { vyk::PAttrParam::Resize(out, 0); }
    void SetParams(const vyk::Array<vyk::PAttrParam>&) override {}
};

// Present in every effect; no parameters and no behaviour.
class PEAttrPreSimTime final : public PEAttr<PEAttrPreSimTime> {
public:
    static constexpr const char* kName = "PreSimTime";
    static constexpr int32_t kIndex = EffectAttr::PreSimTime;
    static constexpr int32_t kFlags = kAlwaysEnabled;
};

// Present in every effect: game code triggers the effect for its next step.
class PEAttrTriggerEvent final : public PEAttr<PEAttrTriggerEvent> {
public:
    static constexpr const char* kName = "TriggerEvent";
    static constexpr int32_t kIndex = EffectAttr::TriggerEvent;
    static constexpr int32_t kFlags = kAlwaysEnabled;
};

// Present in every effect: the second trigger, which particles read.
class PEAttrTriggerEvent2 final : public PEAttr<PEAttrTriggerEvent2> {
public:
    static constexpr const char* kName = "TriggerEvent2";
    static constexpr int32_t kIndex = EffectAttr::TriggerEvent2;
    static constexpr int32_t kFlags = kAlwaysEnabled;
};

// When the effect time reaches stopTime the effect stops emitting, or stops.
class PEAttrStopAtTime final : public PEAttr<PEAttrStopAtTime> {
public:
    static constexpr const char* kName = "StopAtTime";
    static constexpr int32_t kIndex = EffectAttr::StopAtTime;
    static constexpr bool kUsesEvent = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float stopTime = 1.0f;
    bool stopEmitOnly = true;
};

// Once the effect has had a live particle, the first step that starts with none stops it.
class PEAttrStopWhenEmpty final : public PEAttr<PEAttrStopWhenEmpty> {
public:
    static constexpr const char* kName = "StopWhenEmpty";
    static constexpr int32_t kIndex = EffectAttr::StopWhenEmpty;
};

// In the step after a trigger the effect stops emitting, or stops.
class PEAttrStopOnTrigger final : public PEAttr<PEAttrStopOnTrigger> {
public:
    static constexpr const char* kName = "StopOnTrigger";
    static constexpr int32_t kIndex = EffectAttr::StopOnTrigger;
    static constexpr int32_t kNeeds = EffectAttr::TriggerEvent;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    bool stopEmitOnly = true;
};

// Particles are born along the effect's x axis and leave within spread of +z in the yz plane.
class PEAttrLineEmitter final : public PEAttr<PEAttrLineEmitter> {
public:
    static constexpr const char* kName = "LineEmitter";
    static constexpr int32_t kIndex = EffectAttr::LineEmitter;

    // Written as the whole length.
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float halfLength = 0.0f;
    // Radians; written in degrees.
    float spread = 0.0f;
};

// Particles are born in a rectangle of the effect's xy plane; sizes written whole, held as halves.
class PEAttrRectEmitter final : public PEAttr<PEAttrRectEmitter> {
public:
    static constexpr const char* kName = "RectEmitter";
    static constexpr int32_t kIndex = EffectAttr::RectEmitter;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float halfX = 0.0f;
    float halfY = 0.0f;
};

// Particles are born in a box around the effect; sizes written whole, held as halves.
class PEAttrBoxEmitter final : public PEAttr<PEAttrBoxEmitter> {
public:
    static constexpr const char* kName = "BoxEmitter";
    static constexpr int32_t kIndex = EffectAttr::BoxEmitter;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float halfX = 0.0f;
    float halfY = 0.0f;
    float halfZ = 0.0f;
};

// Particles are born in a disc of the effect's xy plane.
class PEAttrCircleEmitter final : public PEAttr<PEAttrCircleEmitter> {
public:
    static constexpr const char* kName = "CircleEmitter";
    static constexpr int32_t kIndex = EffectAttr::CircleEmitter;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float radius = 0.0f;
};

// Particles are born in a ball around the effect and leave away from its centre.
class PEAttrSphereEmitter final : public PEAttr<PEAttrSphereEmitter> {
public:
    static constexpr const char* kName = "SphereEmitter";
    static constexpr int32_t kIndex = EffectAttr::SphereEmitter;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float radius = 0.0f;
};

// On and off phases of random length (seconds); interval emission happens only in on phases.
class PEAttrEmitSchedule final : public PEAttr<PEAttrEmitSchedule> {
public:
    static constexpr const char* kName = "EmitSchedule";
    static constexpr int32_t kIndex = EffectAttr::EmitSchedule;
    static constexpr bool kUsesEvent = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float onTime[2] = {1.0f, 1.0f};
    float offTime[2] = {1.0f, 1.0f};
};

// Emits count particles each time a random interval (seconds, at least 0.01) has passed.
class PEAttrEmitInterval final : public PEAttr<PEAttrEmitInterval> {
public:
    static constexpr const char* kName = "EmitInterval";
    static constexpr int32_t kIndex = EffectAttr::EmitInterval;
    static constexpr bool kUsesEvent = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float interval[2] = {0.1f, 1.0f};
    int32_t count = 1;
};

// Emits count particles when the effect starts.
class PEAttrEmitStart final : public PEAttr<PEAttrEmitStart> {
public:
    static constexpr const char* kName = "EmitStart";
    static constexpr int32_t kIndex = EffectAttr::EmitStart;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t count = 1;
};

// Emits count particles in each step after a trigger.
class PEAttrEmitTrigger final : public PEAttr<PEAttrEmitTrigger> {
public:
    static constexpr const char* kName = "EmitTrigger";
    static constexpr int32_t kIndex = EffectAttr::EmitTrigger;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t count = 1;
};

// The acceleration every particle with the particle-level CommonGravity shares.
class PEAttrCommonGravity final : public PEAttr<PEAttrCommonGravity> {
public:
    static constexpr const char* kName = "CommonGravity";
    static constexpr int32_t kIndex = EffectAttr::CommonGravity;
    static constexpr bool kHoldsVectors = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    vyk::Vec3 gravity;
};

// The air resistance every particle with the particle-level CommonResistance shares.
class PEAttrCommonResistance final : public PEAttr<PEAttrCommonResistance> {
public:
    static constexpr const char* kName = "CommonResistance";
    static constexpr int32_t kIndex = EffectAttr::CommonResistance;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float resistance = 0.0f;
};

// The fields and parameters of the two attractors, which differ only in their names. A relative attractor
// moves with the effect, and turns with it too when relativeRotation is set.
template <class Self>
class PEAttrAttractorBase : public PEAttr<Self> {
public:
    static constexpr bool kHoldsVectors = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    bool relative = false;
    bool relativeRotation = true;
    vyk::Vec3 position;
    float radius = 0.0f;
};

class PEAttrAttractor final : public PEAttrAttractorBase<PEAttrAttractor> {
public:
    static constexpr const char* kName = "Attractor";
    static constexpr int32_t kIndex = EffectAttr::Attractor;
    static constexpr const char* kParamNames[4] = {"TAttractorRel", "TAttractorRelRot", "TAttractor",
                                                   "TAttractorRadius"};
};

class PEAttrAttractor2 final : public PEAttrAttractorBase<PEAttrAttractor2> {
public:
    static constexpr const char* kName = "Attractor2";
    static constexpr int32_t kIndex = EffectAttr::Attractor2;
    static constexpr const char* kParamNames[4] = {"TAttractor2Rel", "TAttractor2RelRot", "TAttractor2",
                                                   "TAttractor2Radius"};
};

// Present in every effect: the sphere by which the effect is placed in cells and culled; with autoUpdate
// it grows to hold the particles.
class PEAttrBoundingVolume final : public PEAttr<PEAttrBoundingVolume> {
public:
    static constexpr const char* kName = "BoundingVolume";
    static constexpr int32_t kIndex = EffectAttr::BoundingVolume;
    static constexpr int32_t kFlags = kAlwaysEnabled;
    static constexpr bool kHoldsVectors = true;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    bool autoUpdate = false;
    float radius = 300.0f;
    // From the effect's origin, in the effect's frame.
    vyk::Vec3 offset;
};

// A lighting colour worked out from the world's lights when the effect starts, multiplied into the
// particles' colours.
class PEAttrExternalLighting final : public PEAttr<PEAttrExternalLighting> {
public:
    static constexpr const char* kName = "ExternalLighting";
    static constexpr int32_t kIndex = EffectAttr::ExternalLighting;
    static constexpr int32_t kNeeds = EffectAttr::BoundingVolume;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    // r, g, b, a factors, 0 to 1.
    float selfLighting[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool sceneLighting = true;
};

// The floor height for the particle-level ZCollide; a relative floor follows the effect.
class PEAttrZCollide final : public PEAttr<PEAttrZCollide> {
public:
    static constexpr const char* kName = "ZCollide";
    static constexpr int32_t kIndex = EffectAttr::ZCollide;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float zFloor = 0.0f;
    bool relative = false;
};

// When the effect starts, a downward probe of probeLength sets the floor height.
class PEAttrAutoZFloor final : public PEAttr<PEAttrAutoZFloor> {
public:
    static constexpr const char* kName = "AutoZFloor";
    static constexpr int32_t kIndex = EffectAttr::AutoZFloor;
    static constexpr int32_t kNeeds = EffectAttr::ZCollide;
    // The bits of floorType.
    static constexpr int32_t kTerrain = 1;
    static constexpr int32_t kBarrier = 2;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float probeLength = 1000.0f;
    int32_t floorType = kTerrain | kBarrier;
};

// The effect follows a bone of a creature.
class PEAttrTrackCreature final : public PEAttr<PEAttrTrackCreature> {
public:
    static constexpr const char* kName = "TrackCreature";
    static constexpr int32_t kIndex = EffectAttr::TrackCreature;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t bone = 0;
    bool rotationRelative = true;
};

// The first attractor follows a bone of a creature.
class PEAttrAttractorTrackCreature final : public PEAttr<PEAttrAttractorTrackCreature> {
public:
    static constexpr const char* kName = "AttractorTrackCreature";
    static constexpr int32_t kIndex = EffectAttr::AttractorTrackCreature;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t bone = 0;
};

// Present in every effect: its drawable stays in the world cells its bounding sphere touches.
class PEAttrAutoSpace final : public PEAttr<PEAttrAutoSpace> {
public:
    static constexpr const char* kName = "AutoSpace";
    static constexpr int32_t kIndex = EffectAttr::AutoSpace;
    static constexpr int32_t kFlags = kAlwaysEnabled;
    static constexpr int32_t kNeeds = EffectAttr::BoundingVolume;
};

// Present in every effect: distance culling of the whole effect; a cull distance of 0 means the game's.
class PEAttrLOD final : public PEAttr<PEAttrLOD> {
public:
    static constexpr const char* kName = "LOD";
    static constexpr int32_t kIndex = EffectAttr::LOD;
    static constexpr int32_t kFlags = kAlwaysEnabled;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    bool neverCull = false;
    float cullDistance = 0.0f;
};

// When the effect starts, one particle for each vertex that game code put in the effect's lists.
class PEAttrEmitVertex final : public PEAttr<PEAttrEmitVertex> {
public:
    static constexpr const char* kName = "EmitVertex";
    static constexpr int32_t kIndex = EffectAttr::EmitVertex;
};

// Particles are born on bones of the tracked creature.
class PEAttrEmitBones final : public PEAttr<PEAttrEmitBones> {
public:
    static constexpr const char* kName = "EmitBones";
    static constexpr int32_t kIndex = EffectAttr::EmitBones;
    static constexpr int32_t kNeeds = EffectAttr::TrackCreature;
};

// The 29 prototypes in index order, each with its defaults and not enabled, for a database to own.
void CreateEffectAttrPrototypes(vyk::PAttr* out[EffectAttr::Count]);
