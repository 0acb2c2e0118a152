/*
 * Gives the effect-level attributes an editable form: one method turns an attribute's fields into
 * an array of typed, named records, and its partner reads such an array back into the fields. The
 * two methods of a class agree only by record position and by which member of the value they use,
 * so a change to one needs the same change in the other. Fields may be held in another form than
 * the records show, as with half sizes and radians. At the end, a factory allocates one
 * default-built object per attribute class and stores it at that class's own index.
 */
#include "game/particles/EffectAttrs.h"

#include "vykSys/memory/Allocator.h"

using vyk::Array;
using vyk::PAttrParam;
using vyk::PAttrParamType;
using vyk::PAttrValue;

namespace {

// Degrees to radians and back, with the single-precision constants definitions were written against.
constexpr float kPi = 3.1415927f;
// Multiplied in place of a division by 180, so that the result rounds as it did for existing
// definitions; a plain division could differ in the last bit.
constexpr float kOneOver180 = 0.0055555557f;

// Packs the three components into floats 0 to 2, the layout VectorOf reads back.
PAttrValue Vector(const vyk::Vec3& v)
{
    return PAttrValue::Floats(v.x, v.y, v.z);
}

// Reads the first three floats without looking at the record's type, so the caller must pass a
// record filled as a vector.
vyk::Vec3 VectorOf(const PAttrParam& param)
{
    return {param.value.floats[0], param.value.floats[1], param.value.floats[2]};
}

// The type chosen for a record decides which member of its value is used here: flag for kBool,
// integer for kInt, and floats for the rest, with one, two, three or four of them in use.
constexpr PAttrParamType kBool = PAttrParamType::Bool;
constexpr PAttrParamType kInt = PAttrParamType::Int;
constexpr PAttrParamType kFloat = PAttrParamType::Float;
constexpr PAttrParamType kPair = PAttrParamType::FloatPair;
constexpr PAttrParamType kVector = PAttrParamType::Vector;
constexpr PAttrParamType kFloat4 = PAttrParamType::Float4;

} // namespace

void PEAttrStopAtTime::DescribeParams(Array<PAttrParam>& out) const
{
    // The resize has to come first because the records are then filled by index. Its count must
    // grow with any record added below.
    PAttrParam::Resize(out, 2);
    // The last two arguments are a fixed value, here 1 second, and the value the attribute holds
    // now.
    out[0].Set(kFloat, "TStopTime", "Maximum simulation time in seconds",
               PAttrValue::Floats(1.0f), PAttrValue::Floats(stopTime));
    out[1].Set(kBool, "TTimeStopEmit", "Stop emitting only?", PAttrValue::Flag(true), PAttrValue::Flag(stopEmitOnly));
}

// Neither the array's length nor the record types are checked, so the caller must pass at least
// two records in the order DescribeParams gives. The same holds for the other setters, each with
// its own count.
void PEAttrStopAtTime::SetParams(const Array<PAttrParam>& in)
{
    stopTime = in[0].value.floats[0];
    stopEmitOnly = in[1].value.flag;
}

void PEAttrStopOnTrigger::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kBool, "TTriggerStopEmit", "Stop emitting only?",
               PAttrValue::Flag(true), PAttrValue::Flag(stopEmitOnly));
}

void PEAttrStopOnTrigger::SetParams(const Array<PAttrParam>& in)
{
    stopEmitOnly = in[0].value.flag;
}

void PEAttrLineEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // The field holds half the length, so it is doubled here: a stored 5 is shown as 10.
    out[0].Set(kFloat, "TLineLength", "Line length", PAttrValue::Floats(0.0f), PAttrValue::Floats(halfLength * 2.0f));
    // The field is in radians and the record in degrees, so a stored 1.5707964 is shown as about
    // 90.
    out[1].Set(kFloat, "TLineSpread", "Spread angle",
               PAttrValue::Floats(0.0f), PAttrValue::Floats(spread / kPi * 180.0f));
}

void PEAttrLineEmitter::SetParams(const Array<PAttrParam>& in)
{
    halfLength = in[0].value.floats[0] * 0.5f;
    // Degrees to radians: 90 becomes about 1.5707964. DescribeParams goes back by dividing by kPi
    // and multiplying by 180, so rounding may change the last digits over a round trip.
    spread = in[1].value.floats[0] * kPi * kOneOver180;
}

void PEAttrRectEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // Full sizes go out while half sizes are stored, on both axes.
    out[0].Set(kFloat, "TRectXSize", "Rectangle x-axis size",
               PAttrValue::Floats(0.0f), PAttrValue::Floats(halfX * 2.0f));
    out[1].Set(kFloat, "TRectYSize", "Rectangle y-axis size",
               PAttrValue::Floats(0.0f), PAttrValue::Floats(halfY * 2.0f));
}

void PEAttrRectEmitter::SetParams(const Array<PAttrParam>& in)
{
    // A rectangle of 4 by 6 is stored as 2 and 3, which DescribeParams doubles back to 4 and 6.
    halfX = in[0].value.floats[0] * 0.5f;
    halfY = in[1].value.floats[0] * 0.5f;
}

void PEAttrBoxEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    out[0].Set(kFloat, "TBoxXSize", "Box x-axis size", PAttrValue::Floats(0.0f), PAttrValue::Floats(halfX * 2.0f));
    out[1].Set(kFloat, "TBoxYSize", "Box y-axis size", PAttrValue::Floats(0.0f), PAttrValue::Floats(halfY * 2.0f));
    out[2].Set(kFloat, "TBoxZSize", "Box z-axis size", PAttrValue::Floats(0.0f), PAttrValue::Floats(halfZ * 2.0f));
}

void PEAttrBoxEmitter::SetParams(const Array<PAttrParam>& in)
{
    // Each axis is halved by itself, so a box of 2, 4 and 8 is kept as 1, 2 and 4.
    halfX = in[0].value.floats[0] * 0.5f;
    halfY = in[1].value.floats[0] * 0.5f;
    halfZ = in[2].value.floats[0] * 0.5f;
}

void PEAttrCircleEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The radius is passed through unscaled, unlike the line, rectangle and box sizes, which are
    // stored halved.
    out[0].Set(kFloat, "TCircleRadius", "Circle radius", PAttrValue::Floats(0.0f), PAttrValue::Floats(radius));
}

void PEAttrCircleEmitter::SetParams(const Array<PAttrParam>& in)
{
    radius = in[0].value.floats[0];
}

void PEAttrSphereEmitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kFloat, "TSphereRadius", "Sphere radius", PAttrValue::Floats(0.0f), PAttrValue::Floats(radius));
}

void PEAttrSphereEmitter::SetParams(const Array<PAttrParam>& in)
{
    radius = in[0].value.floats[0];
}

void PEAttrEmitSchedule::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // One record carries both floats of the pair, so four stored numbers need only two records.
    out[0].Set(kPair, "TEmitSchedOn", "Time in seconds emitter is on", PAttrValue::Floats(1.0f, 1.0f),
               PAttrValue::Floats(onTime[0], onTime[1]));
    out[1].Set(kPair, "TEmitSchedOff", "Time in seconds emitter is off", PAttrValue::Floats(1.0f, 1.0f),
               PAttrValue::Floats(offTime[0], offTime[1]));
}

void PEAttrEmitSchedule::SetParams(const Array<PAttrParam>& in)
{
    // Both ends of a pair are stored as given: they are neither sorted nor compared, and a
    // negative time is kept.
    onTime[0] = in[0].value.floats[0];
    onTime[1] = in[0].value.floats[1];
    offTime[0] = in[1].value.floats[0];
    offTime[1] = in[1].value.floats[1];
}

void PEAttrEmitInterval::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kPair, "TEmitInterval", "Interval between emissions", PAttrValue::Floats(0.1f, 1.0f),
               PAttrValue::Floats(interval[0], interval[1]));
    out[1].Set(kInt, "TEmitIntervalCount", "Number to emit each interval",
               PAttrValue::Int(1), PAttrValue::Int(count));
}

void PEAttrEmitInterval::SetParams(const Array<PAttrParam>& in)
{
    // The interval comes from the floats of record 0 and the count from the integer of record 1,
    // matching the types set in DescribeParams.
    interval[0] = in[0].value.floats[0];
    interval[1] = in[0].value.floats[1];
    count = in[1].value.integer;
}

void PEAttrEmitStart::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kInt, "TInitEmissions", "Number of emissions at effect start",
               PAttrValue::Int(1), PAttrValue::Int(count));
}

void PEAttrEmitStart::SetParams(const Array<PAttrParam>& in)
{
    // Stored without a limit, so zero and negative counts are kept as they come.
    count = in[0].value.integer;
}

void PEAttrEmitTrigger::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The description's spelling is the one tools have always shown.
    out[0].Set(kInt, "TTriggerEmissions", "Number of emissions when triggeed",
               PAttrValue::Int(1), PAttrValue::Int(count));
}

void PEAttrEmitTrigger::SetParams(const Array<PAttrParam>& in)
{
    count = in[0].value.integer;
}

void PEAttrCommonGravity::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kVector, "TGravity", "Common gravity acceleration", PAttrValue::Floats(0.0f), Vector(gravity));
}

void PEAttrCommonGravity::SetParams(const Array<PAttrParam>& in)
{
    // Replaces all three components at once; a single axis cannot be set alone.
    gravity = VectorOf(in[0]);
}

void PEAttrCommonResistance::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kFloat, "TResistance", "Common air resistance",
               PAttrValue::Floats(0.0f), PAttrValue::Floats(resistance));
}

void PEAttrCommonResistance::SetParams(const Array<PAttrParam>& in)
{
    resistance = in[0].value.floats[0];
}

// Shared by both attractor classes, which differ here only in the parameter names they supply.
// Self::kParamNames must hold at least four names, in the order relative position, relative
// rotation, position, radius.
template <class Self>
void PEAttrAttractorBase<Self>::DescribeParams(Array<PAttrParam>& out) const
{
    const char* const* names = Self::kParamNames;
    PAttrParam::Resize(out, 4);
    out[0].Set(kBool, names[0], "Effect position relative", PAttrValue::Flag(false), PAttrValue::Flag(relative));
    out[1].Set(kBool, names[1], "Effect rotation relative",
               PAttrValue::Flag(true), PAttrValue::Flag(relativeRotation));
    out[2].Set(kVector, names[2], "Attractor position", PAttrValue::Floats(0.0f), Vector(position));
    out[3].Set(kFloat, names[3], "Attractor radius", PAttrValue::Floats(0.0f), PAttrValue::Floats(radius));
}

// Positions in the array decide which field is set; the names are not consulted, so one body
// serves both classes.
template <class Self>
void PEAttrAttractorBase<Self>::SetParams(const Array<PAttrParam>& in)
{
    relative = in[0].value.flag;
    relativeRotation = in[1].value.flag;
    position = VectorOf(in[2]);
    radius = in[3].value.floats[0];
}

// The template bodies are defined in this source file, so they are instantiated here for use from
// other files. Another class built on this base needs its own line.
template class PEAttrAttractorBase<PEAttrAttractor>;
template class PEAttrAttractorBase<PEAttrAttractor2>;

void PEAttrBoundingVolume::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    out[0].Set(kBool, "TBoundAuto", "Auto update bounding volume?",
               PAttrValue::Flag(false), PAttrValue::Flag(autoUpdate));
    // The fixed value is a radius of 300, whatever the field holds at the time.
    out[1].Set(kFloat, "TBoundRadius", "Initial bounding radius",
               PAttrValue::Floats(300.0f), PAttrValue::Floats(radius));
    out[2].Set(kVector, "TBoundOffset", "Sphere offset from effect origin", PAttrValue::Floats(0.0f), Vector(offset));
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
    // All four factors travel in one record, in array order.
    out[0].Set(kFloat4, "TSelfLighting", "Self lighting factor (0 to 1)", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 1.0f),
               PAttrValue::Floats(self[0], self[1], self[2], self[3]));
    out[1].Set(kBool, "TSceneLighting", "Scene lighting?", PAttrValue::Flag(true), PAttrValue::Flag(sceneLighting));
}

void PEAttrExternalLighting::SetParams(const Array<PAttrParam>& in)
{
    // Copies the four factors as given, without clamping them to the 0 to 1 range named in the
    // description.
    for (int32_t k = 0; k < 4; ++k)
        selfLighting[k] = in[0].value.floats[k];
    sceneLighting = in[1].value.flag;
}

void PEAttrZCollide::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kFloat, "TZFloor", "Z-floor", PAttrValue::Floats(0.0f), PAttrValue::Floats(zFloor));
    out[1].Set(kBool, "TZFloorRel", "Effect relative", PAttrValue::Flag(false), PAttrValue::Flag(relative));
}

void PEAttrZCollide::SetParams(const Array<PAttrParam>& in)
{
    zFloor = in[0].value.floats[0];
    relative = in[1].value.flag;
}

void PEAttrAutoZFloor::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kFloat, "TZFloorMax", "Z-floor probe length",
               PAttrValue::Floats(1000.0f), PAttrValue::Floats(probeLength));
    // The fixed value combines both surface flags, the choice the description lists as 3.
    out[1].Set(kInt, "TZFloorType", "Terrain=1, Barrier=2, Both=3",
               PAttrValue::Int(kTerrain | kBarrier), PAttrValue::Int(floorType));
}

void PEAttrAutoZFloor::SetParams(const Array<PAttrParam>& in)
{
    probeLength = in[0].value.floats[0];
    // The integer is taken as a set of flags and stored without a check that it is one of the
    // listed values.
    floorType = in[1].value.integer;
}

void PEAttrTrackCreature::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kInt, "TTrackBone", "Bone index", PAttrValue::Int(0), PAttrValue::Int(bone));
    out[1].Set(kBool, "TTrackRotationRelative", "Is effect rotation relative to tracked bone", PAttrValue::Flag(true),
               PAttrValue::Flag(rotationRelative));
}

void PEAttrTrackCreature::SetParams(const Array<PAttrParam>& in)
{
    // The bone index is stored unchecked; no creature is at hand here to compare it with.
    bone = in[0].value.integer;
    rotationRelative = in[1].value.flag;
}

void PEAttrAttractorTrackCreature::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kInt, "TAttractorTrackBone", "Bone index", PAttrValue::Int(0), PAttrValue::Int(bone));
}

void PEAttrAttractorTrackCreature::SetParams(const Array<PAttrParam>& in)
{
    bone = in[0].value.integer;
}

void PEAttrLOD::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kBool, "TNeverCull", "Never distance-cull this effect",
               PAttrValue::Flag(false), PAttrValue::Flag(neverCull));
    // A stored 0 is shown as 0; the default distance it stands for is not filled in here.
    out[1].Set(kFloat, "TCullDistance", "Cull at distance (0 = default)",
               PAttrValue::Floats(0.0f), PAttrValue::Floats(cullDistance));
}

void PEAttrLOD::SetParams(const Array<PAttrParam>& in)
{
    neverCull = in[0].value.flag;
    cullDistance = in[1].value.floats[0];
}

namespace {

// The fold runs left to right, so allocation follows the list, but each slot comes from kIndex and
// not from the position in the list. Two classes with the same kIndex would leave only the later
// pointer in the slot, and an index with no class in the list would leave its slot unwritten.
template <class... Attrs>
void CreateInOrder(vyk::PAttr** out)
{
    ((out[Attrs::kIndex] = new (vyk::AllocKind::EffectType) Attrs()), ...);
}

} // namespace

// The caller must supply room for EffectAttr::Count pointers, since the bound in the parameter is
// not enforced by the language. Old contents are overwritten without being freed, and the new
// objects become the caller's to release.
void CreateEffectAttrPrototypes(vyk::PAttr* out[EffectAttr::Count])
{
    // A new attribute class has to be added to this list to get a prototype, and its kIndex must
    // lie below EffectAttr::Count.
    CreateInOrder<PEAttrPreSimTime, PEAttrTriggerEvent, PEAttrTriggerEvent2, PEAttrStopAtTime, PEAttrStopWhenEmpty,
                  PEAttrStopOnTrigger, PEAttrLineEmitter, PEAttrRectEmitter, PEAttrBoxEmitter, PEAttrCircleEmitter,
                  PEAttrSphereEmitter, PEAttrEmitSchedule, PEAttrEmitInterval, PEAttrEmitStart, PEAttrEmitTrigger,
                  PEAttrCommonGravity, PEAttrCommonResistance, PEAttrAttractor, PEAttrAttractor2,
                  PEAttrBoundingVolume, PEAttrExternalLighting, PEAttrZCollide, PEAttrAutoZFloor,
                  PEAttrTrackCreature, PEAttrAttractorTrackCreature, PEAttrAutoSpace, PEAttrLOD, PEAttrEmitVertex,
                  PEAttrEmitBones>(out);
}
