/*
 * Checks the effect-level attributes from two sides. The first test compares the database's
 * prototypes with two hand-written tables, one row per attribute and one row per parameter,
 * walking both in step. The second builds keyword tables from key lists, has a new particle type
 * read and finalise them, looks at the values the type then holds, and compares what it writes
 * back with the expected keys. Both tests take their prototypes or types from the fixture's
 * database, and the row and key helpers come from AttrTableChecks.h.
 */
#include "game/particles/EffectAttrs.h"
#include "game/particles/tests/AttrTableChecks.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestGameEffects.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/PAttr.h"
#include "vykSys/memory/Allocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace attrchecks;
using gamefxtest::TestDatabase;
using vyk::Array;
using vyk::KeywordTable;
using vyk::PAttrParam;
using vyk::PAttrParamType;

// The effect set's 29 matches the row count of kAttrs below, so a new effect attribute stops the
// build here until the tables are looked at again.
static_assert(EffectAttr::Count == 29 && ParticleAttr::Count == 39, "the sets' sizes");
// The AutoZFloor row gives its requirement as the bare number 21, which has to be the effect set's
// ZCollide; the particle set's 31 would point past the 29 effect attributes.
static_assert(ParticleAttr::ZCollide == 31 && EffectAttr::ZCollide == 21, "one name, two places");

// One requirement at most fits in a row: the test turns needs into a list of one index, or an
// empty list for -1, and compares it whole.
struct AttrRow {
    int32_t index;
    const char* name;
    // Compared as the entire flag word, either kAlwaysEnabled or 0, so a prototype carrying some
    // other flag fails too.
    bool always;
    bool event;
    // -1: none.
    int32_t needs;
    // True demands the default allocator's alignment for the clone's offset; false demands only a
    // pointer's, and does not forbid a stricter one.
    bool aligned;
};

// The attributes' own facts: name, flags, event use, requirement, alignment of the clone.
const AttrRow kAttrs[] = {
    {EffectAttr::PreSimTime, "PreSimTime", true, false, -1, false},
    {EffectAttr::TriggerEvent, "TriggerEvent", true, false, -1, false},
    {EffectAttr::TriggerEvent2, "TriggerEvent2", true, false, -1, false},
    {EffectAttr::StopAtTime, "StopAtTime", false, true, -1, false},
    {EffectAttr::StopWhenEmpty, "StopWhenEmpty", false, false, -1, false},
    {EffectAttr::StopOnTrigger, "StopOnTrigger", false, false, 1, false},
    {EffectAttr::LineEmitter, "LineEmitter", false, false, -1, false},
    {EffectAttr::RectEmitter, "RectEmitter", false, false, -1, false},
    {EffectAttr::BoxEmitter, "BoxEmitter", false, false, -1, false},
    {EffectAttr::CircleEmitter, "CircleEmitter", false, false, -1, false},
    {EffectAttr::SphereEmitter, "SphereEmitter", false, false, -1, false},
    {EffectAttr::EmitSchedule, "EmitSchedule", false, true, -1, false},
    {EffectAttr::EmitInterval, "EmitInterval", false, true, -1, false},
    {EffectAttr::EmitStart, "EmitStart", false, false, -1, false},
    {EffectAttr::EmitTrigger, "EmitTrigger", false, false, -1, false},
    {EffectAttr::CommonGravity, "CommonGravity", false, false, -1, true},
    {EffectAttr::CommonResistance, "CommonResistance", false, false, -1, false},
    {EffectAttr::Attractor, "Attractor", false, false, -1, true},
    {EffectAttr::Attractor2, "Attractor2", false, false, -1, true},
    {EffectAttr::BoundingVolume, "BoundingVolume", true, false, -1, true},
    {EffectAttr::ExternalLighting, "ExternalLighting", false, false, 19, false},
    {EffectAttr::ZCollide, "ZCollide", false, false, -1, false},
    {EffectAttr::AutoZFloor, "AutoZFloor", false, false, 21, false},
    {EffectAttr::TrackCreature, "TrackCreature", false, false, -1, false},
    {EffectAttr::AttractorTrackCreature, "AttractorTrackCreature", false, false, -1, false},
    {EffectAttr::AutoSpace, "AutoSpace", true, false, 19, false},
    {EffectAttr::LOD, "LOD", true, false, -1, false},
    {EffectAttr::EmitVertex, "EmitVertex", false, false, -1, false},
    {EffectAttr::EmitBones, "EmitBones", false, false, 23, false},
};

// Every parameter, attribute by attribute in index order and in each in the order tools list them.
const ParamRow kParams[] = {
    {EffectAttr::StopAtTime, "TStopTime", kFloat, {1}, "Maximum simulation time in seconds"},
    {EffectAttr::StopAtTime, "TTimeStopEmit", kBool, {1}, "Stop emitting only?"},
    {EffectAttr::StopOnTrigger, "TTriggerStopEmit", kBool, {1}, "Stop emitting only?"},
    {EffectAttr::LineEmitter, "TLineLength", kFloat, {0}, "Line length"},
    {EffectAttr::LineEmitter, "TLineSpread", kFloat, {0}, "Spread angle"},
    {EffectAttr::RectEmitter, "TRectXSize", kFloat, {0}, "Rectangle x-axis size"},
    {EffectAttr::RectEmitter, "TRectYSize", kFloat, {0}, "Rectangle y-axis size"},
    {EffectAttr::BoxEmitter, "TBoxXSize", kFloat, {0}, "Box x-axis size"},
    {EffectAttr::BoxEmitter, "TBoxYSize", kFloat, {0}, "Box y-axis size"},
    {EffectAttr::BoxEmitter, "TBoxZSize", kFloat, {0}, "Box z-axis size"},
    {EffectAttr::CircleEmitter, "TCircleRadius", kFloat, {0}, "Circle radius"},
    {EffectAttr::SphereEmitter, "TSphereRadius", kFloat, {0}, "Sphere radius"},
    {EffectAttr::EmitSchedule, "TEmitSchedOn", kPair, {1, 1}, "Time in seconds emitter is on"},
    {EffectAttr::EmitSchedule, "TEmitSchedOff", kPair, {1, 1}, "Time in seconds emitter is off"},
    {EffectAttr::EmitInterval, "TEmitInterval", kPair, {0.1f, 1}, "Interval between emissions"},
    {EffectAttr::EmitInterval, "TEmitIntervalCount", kInt, {1}, "Number to emit each interval"},
    {EffectAttr::EmitStart, "TInitEmissions", kInt, {1}, "Number of emissions at effect start"},
    {EffectAttr::EmitTrigger, "TTriggerEmissions", kInt, {1}, "Number of emissions when triggeed"},
    {EffectAttr::CommonGravity, "TGravity", kVector, {0, 0, 0}, "Common gravity acceleration"},
    {EffectAttr::CommonResistance, "TResistance", kFloat, {0}, "Common air resistance"},
    {EffectAttr::Attractor, "TAttractorRel", kBool, {0}, "Effect position relative"},
    {EffectAttr::Attractor, "TAttractorRelRot", kBool, {1}, "Effect rotation relative"},
    {EffectAttr::Attractor, "TAttractor", kVector, {0, 0, 0}, "Attractor position"},
    {EffectAttr::Attractor, "TAttractorRadius", kFloat, {0}, "Attractor radius"},
    {EffectAttr::Attractor2, "TAttractor2Rel", kBool, {0}, "Effect position relative"},
    {EffectAttr::Attractor2, "TAttractor2RelRot", kBool, {1}, "Effect rotation relative"},
    {EffectAttr::Attractor2, "TAttractor2", kVector, {0, 0, 0}, "Attractor position"},
    {EffectAttr::Attractor2, "TAttractor2Radius", kFloat, {0}, "Attractor radius"},
    {EffectAttr::BoundingVolume, "TBoundAuto", kBool, {0}, "Auto update bounding volume?"},
    {EffectAttr::BoundingVolume, "TBoundRadius", kFloat, {300}, "Initial bounding radius"},
    {EffectAttr::BoundingVolume, "TBoundOffset", kVector, {0, 0, 0}, "Sphere offset from effect origin"},
    {EffectAttr::ExternalLighting, "TSelfLighting", kFloat4, {1, 1, 1, 1}, "Self lighting factor (0 to 1)"},
    {EffectAttr::ExternalLighting, "TSceneLighting", kBool, {1}, "Scene lighting?"},
    {EffectAttr::ZCollide, "TZFloor", kFloat, {0}, "Z-floor"},
    {EffectAttr::ZCollide, "TZFloorRel", kBool, {0}, "Effect relative"},
    {EffectAttr::AutoZFloor, "TZFloorMax", kFloat, {1000}, "Z-floor probe length"},
    {EffectAttr::AutoZFloor, "TZFloorType", kInt, {3}, "Terrain=1, Barrier=2, Both=3"},
    {EffectAttr::TrackCreature, "TTrackBone", kInt, {0}, "Bone index"},
    {EffectAttr::TrackCreature, "TTrackRotationRelative", kBool, {1}, "Is effect rotation relative to tracked bone"},
    {EffectAttr::AttractorTrackCreature, "TAttractorTrackBone", kInt, {0}, "Bone index"},
    {EffectAttr::LOD, "TNeverCull", kBool, {0}, "Never distance-cull this effect"},
    {EffectAttr::LOD, "TCullDistance", kFloat, {0}, "Cull at distance (0 = default)"},
};

class EffectAttrsTest : public ::testing::Test {
protected:
    // Declared ahead of the database, so it is constructed first and destroyed last, and spans the
    // database's whole life.
    SymbolScope symbols;
    TestDatabase database;
};

TEST_F(EffectAttrsTest, PrototypesDescribeThemselvesAsTheTablesSay)
{
    // Runs on across attributes and is not reset per row, which is why kParams must keep index
    // order. StopAtTime takes rows 0 and 1, StopWhenEmpty describes nothing and leaves it at 2,
    // and StopOnTrigger then takes row 2.
    size_t next = 0;
    for (const AttrRow& row : kAttrs) {
        const vyk::PAttr* attr = database.effectAttrs[row.index];
        // Fatal, unlike the checks after it, because those dereference the pointer.
        ASSERT_NE(attr, nullptr) << row.name;
        EXPECT_STREQ(attr->GetName().CText(), row.name);
        // Holds for the always-enabled attributes as well: the flag alone does not switch a
        // prototype on. The other test sees BoundingVolume enabled in a type that was given no
        // enable key.
        EXPECT_FALSE(attr->enabled) << row.name;
        EXPECT_EQ(attr->GetFlags(), row.always ? vyk::PAttr::kAlwaysEnabled : 0) << row.name;
        EXPECT_EQ(attr->UsesEvent(), row.event) << row.name;
        vyk::List<int32_t> needs;
        // The requirements are appended to an empty list and copied to a vector, so the comparison
        // covers both count and value: StopOnTrigger must give exactly {1}, LineEmitter nothing.
        attr->AddRequirements(needs);
        std::vector<int32_t> listed(needs.begin(), needs.end());
        EXPECT_EQ(listed, row.needs < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.needs}) << row.name;
        // An aligned clone starts at the allocator's alignment even after an odd size.
        int32_t size = 4;
        // Starting from 4 shows whether the offset is rounded up: with eight-byte pointers, an
        // unrounded 4 leaves a remainder of 4 and fails.
        const int32_t offset = attr->ReserveSelf(size);
        const int32_t alignment = row.aligned ? int32_t(vyk::Allocator::Default()->GetAlignment()) : int32_t(sizeof(void*));
        EXPECT_EQ(offset % alignment, 0) << row.name;
        int32_t data = 12;
        // Both the returned offset and the running size must stay at 12, so nothing is reserved
        // and nothing is padded; 12 is no multiple of 8, so rounding up to 8 would show.
        EXPECT_EQ(attr->ReserveData(data), 12) << row.name;
        EXPECT_EQ(data, 12) << row.name << ": effect data lives in the instance";

        Array<PAttrParam> params;
        attr->DescribeParams(params);
        for (const PAttrParam& param : params) {
            // Must stop the test, since the next line indexes kParams; one description too many
            // would otherwise read past the table's end.
            ASSERT_LT(next, std::size(kParams)) << row.name;
            const ParamRow& expected = kParams[next++];
            // Passing the index of the attribute being walked catches a parameter that matches by
            // position but is listed under another attribute.
            ExpectParam(param, expected, row.index);
            // ExpectParam has compared the described default; this loop compares the current
            // value, which is a separate field. A pair or vector is checked component by
            // component.
            for (size_t k = 0; k < expected.byDefault.size(); ++k)
                EXPECT_EQ(Word(param, param.value, int32_t(k)), expected.byDefault[k])
                    << expected.name << ": a prototype holds its defaults";
        }
    }
    // Catches the opposite slip to the bound check in the loop: rows left over because an
    // attribute describes fewer parameters than the table lists.
    EXPECT_EQ(next, std::size(kParams));
}

// The cast is unchecked and relies on the slot at Attr::kIndex holding an Attr. The reference
// points into the type's own set, so the type must outlive it. Switched-off attributes can be
// fetched too, as the box emitter case does.
template <class Attr>
const Attr& Held(vyk::ParticleType& type)
{
    return static_cast<const Attr&>(*type.effectAttrs->Item(Attr::kIndex));
}

// Every case goes through the same steps: fill a table, read, finalise, check the held values,
// write back, compare. Floats are compared exactly, so the unit conversions must return the
// written number and not merely one close to it.
TEST_F(EffectAttrsTest, WrittenKeysAreHeldInTheirUnitsAndWrittenBackAsTheyWere)
{
    const RoundTrip cases[] = {
        {"line: half length, degrees to radians",
         {{"effect.LineEmitter", {1}}, {"effect.LineEmitter.TLineLength", {10}}, {"effect.LineEmitter.TLineSpread", {90}}},
         [](vyk::ParticleType& type) {
             EXPECT_TRUE(Held<PEAttrLineEmitter>(type).enabled);
             // The written length of 10 is held as 5 and the 90 degrees as half of pi; writing
             // back has to double the one and convert the other to give 10 and 90 again.
             EXPECT_EQ(Held<PEAttrLineEmitter>(type).halfLength, 5.0f);
             EXPECT_EQ(Held<PEAttrLineEmitter>(type).spread, 1.5707964f);
         },
         {{"effect.LineEmitter.TLineLength", {10}}, {"effect.LineEmitter.TLineSpread", {90}}}},
        {"rectangle and box: half sizes",
         {{"effect.RectEmitter", {1}}, {"effect.RectEmitter.TRectXSize", {4}}, {"effect.RectEmitter.TRectYSize", {6}},
          {"effect.BoxEmitter", {0}}, {"effect.BoxEmitter.TBoxZSize", {8}}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PEAttrRectEmitter>(type).halfX, 2.0f);
             EXPECT_EQ(Held<PEAttrRectEmitter>(type).halfY, 3.0f);
             EXPECT_FALSE(Held<PEAttrBoxEmitter>(type).enabled) << "read though switched off";
             // The 8 is halved to 4 although the enable key is 0, and both the size and the 0 are
             // expected back, so switching an attribute off does not lose its settings.
             EXPECT_EQ(Held<PEAttrBoxEmitter>(type).halfZ, 4.0f);
         },
         {{"effect.RectEmitter.TRectXSize", {4}}, {"effect.RectEmitter.TRectYSize", {6}},
          {"effect.BoxEmitter.TBoxZSize", {8}}, {"effect.BoxEmitter", {0}}}},
        {"an interval of one float keeps the whole default pair",
         {{"effect.EmitInterval", {1}}, {"effect.EmitInterval.TEmitInterval", {0.5f}}},
         [](vyk::ParticleType& type) {
             // The lone 0.5 is not taken as the first of the pair: 0.1 and 1 stay, and both are
             // written back in its place.
             EXPECT_EQ(Held<PEAttrEmitInterval>(type).interval[0], 0.1f);
             EXPECT_EQ(Held<PEAttrEmitInterval>(type).interval[1], 1.0f);
             EXPECT_EQ(Held<PEAttrEmitInterval>(type).count, 1);
         },
         {{"effect.EmitInterval.TEmitInterval", {0.1f, 1.0f}}}},
        {"vectors, colours and pairs as written",
         {{"effect.Attractor2", {1}}, {"effect.Attractor2.TAttractor2", {1, 2, 3}},
          {"effect.ExternalLighting", {1}}, {"effect.ExternalLighting.TSelfLighting", {0.5f, 0.25f, 1, 0.75f}},
          {"effect.EmitSchedule", {1}}, {"effect.EmitSchedule.TEmitSchedOff", {2, 3}},
          {"effect.BoundingVolume.TBoundOffset", {0, 0, 9}}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PEAttrAttractor2>(type).position, (vyk::Vec3{1, 2, 3}));
             // No key sets this; it keeps the parameter's default of 1 while the position beside
             // it is read.
             EXPECT_TRUE(Held<PEAttrAttractor2>(type).relativeRotation);
             EXPECT_EQ(Held<PEAttrExternalLighting>(type).selfLighting[1], 0.25f);
             EXPECT_EQ(Held<PEAttrEmitSchedule>(type).offTime[1], 3.0f);
             // Only the off time was written, so the on time must still be its default of 1.
             EXPECT_EQ(Held<PEAttrEmitSchedule>(type).onTime[0], 1.0f);
             EXPECT_TRUE(Held<PEAttrBoundingVolume>(type).enabled) << "always on, without a key";
             EXPECT_EQ(Held<PEAttrBoundingVolume>(type).offset, (vyk::Vec3{0, 0, 9}));
             // The radius has no key either, yet 300 is expected among the keys written back, so
             // defaults are written as well as values that were read.
             EXPECT_EQ(Held<PEAttrBoundingVolume>(type).radius, 300.0f);
         },
         {{"effect.Attractor2.TAttractor2", {1, 2, 3}}, {"effect.ExternalLighting.TSelfLighting", {0.5f, 0.25f, 1, 0.75f}},
          {"effect.EmitSchedule.TEmitSchedOff", {2, 3}}, {"effect.BoundingVolume.TBoundRadius", {300}}}},
        {"StopOnTrigger without TriggerEvent, which is always there",
         {{"effect.StopOnTrigger", {1}}},
         [](vyk::ParticleType& type) {
             EXPECT_TRUE(Held<PEAttrStopOnTrigger>(type).enabled);
             // StopOnTrigger's row requires index 1, and the keys never mention that attribute; it
             // must be enabled all the same.
             EXPECT_TRUE(Held<PEAttrTriggerEvent>(type).enabled);
             EXPECT_TRUE(Held<PEAttrStopOnTrigger>(type).stopEmitOnly);
         },
         {{"effect.StopOnTrigger", {1}}}},
    };
    for (const RoundTrip& c : cases) {
        // The checks in the lambdas do not name their case, so the label is what tells a failure
        // in one case from another.
        SCOPED_TRACE(c.label);
        // A new type per case keeps values read in one from showing up in the next, and the
        // counted pointer holds it through the check and the writing.
        vyk::RefCountPtr<vyk::ParticleType> type = database.MakeType();
        type->Read(TableOf(c.written));
        type->Finalise();
        EXPECT_NE(type->effectAlg, nullptr) << "every effect runs the one algorithm";
        c.check(*type);
        KeywordTable back;
        type->WriteKeys(back);
        // Only the keys listed in back are looked up; further keys the type writes go unnoticed.
        CheckWrittenBack(back, c.back);
    }
}

} // namespace
