#include "game/particles/EffectAttrs.h"

#include "vykSys/memory/Allocator.h"

using vyk::Array;
using vyk::PAttrParam;
using vyk::PAttrParamType;
using vyk::PAttrValue;

namespace {

// Degrees to radians and back, with the single-precision constants definitions were written against.
constexpr float kPi = 3.1415927f;
constexpr float kOneOver180 = 0.0055555557f;

PAttrValue Floats(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    PAttrValue value{};
    value.floats[0] = a;
    value.floats[1] = b;
    value.floats[2] = c;
    value.floats[3] = d;
    return value;
}

PAttrValue Int(int32_t i)
{
    PAttrValue value{};
    value.integer = i;
    return value;
}

PAttrValue Flag(bool b)
{
    PAttrValue value{};
    value.flag = b;
    return value;
}

PAttrValue Vector(const vyk::Vec3& v)
{
    return Floats(v.x, v.y, v.z);
}

vyk::Vec3 VectorOf(const PAttrParam& param)
{
    return {param.value.floats[0], param.value.floats[1], param.value.floats[2]};
}

void Describe(PAttrParam& param, PAttrParamType type, const char* name, const char* text, const PAttrValue& byDefault,
              const PAttrValue& current)
{
    param.Set(type, name, text, byDefault);
    param.value = current;
}

constexpr PAttrParamType kBool = PAttrParamType::Bool;
constexpr PAttrParamType kInt = PAttrParamType::Int;
constexpr PAttrParamType kFloat = PAttrParamType::Float;
constexpr PAttrParamType kPair = PAttrParamType::FloatPair;
constexpr PAttrParamType kVector = PAttrParamType::Vector;
constexpr PAttrParamType kFloat4 = PAttrParamType::Float4;

} // namespace

void PEAttrStopAtTime::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kFloat, "TStopTime", "Maximum simulation time in seconds", Floats(1.0f), Floats(stopTime));
    Describe(out[1], kBool, "TTimeStopEmit", "Stop emitting only?", Flag(true), Flag(stopEmitOnly));
}

void PEAttrStopAtTime::SetParams(const Array<PAttrParam>& in)
{
    stopTime = in[0].value.floats[0];
    stopEmitOnly = in[1].value.flag;
}

void PEAttrStopOnTrigger::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kBool, "TTriggerStopEmit", "Stop emitting only?", Flag(true), Flag(stopEmitOnly));
}

void PEAttrStopOnTrigger::SetParams(const Array<PAttrParam>& in)
{
    stopEmitOnly = in[0].value.flag;
}

void PEAttrLineEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kFloat, "TLineLength", "Line length", Floats(0.0f), Floats(halfLength * 2.0f));
    Describe(out[1], kFloat, "TLineSpread", "Spread angle", Floats(0.0f), Floats(spread / kPi * 180.0f));
}

void PEAttrLineEmitter::SetParams(const Array<PAttrParam>& in)
{
    halfLength = in[0].value.floats[0] * 0.5f;
    spread = in[1].value.floats[0] * kPi * kOneOver180;
}

void PEAttrRectEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kFloat, "TRectXSize", "Rectangle x-axis size", Floats(0.0f), Floats(halfX * 2.0f));
    Describe(out[1], kFloat, "TRectYSize", "Rectangle y-axis size", Floats(0.0f), Floats(halfY * 2.0f));
}

void PEAttrRectEmitter::SetParams(const Array<PAttrParam>& in)
{
    halfX = in[0].value.floats[0] * 0.5f;
    halfY = in[1].value.floats[0] * 0.5f;
}

void PEAttrBoxEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    Describe(out[0], kFloat, "TBoxXSize", "Box x-axis size", Floats(0.0f), Floats(halfX * 2.0f));
    Describe(out[1], kFloat, "TBoxYSize", "Box y-axis size", Floats(0.0f), Floats(halfY * 2.0f));
    Describe(out[2], kFloat, "TBoxZSize", "Box z-axis size", Floats(0.0f), Floats(halfZ * 2.0f));
}

void PEAttrBoxEmitter::SetParams(const Array<PAttrParam>& in)
{
    halfX = in[0].value.floats[0] * 0.5f;
    halfY = in[1].value.floats[0] * 0.5f;
    halfZ = in[2].value.floats[0] * 0.5f;
}

void PEAttrCircleEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kFloat, "TCircleRadius", "Circle radius", Floats(0.0f), Floats(radius));
}

void PEAttrCircleEmitter::SetParams(const Array<PAttrParam>& in)
{
    radius = in[0].value.floats[0];
}

void PEAttrSphereEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kFloat, "TSphereRadius", "Sphere radius", Floats(0.0f), Floats(radius));
}

void PEAttrSphereEmitter::SetParams(const Array<PAttrParam>& in)
{
    radius = in[0].value.floats[0];
}

void PEAttrEmitSchedule::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kPair, "TEmitSchedOn", "Time in seconds emitter is on", Floats(1.0f, 1.0f),
             Floats(onTime[0], onTime[1]));
    Describe(out[1], kPair, "TEmitSchedOff", "Time in seconds emitter is off", Floats(1.0f, 1.0f),
             Floats(offTime[0], offTime[1]));
}

void PEAttrEmitSchedule::SetParams(const Array<PAttrParam>& in)
{
    onTime[0] = in[0].value.floats[0];
    onTime[1] = in[0].value.floats[1];
    offTime[0] = in[1].value.floats[0];
    offTime[1] = in[1].value.floats[1];
}

void PEAttrEmitInterval::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kPair, "TEmitInterval", "Interval between emissions", Floats(0.1f, 1.0f),
             Floats(interval[0], interval[1]));
    Describe(out[1], kInt, "TEmitIntervalCount", "Number to emit each interval", Int(1), Int(count));
}

void PEAttrEmitInterval::SetParams(const Array<PAttrParam>& in)
{
    interval[0] = in[0].value.floats[0];
    interval[1] = in[0].value.floats[1];
    count = in[1].value.integer;
}

void PEAttrEmitStart::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kInt, "TInitEmissions", "Number of emissions at effect start", Int(1), Int(count));
}

void PEAttrEmitStart::SetParams(const Array<PAttrParam>& in)
{
    count = in[0].value.integer;
}

void PEAttrEmitTrigger::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The description's spelling is the one tools have always shown.
    Describe(out[0], kInt, "TTriggerEmissions", "Number of emissions when triggeed", Int(1), Int(count));
}

void PEAttrEmitTrigger::SetParams(const Array<PAttrParam>& in)
{
    count = in[0].value.integer;
}

void PEAttrCommonGravity::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kVector, "TGravity", "Common gravity acceleration", Floats(0.0f), Vector(gravity));
}

void PEAttrCommonGravity::SetParams(const Array<PAttrParam>& in)
{
    gravity = VectorOf(in[0]);
}

void PEAttrCommonResistance::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kFloat, "TResistance", "Common air resistance", Floats(0.0f), Floats(resistance));
}

void PEAttrCommonResistance::SetParams(const Array<PAttrParam>& in)
{
    resistance = in[0].value.floats[0];
}

template <class Self>
void PEAttrAttractorBase<Self>::DescribeParams(Array<PAttrParam>& out) const
{
    const char* const* names = Self::kParamNames;
    PAttrParam::Resize(out, 4);
    Describe(out[0], kBool, names[0], "Effect position relative", Flag(false), Flag(relative));
    Describe(out[1], kBool, names[1], "Effect rotation relative", Flag(true), Flag(relativeRotation));
    Describe(out[2], kVector, names[2], "Attractor position", Floats(0.0f), Vector(position));
    Describe(out[3], kFloat, names[3], "Attractor radius", Floats(0.0f), Floats(radius));
}

template <class Self>
void PEAttrAttractorBase<Self>::SetParams(const Array<PAttrParam>& in)
{
    relative = in[0].value.flag;
    relativeRotation = in[1].value.flag;
    position = VectorOf(in[2]);
    radius = in[3].value.floats[0];
}

template class PEAttrAttractorBase<PEAttrAttractor>;
template class PEAttrAttractorBase<PEAttrAttractor2>;

void PEAttrBoundingVolume::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    Describe(out[0], kBool, "TBoundAuto", "Auto update bounding volume?", Flag(false), Flag(autoUpdate));
    Describe(out[1], kFloat, "TBoundRadius", "Initial bounding radius", Floats(300.0f), Floats(radius));
    Describe(out[2], kVector, "TBoundOffset", "Sphere offset from effect origin", Floats(0.0f), Vector(offset));
}

void PEAttrBoundingVolume::SetParams(const Array<PAttrParam>& in)
{
    autoUpdate = in[0].value.flag;
    radius = in[1].value.floats[0];
    offset = VectorOf(in[2]);
}

void PEAttrExternalLighting::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    const float* self = selfLighting;
    Describe(out[0], kFloat4, "TSelfLighting", "Self lighting factor (0 to 1)", Floats(1.0f, 1.0f, 1.0f, 1.0f),
             Floats(self[0], self[1], self[2], self[3]));
    Describe(out[1], kBool, "TSceneLighting", "Scene lighting?", Flag(true), Flag(sceneLighting));
}

void PEAttrExternalLighting::SetParams(const Array<PAttrParam>& in)
{
    for (int32_t k = 0; k < 4; ++k)
        selfLighting[k] = in[0].value.floats[k];
    sceneLighting = in[1].value.flag;
}

void PEAttrZCollide::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kFloat, "TZFloor", "Z-floor", Floats(0.0f), Floats(zFloor));
    Describe(out[1], kBool, "TZFloorRel", "Effect relative", Flag(false), Flag(relative));
}

void PEAttrZCollide::SetParams(const Array<PAttrParam>& in)
{
    zFloor = in[0].value.floats[0];
    relative = in[1].value.flag;
}

void PEAttrAutoZFloor::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kFloat, "TZFloorMax", "Z-floor probe length", Floats(1000.0f), Floats(probeLength));
    Describe(out[1], kInt, "TZFloorType", "Terrain=1, Barrier=2, Both=3", Int(kTerrain | kBarrier), Int(floorType));
}

void PEAttrAutoZFloor::SetParams(const Array<PAttrParam>& in)
{
    probeLength = in[0].value.floats[0];
    floorType = in[1].value.integer;
}

void PEAttrTrackCreature::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kInt, "TTrackBone", "Bone index", Int(0), Int(bone));
    Describe(out[1], kBool, "TTrackRotationRelative", "Is effect rotation relative to tracked bone", Flag(true),
             Flag(rotationRelative));
}

void PEAttrTrackCreature::SetParams(const Array<PAttrParam>& in)
{
    bone = in[0].value.integer;
    rotationRelative = in[1].value.flag;
}

void PEAttrAttractorTrackCreature::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    Describe(out[0], kInt, "TAttractorTrackBone", "Bone index", Int(0), Int(bone));
}

void PEAttrAttractorTrackCreature::SetParams(const Array<PAttrParam>& in)
{
    bone = in[0].value.integer;
}

void PEAttrLOD::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    Describe(out[0], kBool, "TNeverCull", "Never distance-cull this effect", Flag(false), Flag(neverCull));
    Describe(out[1], kFloat, "TCullDistance", "Cull at distance (0 = default)", Floats(0.0f), Floats(cullDistance));
}

void PEAttrLOD::SetParams(const Array<PAttrParam>& in)
{
    neverCull = in[0].value.flag;
    cullDistance = in[1].value.floats[0];
}

namespace {

template <class... Attrs>
void CreateInOrder(vyk::PAttr** out)
{
    ((out[Attrs::kIndex] = new (vyk::AllocKind::EffectType) Attrs()), ...);
}

} // namespace

void CreateEffectAttrPrototypes(vyk::PAttr* out[EffectAttr::Count])
{
    CreateInOrder<PEAttrPreSimTime, PEAttrTriggerEvent, PEAttrTriggerEvent2, PEAttrStopAtTime, PEAttrStopWhenEmpty,
                  PEAttrStopOnTrigger, PEAttrLineEmitter, PEAttrRectEmitter, PEAttrBoxEmitter, PEAttrCircleEmitter,
                  PEAttrSphereEmitter, PEAttrEmitSchedule, PEAttrEmitInterval, PEAttrEmitStart, PEAttrEmitTrigger,
                  PEAttrCommonGravity, PEAttrCommonResistance, PEAttrAttractor, PEAttrAttractor2,
                  PEAttrBoundingVolume, PEAttrExternalLighting, PEAttrZCollide, PEAttrAutoZFloor,
                  PEAttrTrackCreature, PEAttrAttractorTrackCreature, PEAttrAutoSpace, PEAttrLOD, PEAttrEmitVertex,
                  PEAttrEmitBones>(out);
}
