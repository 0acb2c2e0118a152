/*
 * Checks the particle attributes against two hand-written tables, then through keyword tables and
 * in memory. The first table gives each attribute's name, events, requirement, flags and data
 * block, and the second its parameters with their defaults; one test walks both in step, so their
 * order matters. The round-trip tests read keys into a fresh particle type, look at the fields it
 * then holds, write the keys back out and compare them with what was expected. The last tests
 * enable the whole set to check its layout, clone an attribute into caller-supplied memory, and
 * prepare attributes whose names are empty.
 */
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrs.h"
#include "game/particles/tests/AttrTableChecks.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/memory/Allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Named, not anonymous: the tests of this folder build as one unit.
namespace particleattrstest {

using namespace attrchecks;
using vyk::Array;
using vyk::KeywordTable;
using vyk::PAttrParam;
using vyk::PAttrParamType;
using vyk::RefCountPtr;

// What one attribute is expected to report about itself. The index finds both the prototype in the
// database and the clone in a set, and needs is again such an index. Counting the rows of kAttrs
// from zero, a 4 in needs is InitVelocity, 11 Attractor, 16 ModelRenderDynamic, 19 ModelDraw and
// 25 SpriteDraw, so putting a new attribute in the middle means renumbering these plain numbers
// too.
struct AttrRow {
    int32_t index;
    const char* name;
    // Compared with what UsesEvent returns.
    bool event;
    // -1: none.
    int32_t needs;
    // Compared whole with GetFlags, not bit by bit, so an extra flag fails the test as well as a
    // missing one.
    int32_t flags;
    // The clone aligned as the allocator aligns vectors.
    bool selfAligned;
    // Bytes of the per-particle block; 0 for none.
    int32_t dataBytes;
    // The block's alignment; -1 the allocator's.
    int32_t dataAlign;
};

// Pointer size of the build, which lets one table serve 32 and 64 bits. ModelDraw's P + 28 + (P -
// 4) gives 4 + 28 + 0 = 32 bytes with 4-byte pointers and 8 + 28 + 4 = 40 with 8-byte ones, the
// last term being padding that only the wider pointer brings in.
constexpr int32_t P = int32_t(sizeof(void*));

// The attributes' own facts: name, events, requirement, flags, alignment, and the data block each
// particle keeps, with pointers pointer-sized.
const AttrRow kAttrs[] = {
    {ParticleAttr::Lifetime, "Lifetime", true, -1, 0, false, 4, 4},
    {ParticleAttr::CollideDeath, "CollideDeath", false, -1, 0, false, 4, 4},
    {ParticleAttr::TrackEffect, "TrackEffect", false, -1, 0, false, 0, 0},
    {ParticleAttr::Angle, "Angle", false, 4, 0, false, 0, 0},
    {ParticleAttr::InitVelocity, "InitVelocity", false, -1, 0, false, 0, 0},
    {ParticleAttr::CommonGravity, "CommonGravity", false, -1, 0, false, 0, 0},
    {ParticleAttr::Gravity, "Gravity", false, -1, 0, true, 12, -1},
    {ParticleAttr::CommonResistance, "CommonResistance", false, -1, 0, false, 0, 0},
    {ParticleAttr::Resistance, "Resistance", false, -1, 0, false, 4, 4},
    {ParticleAttr::Jitter, "Jitter", false, -1, 0, false, 0, 0},
    {ParticleAttr::CollideEnergy, "CollideEnergy", false, -1, 0, false, 0, 0},
    {ParticleAttr::Attractor, "Attractor", false, -1, 0, false, 2 * P, P},
    {ParticleAttr::AttractorCollide, "AttractorCollide", false, 11, 0, false, P, P},
    {ParticleAttr::LineDraw, "LineDraw", false, -1, 0, false, 12, -1},
    {ParticleAttr::ModelSpin, "ModelSpin", true, 19, 0, false, 8, 4},
    {ParticleAttr::ModelScale, "ModelScale", true, 19, 0, true, 12, -1},
    {ParticleAttr::ModelRenderDynamic, "ModelRenderDynamic", false, 19, 1, false, 2 * P, P},
    {ParticleAttr::ModelChangeColor, "ModelChangeColor", false, 16, 0, false, 80, 4},
    {ParticleAttr::ModelTextureAnimation, "ModelTextureAnimation", false, 16, 0, false, 24, 4},
    {ParticleAttr::ModelDraw, "ModelDraw", false, -1, 0, true, P + 28 + (P - 4), -1},
    {ParticleAttr::SpriteSpin, "SpriteSpin", true, 25, 0, false, 16, 4},
    {ParticleAttr::SpriteScale, "SpriteScale", true, 25, 0, false, 20, 4},
    {ParticleAttr::SpriteColorChange, "SpriteColorChange", true, 25, 0, false, 48, 4},
    {ParticleAttr::SpriteNormal, "SpriteNormal", false, 25, 0, true, 24, -1},
    {ParticleAttr::SpriteTrail, "SpriteTrail", false, 25, 0, false, 48, -1},
    {ParticleAttr::SpriteDraw, "SpriteDraw", false, -1, 0, false, P + 40, P},
    {ParticleAttr::TimedSpawn, "TimedSpawn", true, -1, 0, false, 4, 4},
    {ParticleAttr::DeathSpawn, "DeathSpawn", false, -1, 0, false, 0, 0},
    {ParticleAttr::CollideSpawn, "CollideSpawn", false, -1, 0, false, 0, 0},
    {ParticleAttr::TriggerSpawn, "TriggerSpawn", false, -1, 0, false, 0, 0},
    {ParticleAttr::TriggerDeath, "TriggerDeath", false, -1, 0, false, 0, 0},
    {ParticleAttr::ZCollide, "ZCollide", false, -1, 0, false, 0, 0},
    {ParticleAttr::TerrainZCollide, "TerrainZCollide", false, -1, 0, false, 4, 4},
    {ParticleAttr::TerrainCollide, "TerrainCollide", false, -1, 0, false, 1, 1},
    {ParticleAttr::BirthSound, "BirthSound", false, -1, 0, false, 0, 0},
    {ParticleAttr::DeathSound, "DeathSound", false, -1, 0, false, 0, 0},
    {ParticleAttr::CollideSound, "CollideSound", false, -1, 0, false, 0, 0},
    {ParticleAttr::ChangeSpriteOnTrigger, "ChangeSpriteOnTrigger", false, 25, 0, false, P, P},
    {ParticleAttr::ChangeSpriteOnTrigger2, "ChangeSpriteOnTrigger2", false, 25, 0, false, P, P},
};
// An attribute added to the enumeration without a row here stops the build. This compares only the
// counts; a row in the wrong place shows up when the tests run.
static_assert(std::size(kAttrs) == ParticleAttr::Count);

// Every parameter, attribute by attribute in index order and in each in the order tools list them.
const ParamRow kParams[] = {
    // Lifetime and motion.
    {ParticleAttr::Lifetime, "TLifetime", kPair, {1, 1}, "Lifetime in seconds"},
    // Collision and trigger.
    {ParticleAttr::CollideDeath, "TMaxCollisions", kInt, {1}, "Maximum collisions"},
    {ParticleAttr::Angle, "TAngle", kPair, {0, 0}, "Spawn dispersment angle"},
    {ParticleAttr::InitVelocity, "TInitVel", kPair, {0, 0}, "Initial velocity (units/sec)"},
    {ParticleAttr::InitVelocity, "TInitVelRel", kBool, {0}, "Velocity relative to spawn"},
    {ParticleAttr::Gravity, "TGravityScale", kPair, {1, 1}, "Gravity scaling factor"},
    {ParticleAttr::Gravity, "TGravity", kVector, {0, 0, 0}, "Gravity acceleration"},
    {ParticleAttr::Resistance, "TResistance", kPair, {0, 0}, "Air resistance"},
    {ParticleAttr::Jitter, "TJitter", kFloat, {20}, "Random movement per second"},
    {ParticleAttr::CollideEnergy, "TCollideEnergy", kPair, {1, 1}, "Collision energy factor"},
    {ParticleAttr::Attractor, "TAttractorIndex", kInt, {1}, "Attractor index"},
    {ParticleAttr::Attractor, "TAttractorForce", kPair, {0, 0}, "Attraction acceleration"},
    // Sprites, lines and models.
    {ParticleAttr::LineDraw, "TLineColor", kFloat4, {1, 1, 1, 0}, "Color"},
    {ParticleAttr::ModelSpin, "TSpinTime", kPair, {0, 0}, "Spin time (0 = use lifetime)"},
    {ParticleAttr::ModelSpin, "TSpinStart", kPair, {0, 0}, "Initial spin (degrees/sec)"},
    {ParticleAttr::ModelSpin, "TSpinEnd", kPair, {0, 0}, "Final spin (degrees/sec)"},
    {ParticleAttr::ModelSpin, "TSpinAxis", kInt, {3}, "Spin on axis (0 = random, 1 = X, 2 = Y, 3 = Z)"},
    {ParticleAttr::ModelScale, "TScaleTime", kPair, {0, 0}, "Scale time (0 = use lifetime)"},
    {ParticleAttr::ModelScale, "TScaleEndRatio", kVector, {1, 1, 1}, "Final scaling ratio"},
    {ParticleAttr::ModelScale, "TScaleEnd", kPair, {1, 1}, "Final scaling factor"},
    {ParticleAttr::ModelScale, "TScaleStart", kPair, {1, 1}, "Initial scaling factor"},
    {ParticleAttr::ModelChangeColor, "TColorChangeTime", kPair, {1, 1}, "Time to change color"},
    {ParticleAttr::ModelChangeColor, "TColorChangeWait", kPair, {1, 1}, "Wait Time to start color change"},
    {ParticleAttr::ModelChangeColor, "TColorChangeMaterial", kInt, {0}, "Material to change color for"},
    {ParticleAttr::ModelChangeColor, "TStartDiffuseColor", kFloat4, {1, 1, 1, 1}, "Start diffuse color"},
    {ParticleAttr::ModelChangeColor, "TStartAmbientColor", kFloat4, {0, 0, 0, 1}, "Start ambient color"},
    {ParticleAttr::ModelChangeColor, "TStartSpecularColor", kFloat4, {0, 0, 0, 1}, "Start specular color"},
    {ParticleAttr::ModelChangeColor, "TStartEmissiveColor", kFloat4, {0, 0, 0, 1}, "Start emissive color"},
    {ParticleAttr::ModelChangeColor, "TTargetDiffuseColor", kFloat4, {0, 0, 0, 0}, "Target diffuse color"},
    {ParticleAttr::ModelChangeColor, "TTargetAmbientColor", kFloat4, {0, 0, 0, 0}, "Target ambient color"},
    {ParticleAttr::ModelChangeColor, "TTargetSpecularColor", kFloat4, {0, 0, 0, 0}, "Target specular color"},
    {ParticleAttr::ModelChangeColor, "TTargetEmissiveColor", kFloat4, {0, 0, 0, 0}, "Target emissive color"},
    {ParticleAttr::ModelChangeColor, "TCCPlayOnce", kBool, {1}, "Change Once if true / loop or pp if false"},
    {ParticleAttr::ModelChangeColor, "TCCLoop", kBool, {1}, "Loop(true) or PingPong(false)"},
    {ParticleAttr::ModelChangeColor, "TCCUseLifetime", kBool, {1}, "Use Lifetime for time to change"},
    {ParticleAttr::ModelTextureAnimation, "TTextureAnimSpeed", kPair, {30, 30}, "Speed in frames per second"},
    {ParticleAttr::ModelTextureAnimation, "TTextureAnimMaterial", kInt, {0}, "Material to animate"},
    {ParticleAttr::ModelTextureAnimation, "TTAPlayOnce", kBool, {0}, "Change Once if true/ loop or pp if false"},
    {ParticleAttr::ModelTextureAnimation, "TTALoop", kBool, {1}, "Loop(true) or PingPong(false)"},
    {ParticleAttr::ModelDraw, "TModel", kText, {}, "Particle model"},
    {ParticleAttr::ModelDraw, "TUseEffectRot", kBool, {0}, "Use effect rotation?"},
    {ParticleAttr::ModelDraw, "TInitScaleRatio", kVector, {1, 1, 1}, "Initial scaling ratio"},
    {ParticleAttr::ModelDraw, "TInitScale", kPair, {1, 1}, "Initial scaling factor"},
    {ParticleAttr::ModelDraw, "TInitRotation", kPair, {0, 0}, "Initial rotation"},
    {ParticleAttr::SpriteSpin, "TSpriteSpinTime", kPair, {0, 0}, "Spin time (0 = use lifetime)"},
    {ParticleAttr::SpriteSpin, "TSpriteSpinDelay", kPair, {0, 0}, "Spin delay"},
    {ParticleAttr::SpriteSpin, "TSpriteSpinStart", kPair, {0, 0}, "Initial spin (degrees/sec)"},
    {ParticleAttr::SpriteSpin, "TSpriteSpinEnd", kPair, {0, 0}, "Final spin (degrees/sec)"},
    {ParticleAttr::SpriteScale, "TSpriteScaleTime", kPair, {0, 0}, "Scale time (0 = use lifetime)"},
    {ParticleAttr::SpriteScale, "TSpriteScaleDelay", kPair, {0, 0}, "Scale delay"},
    {ParticleAttr::SpriteScale, "TSpriteScaleEnd", kPair, {1, 1}, "Final scale"},
    {ParticleAttr::SpriteScale, "TSpriteScaleEndRatioX", kFloat, {1}, "Final X scaling ratio"},
    {ParticleAttr::SpriteScale, "TSpriteScaleEndRatioY", kFloat, {1}, "Final Y scaling ratio"},
    {ParticleAttr::SpriteScale, "TSpriteScaleEndRatioZ", kFloat, {1}, "Final Z scaling ratio (XBox only)"},
    {ParticleAttr::SpriteScale, "TSpriteScalePingPong", kBool, {0}, "Ping-pong?"},
    {ParticleAttr::SpriteColorChange, "TSpriteColorTime", kPair, {0, 0}, "Color change time (0 = use lifetime)"},
    {ParticleAttr::SpriteColorChange, "TSpriteColorDelay", kPair, {0, 0}, "Color change delay"},
    {ParticleAttr::SpriteColorChange, "TSpriteEndColor", kFloat4, {1, 1, 1, 0}, "Final color"},
    {ParticleAttr::SpriteColorChange, "TSpriteColorPingPong", kBool, {0}, "Ping-pong?"},
    {ParticleAttr::SpriteNormal, "TSpriteNormalType", kInt, {0}, "Type (0 = defined, 1 = velocity)"},
    {ParticleAttr::SpriteNormal, "TSpriteNormal", kVector, {0, 0, 1}, "Sprite normal (for type 0)"},
    {ParticleAttr::SpriteTrail, "TSpriteTrailCount", kInt, {5}, "Trail count"},
    {ParticleAttr::SpriteTrail, "TSpriteTrailSpacing", kFloat, {0.05f}, "Trail spacing"},
    {ParticleAttr::SpriteTrail, "TSpriteTrailScale", kFloat, {1}, "Trail scale factor (> 0)"},
    {ParticleAttr::SpriteTrail, "TSpriteTrailColor", kFloat4, {1, 1, 1, 0.7f}, "Trail color factor (0 to 1)"},
    {ParticleAttr::SpriteDraw, "TSprite", kText, {}, "Texture"},
    {ParticleAttr::SpriteDraw, "TSpriteZ", kText, {}, "Z-Texture (XBox only)"},
    {ParticleAttr::SpriteDraw, "TSpriteBlend", kInt, {0}, "Blend mode (0 = Interp, 1 = Add)"},
    {ParticleAttr::SpriteDraw, "TSpriteColor", kFloat4, {1, 1, 1, 1}, "Color"},
    {ParticleAttr::SpriteDraw, "TSpriteScale", kPair, {15, 15}, "Scale"},
    {ParticleAttr::SpriteDraw, "TSpriteScaleRatioX", kFloat, {1}, "X Scaling ratio"},
    {ParticleAttr::SpriteDraw, "TSpriteScaleRatioY", kFloat, {1}, "Y Scaling ratio"},
    {ParticleAttr::SpriteDraw, "TSpriteScaleRatioZ", kFloat, {1}, "Z Scaling ratio (XBox only)"},
    {ParticleAttr::SpriteDraw, "TSpriteRot", kPair, {0, 0}, "Rotation"},
    {ParticleAttr::SpriteDraw, "TSpriteIsPoint", kBool, {1}, "Draw as point sprite?"},
    // Spawning and sounds.
    {ParticleAttr::TimedSpawn, "TTimedSpawnRes", kText, {}, "Particle resources (comma delimited)"},
    {ParticleAttr::TimedSpawn, "TTimedSpawnCount", kInt, {1}, "Number of particles (0 for infinite)"},
    {ParticleAttr::TimedSpawn, "TTimedSpawnInt", kPair, {0.1f, 0.1f}, "Interval between spawns"},
    {ParticleAttr::DeathSpawn, "TDeathSpawnRes", kText, {}, "Particle resources (comma delimited)"},
    {ParticleAttr::DeathSpawn, "TDeathSpawnCount", kInt, {1}, "Number of particles"},
    {ParticleAttr::DeathSpawn, "TDeathSpawnProb", kFloat, {1}, "% chance of spawn"},
    {ParticleAttr::CollideSpawn, "TCollideSpawnRes", kText, {}, "Particle resources (comma delimited)"},
    {ParticleAttr::CollideSpawn, "TCollideSpawnCount", kInt, {1}, "Number of particles"},
    {ParticleAttr::CollideSpawn, "TCollideSpawnProb", kFloat, {1}, "% chance of spawn"},
    {ParticleAttr::TriggerSpawn, "TTriggerSpawnRes", kText, {}, "Particle resources (comma delimited)"},
    {ParticleAttr::TriggerSpawn, "TTriggerSpawnCount", kInt, {1}, "Number of particles"},
    {ParticleAttr::TriggerSpawn, "TTriggerSpawnProb", kFloat, {1}, "% chance of spawn"},
    {ParticleAttr::TerrainZCollide, "TZFloorMax", kFloat, {1000}, "Z-floor probe length"},
    {ParticleAttr::TerrainZCollide, "TZFloorType", kInt, {3}, "Terrain=1, Barrier=2, Both=3"},
    {ParticleAttr::TerrainCollide, "TCollideType", kInt, {3}, "Terrain=1, Barrier=2, Both=3"},
    {ParticleAttr::TerrainCollide, "TTerrainBounce", kInt, {1}, "Bounce: Reflect=1, Normal=2"},
    {ParticleAttr::TerrainCollide, "TCollideChance", kFloat, {100}, "% of particles using collision"},
    {ParticleAttr::BirthSound, "TBirthSoundRes", kText, {}, "Sound resource"},
    {ParticleAttr::BirthSound, "TBirthSoundProb", kFloat, {1}, "% chance to play"},
    {ParticleAttr::DeathSound, "TDeathSoundRes", kText, {}, "Sound resource"},
    {ParticleAttr::DeathSound, "TDeathSoundProb", kFloat, {1}, "% chance to play"},
    {ParticleAttr::CollideSound, "TCollideSoundRes", kText, {}, "Sound resource"},
    {ParticleAttr::CollideSound, "TCollideSoundProb", kFloat, {1}, "% chance to play"},
    {ParticleAttr::ChangeSpriteOnTrigger, "TChangeSprite", kText, {}, "Texture to change to"},
    {ParticleAttr::ChangeSpriteOnTrigger2, "TChangeSprite2", kText, {}, "Texture to change to"},
};

// Asked of the allocator at run time, which is why the tables hold -1 for this alignment instead
// of a number.
int32_t VectorAlignment()
{
    return int32_t(vyk::Allocator::Default()->GetAlignment());
}

// Googletest builds a new fixture for each test, so prototypes that one test changes, such as by
// switching them on, are not seen by the next.
class ParticleAttrsTest : public ::testing::Test {
protected:
    // Gives a new type built on the fixture's database and held by reference count. A case that
    // reads keys into it leaves other cases untouched, because each asks for its own.
    RefCountPtr<vyk::ParticleType> MakeType()
    {
        return RefCountPtr<vyk::ParticleType>(vyk::ParticleType::Create(database));
    }

    // Declared ahead of the database on purpose to be kept: members are constructed in this order
    // and destroyed in reverse, so the symbol scope is there before the database is built and
    // until it is gone.
    SymbolScope symbols;
    GameParticleDatabase database;
};

TEST_F(ParticleAttrsTest, PrototypesDescribeThemselvesAsTheTablesSay)
{
    // Runs on through kParams across all attributes and is not reset for each. A parameter that is
    // missing, extra or out of order therefore shifts every later comparison, and the first
    // failure reported is the one to look at.
    size_t next = 0;
    for (const AttrRow& row : kAttrs) {
        SCOPED_TRACE(row.name);
        // The cast is unchecked; it relies on the database holding game-level attributes at these
        // indices. The null check has to end the test at once, since everything below calls
        // through the pointer.
        const auto* attr = static_cast<const ParticleLevelAttr*>(database.particleAttrs[row.index]);
        ASSERT_NE(attr, nullptr);
        EXPECT_STREQ(attr->GetName().CText(), row.name);
        EXPECT_FALSE(attr->enabled);
        EXPECT_EQ(attr->GetFlags(), row.flags);
        EXPECT_EQ(attr->UsesEvent(), row.event);
        // The whole list is compared, so an attribute must name exactly the one requirement of its
        // row, or add nothing at all when the row has -1.
        vyk::List<int32_t> needs;
        attr->AddRequirements(needs);
        std::vector<int32_t> listed(needs.begin(), needs.end());
        EXPECT_EQ(listed, row.needs < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{row.needs});

        // GetSize is what ReserveSelf adds; an aligned clone starts at the allocator's alignment.
        int32_t size = 4;
        // Starting at 4 makes the rounding visible: on a 64-bit build the first pointer-aligned
        // place is 8, so a clone put at 4 would fail the check. The call returns the clone's
        // offset and moves size to the clone's end, which is why their difference must be GetSize.
        const int32_t offset = attr->ReserveSelf(size);
        EXPECT_EQ(size - offset, attr->GetSize());
        EXPECT_EQ(offset % (row.selfAligned ? VectorAlignment() : P), 0);
        if (row.selfAligned) {
            // From 4, the first multiple of the vector alignment is that alignment itself, so the
            // offset can be compared exactly. A larger multiple would also pass the remainder
            // check above but would waste space.
            EXPECT_EQ(offset, VectorAlignment());
        }

        // The data block after an odd size.
        int32_t data = 1;
        // Starting at 1 tells the cases apart. A 4-byte block aligned to 4 gives offset 4 and
        // leaves data at 8; TerrainCollide's single byte aligned to 1 stays at offset 1 and leaves
        // 2; an attribute without a block must leave both at 1, with no rounding up.
        const int32_t dataOffset = attr->ReserveData(data);
        if (row.dataBytes == 0) {
            EXPECT_EQ(dataOffset, 1);
            EXPECT_EQ(data, 1) << "no block";
        } else {
            EXPECT_EQ(data - dataOffset, row.dataBytes);
            // With data at 1 the first aligned place equals the alignment, so the offset is
            // compared with it directly instead of by remainder.
            EXPECT_EQ(dataOffset, row.dataAlign < 0 ? VectorAlignment() : row.dataAlign);
        }

        Array<PAttrParam> params;
        attr->DescribeParams(params);
        for (const PAttrParam& param : params) {
            // Must be fatal: the next line reads the table at this position, and a surplus
            // parameter would read past its end.
            ASSERT_LT(next, std::size(kParams));
            const ParamRow& expected = kParams[next++];
            ExpectParam(param, expected, row.index);
            // Text rows have no numbers in the table, so their emptiness is checked here, both for
            // the record's default and for the value held by the prototype.
            if (expected.type == kText) {
                EXPECT_TRUE(param.defaultText.IsEmpty()) << expected.name;
                EXPECT_TRUE(param.valueText.IsEmpty()) << expected.name;
            }
        }
    }
    // Catches rows left over at the end, which the loop alone would miss if the last attributes
    // described too few parameters.
    EXPECT_EQ(next, std::size(kParams));
}

// Where a record's default and the constructor's value part: a prototype describes what it holds.
TEST_F(ParticleAttrsTest, APrototypeHoldsItsConstructorDefaultsWhichDifferForTheLineColourAndTheChances)
{
    // Here param is a position within the attribute's own description, not in the whole table. For
    // DeathSpawn the order is resource 0, count 1, chance 2, so 2 picks the chance. Its record
    // default in kParams is 1 while the constructor's value is 100. Jitter and TerrainCollide are
    // listed as cases where the two agree, at 20 and 100.
    const struct {
        int32_t attr;
        int32_t param;
        std::vector<float> held;
    } cases[] = {
        {ParticleAttr::LineDraw, 0, {255, 255, 255, 0}},
        {ParticleAttr::DeathSpawn, 2, {100}},
        {ParticleAttr::CollideSpawn, 2, {100}},
        {ParticleAttr::TriggerSpawn, 2, {100}},
        {ParticleAttr::BirthSound, 1, {100}},
        {ParticleAttr::DeathSound, 1, {100}},
        {ParticleAttr::CollideSound, 1, {100}},
        {ParticleAttr::Jitter, 0, {20}},
        {ParticleAttr::TerrainCollide, 2, {100}},
    };
    for (const auto& c : cases) {
        Array<PAttrParam> params;
        database.particleAttrs[c.attr]->DescribeParams(params);
        const PAttrParam& param = params[c.param];
        // Only the components listed for the case are compared, so a single number checks the
        // first float and leaves the others alone.
        for (size_t k = 0; k < c.held.size(); ++k)
            EXPECT_EQ(param.value.floats[k], c.held[k]) << param.name.CText() << "[" << k << "]";
    }
}

// Finds an attribute in a type's set by the class's own kIndex, so a test names the class and gets
// its fields. The cast is unchecked and the item is dereferenced directly: kIndex has to be the
// place where that class sits, and the item has to exist. The reference points into the type,
// which must outlive it.
template <class Attr>
const Attr& Held(vyk::ParticleType& type)
{
    return static_cast<const Attr&>(*type.particleAttrs->Item(Attr::kIndex));
}

// Runs the cases one after another: read the written keys, let the case check the held fields,
// write the type out and compare with the keys expected back. The factory comes in as a function
// because MakeType is a protected member of the fixture, which a free function cannot call; the
// tests pass a lambda instead.
void RunRoundTrips(const std::vector<RoundTrip>& cases, const std::function<RefCountPtr<vyk::ParticleType>()>& make)
{
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.label);
        // A new type for every case. With a shared one, a key read by an earlier case could stand
        // in for a default that a later case means to test.
        RefCountPtr<vyk::ParticleType> type = make();
        type->Read(TableOf(c.written));
        c.check(*type);
        KeywordTable back;
        // Written into an empty table, not the one that was read, so that a key found in it comes
        // from the type. The expected lists name just the keys a case cares about; the enable
        // keys, for example, are left out of them.
        type->WriteKeys(back);
        CheckWrittenBack(back, c.back);
    }
}

// Covers fields held as written and angles, which are written in degrees and held in radians. The
// checks use exact equality, since a value that drifted a little on each load and save would
// change the data over time.
TEST_F(ParticleAttrsTest, LifetimeAndMotionKeysAreHeldInTheirUnitsAndWrittenBack)
{
    const std::vector<RoundTrip> cases = {
        {"an enabled lifetime without its key lives one second",
         {{"particle.Lifetime", {1}}},
         [](vyk::ParticleType& type) {
             EXPECT_TRUE(Held<PAttrLifetime>(type).enabled);
             // Only the enable key is given, so both ends of the range come from the record
             // default {1, 1} in kParams, and they are written back although they were not read.
             EXPECT_EQ(Held<PAttrLifetime>(type).lifetime[0], 1.0f);
             EXPECT_EQ(Held<PAttrLifetime>(type).lifetime[1], 1.0f);
         },
         {{"particle.Lifetime.TLifetime", {1, 1}}}},
        {"degrees there and back to the last bit",
         {{"particle.Angle", {1}}, {"particle.Angle.TAngle", {90, 45}}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PAttrAngle>(type).angle[0], 1.5707964f);
             // The factors are spelled out in this order because float products round at each
             // step. Here 45 is multiplied by pi first and by 1/180 after; a precomputed pi/180
             // could differ in the last bit and fail the exact comparison.
             EXPECT_EQ(Held<PAttrAngle>(type).angle[1], 45.0f * 3.1415927f * 0.0055555557f);
         },
         {{"particle.Angle.TAngle", {90, 45}}}},
        {"speed, relative flag, gravity and resistance as written",
         {{"particle.InitVelocity", {1}}, {"particle.InitVelocity.TInitVel", {0, 0}},
          {"particle.InitVelocity.TInitVelRel", {1}, nullptr, false, true}, {"particle.Gravity", {1}},
          {"particle.Gravity.TGravityScale", {0.5f, 2}}, {"particle.Gravity.TGravity", {0, 0, -400}},
          {"particle.Resistance", {0}}, {"particle.Resistance.TResistance", {0.25f, 0.75f}}},
         [](vyk::ParticleType& type) {
             EXPECT_TRUE(Held<PAttrInitVelocity>(type).relative);
             EXPECT_EQ(Held<PAttrInitVelocity>(type).speed[1], 0.0f);
             EXPECT_EQ(Held<PAttrGravity>(type).scale[1], 2.0f);
             EXPECT_EQ(Held<PAttrGravity>(type).acceleration, (vyk::Vec3{0, 0, -400}));
             EXPECT_FALSE(Held<PAttrResistance>(type).enabled) << "read though switched off";
             EXPECT_EQ(Held<PAttrResistance>(type).resistance[0], 0.25f);
         },
         {{"particle.Gravity.TGravity", {0, 0, -400}}, {"particle.Resistance.TResistance", {0.25f, 0.75f}}}},
        {"jitter's default is 20, and any attractor index but 1 is the second",
         {{"particle.Jitter", {1}}, {"particle.Attractor", {1}},
          {"particle.Attractor.TAttractorIndex", {7}, nullptr, true}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PAttrJitter>(type).jitter, 20.0f);
             EXPECT_FALSE(Held<PAttrAttractor>(type).UsesFirstAttractor());
         },
         {{"particle.Jitter.TJitter", {20}}, {"particle.Attractor.TAttractorIndex", {7}, nullptr, true}}},
    };
    RunRoundTrips(cases, [this] { return MakeType(); });
    // Goes past the keyword tables and sets the parameter directly. Zero is tried as well as
    // numbers above 1, to show that the test is for equality with 1 and not for a range.
    for (int32_t index : {0, 2, 7}) {
        PAttrAttractor attractor;
        Array<PAttrParam> params;
        // Described first so that SetParams receives the full list with the attribute's own
        // values, in which only the index at position 0 is then replaced.
        attractor.DescribeParams(params);
        params[0].value.integer = index;
        attractor.SetParams(params);
        EXPECT_FALSE(attractor.UsesFirstAttractor()) << index;
    }
}

// These attributes have no rows in kParams, so the enable key is the only thing that can be read
// or written for them.
TEST_F(ParticleAttrsTest, ParameterlessAttributesReadOnlyTheirEnableKey)
{
    for (int32_t index : {ParticleAttr::TrackEffect, ParticleAttr::CommonGravity, ParticleAttr::CommonResistance,
                          ParticleAttr::AttractorCollide, ParticleAttr::ModelRenderDynamic, ParticleAttr::TriggerDeath,
                          ParticleAttr::ZCollide}) {
        Array<PAttrParam> params;
        // A leftover entry put in beforehand: the count of 0 below then proves that DescribeParams
        // empties the array. With an empty array, a method that did nothing would pass too.
        params.Add(PAttrParam());
        database.particleAttrs[index]->DescribeParams(params);
        EXPECT_EQ(params.Count(), 0) << index;
    }
    RefCountPtr<vyk::ParticleType> type = MakeType();
    type->Read(TableOf({{"particle.TrackEffect", {1}}, {"particle.CommonGravity", {0}}}));
    KeywordTable back;
    type->WriteKeys(back);
    // Starts at a value that is neither on nor off, so the 1 checked below must have come from the
    // table. The second lookup in turn has to change that 1 to 0.
    int8_t flag = -1;
    EXPECT_TRUE(back.GetInt8(vyk::Symbol::FromText("particle.TrackEffect"), flag));
    EXPECT_EQ(flag, 1);
    // A switched-off attribute still writes its key, with 0, so that off is stated in the table
    // and not merely implied by a missing key.
    EXPECT_TRUE(back.GetInt8(vyk::Symbol::FromText("particle.CommonGravity"), flag));
    EXPECT_EQ(flag, 0);
}

TEST_F(ParticleAttrsTest, CollisionKeysAreHeldAsWritten)
{
    const std::vector<RoundTrip> cases = {
        {"the collide chance stays in percent",
         {{"particle.TerrainCollide", {1}}, {"particle.TerrainCollide.TCollideChance", {50}},
          {"particle.TerrainCollide.TTerrainBounce", {2}, nullptr, true}},
         [](vyk::ParticleType& type) {
             // Held as 50, not 0.5. The chances of the spawn and sound attributes are divided by
             // 100 on reading, so code that uses both kinds must not treat them alike.
             EXPECT_EQ(Held<PAttrTerrainCollide>(type).chance, 50.0f);
             EXPECT_EQ(Held<PAttrTerrainCollide>(type).bounce, PAttrTerrainCollide::kNormal);
             // No key was written for the type, so this is the record default. By its description
             // 3 stands for both terrain and barrier.
             EXPECT_EQ(Held<PAttrTerrainCollide>(type).collideType, 3);
         },
         {{"particle.TerrainCollide.TCollideChance", {50}}}},
        {"floor probe, energy and collisions",
         {{"particle.TerrainZCollide", {1}}, {"particle.TerrainZCollide.TZFloorMax", {250}},
          {"particle.CollideEnergy", {1}}, {"particle.CollideEnergy.TCollideEnergy", {0.4f, 0.6f}},
          {"particle.CollideDeath", {1}}, {"particle.CollideDeath.TMaxCollisions", {3}, nullptr, true}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PAttrTerrainZCollide>(type).probeLength, 250.0f);
             EXPECT_EQ(Held<PAttrTerrainZCollide>(type).floorType, 3);
             EXPECT_EQ(Held<PAttrCollideEnergy>(type).energy[0], 0.4f);
             EXPECT_EQ(Held<PAttrCollideDeath>(type).maxCollisions, 3);
         },
         {{"particle.TerrainZCollide.TZFloorMax", {250}}, {"particle.CollideEnergy.TCollideEnergy", {0.4f, 0.6f}},
          {"particle.CollideDeath.TMaxCollisions", {3}, nullptr, true}}},
    };
    RunRoundTrips(cases, [this] { return MakeType(); });
}

TEST_F(ParticleAttrsTest, SpriteAndLineKeysAreHeldInTheirUnitsAndWrittenBack)
{
    const std::vector<RoundTrip> cases = {
        {"the line colour is written 0..255",
         {{"particle.LineDraw", {1}}, {"particle.LineDraw.TLineColor", {255, 0, 0, 255}}},
         [](vyk::ParticleType& type) {
             const float* colour = Held<PAttrLineDraw>(type).colour;
             // Colour components are divided by 255 on reading: 255 / 255 is 1 and 0 stays 0.
             // Writing multiplies again, which gives back the 255 expected below.
             EXPECT_EQ(colour[0], 1.0f);
             EXPECT_EQ(colour[1], 0.0f);
             EXPECT_EQ(colour[3], 1.0f);
         },
         {{"particle.LineDraw.TLineColor", {255, 0, 0, 255}}}},
        {"a missing line colour takes the record's default in 0..255 units",
         {{"particle.LineDraw", {1}}},
         [](vyk::ParticleType& type) {
             const float* colour = Held<PAttrLineDraw>(type).colour;
             // The record default of 1 goes through the same division as a written value, so 1 /
             // 255 = 0.003921569, nearly black. The fourth component's default is 0 and stays 0. A
             // freshly constructed prototype describes 255 instead, so the colour depends on
             // whether the attribute was read from a table.
             EXPECT_EQ(colour[0], 0.003921569f);
             EXPECT_EQ(colour[2], 0.003921569f);
             EXPECT_EQ(colour[3], 0.0f);
         },
         {}},
        {"sprite rotation and spin speeds in degrees",
         {{"particle.SpriteDraw", {1}}, {"particle.SpriteDraw.TSpriteRot", {30, 90}},
          {"particle.SpriteDraw.TSprite", {}, "spark"}, {"particle.SpriteDraw.TSpriteScaleRatioY", {2}},
          {"particle.SpriteSpin", {1}}, {"particle.SpriteSpin.TSpriteSpinStart", {180, 360}},
          {"particle.SpriteSpin.TSpriteSpinEnd", {-90, 45}}},
         [](vyk::ParticleType& type) {
             const PAttrSpriteDraw& sprite = Held<PAttrSpriteDraw>(type);
             EXPECT_STREQ(sprite.textureName.CText(), "spark");
             EXPECT_TRUE(sprite.depthTextureName.IsEmpty());
             // The second value of the pair, 90 degrees, as radians: half of pi.
             EXPECT_EQ(sprite.rotation[1], 1.5707964f);
             // The scale key is absent, so the pair falls back to its default of 15; the ratio
             // below was written and replaces its default of 1.
             EXPECT_EQ(sprite.scale[0], 15.0f);
             EXPECT_EQ(sprite.scaleRatioY, 2.0f);
             EXPECT_TRUE(sprite.pointSprite);
             // Spin speeds are converted like angles, degrees per second to radians per second,
             // with the factors again in the order that rounds the same way.
             EXPECT_EQ(Held<PAttrSpriteSpin>(type).startSpin[0], 180.0f * 3.1415927f * 0.0055555557f);
         },
         {{"particle.SpriteDraw.TSpriteRot", {30, 90}}, {"particle.SpriteSpin.TSpriteSpinStart", {180, 360}},
          {"particle.SpriteSpin.TSpriteSpinEnd", {-90, 45}}}},
        {"scale, colour change, normal and trail as written",
         {{"particle.SpriteScale", {1}}, {"particle.SpriteScale.TSpriteScaleEnd", {24, 30}},
          {"particle.SpriteColorChange", {1}}, {"particle.SpriteColorChange.TSpriteEndColor", {1, 0, 0, 0}},
          {"particle.SpriteNormal", {1}}, {"particle.SpriteNormal.TSpriteNormal", {1, 0, 0}},
          {"particle.SpriteTrail", {1}}, {"particle.SpriteTrail.TSpriteTrailSpacing", {0.1f}}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PAttrSpriteScale>(type).endScale[1], 30.0f);
             // Held as written, without the division by 255 that the line colour gets. A written
             // 255 would therefore not mean full colour here.
             EXPECT_EQ(Held<PAttrSpriteColorChange>(type).endColour[0], 1.0f);
             EXPECT_EQ(Held<PAttrSpriteNormal>(type).normal, (vyk::Vec3{1, 0, 0}));
             EXPECT_EQ(Held<PAttrSpriteTrail>(type).count, 5);
             // Only the spacing was written for the trail, so the count of 5 and this fourth
             // colour factor of 0.7 are the defaults from kParams.
             EXPECT_EQ(Held<PAttrSpriteTrail>(type).colourFactor[3], 0.7f);
         },
         {{"particle.SpriteScale.TSpriteScaleEnd", {24, 30}}, {"particle.SpriteTrail.TSpriteTrailSpacing", {0.1f}},
          {"particle.SpriteTrail.TSpriteTrailColor", {1, 1, 1, 0.7f}}}},
    };
    RunRoundTrips(cases, [this] { return MakeType(); });
}

TEST_F(ParticleAttrsTest, ModelKeysAreHeldInTheirUnitsAndWrittenBack)
{
    const std::vector<RoundTrip> cases = {
        {"the debris model: spin in degrees per second, random axis",
         {{"particle.ModelDraw", {1}}, {"particle.ModelDraw.TModel", {}, "crate"},
          {"particle.ModelDraw.TInitScale", {0.2f, 0.4f}}, {"particle.ModelDraw.TInitRotation", {0, 90}},
          {"particle.ModelSpin", {1}}, {"particle.ModelSpin.TSpinStart", {180, 360}},
          {"particle.ModelSpin.TSpinEnd", {90, 180}}, {"particle.ModelSpin.TSpinAxis", {0}, nullptr, true}},
         [](vyk::ParticleType& type) {
             const PAttrModelDraw& draw = Held<PAttrModelDraw>(type);
             EXPECT_STREQ(draw.modelName.CText(), "crate");
             EXPECT_EQ(draw.initScale[1], 0.4f);
             EXPECT_EQ(draw.initScaleRatio, (vyk::Vec3{1, 1, 1}));
             // A written 0 has to be kept as a real choice, a random axis by the parameter's
             // description, and not be taken for a missing key, which would give the default 3.
             EXPECT_EQ(Held<PAttrModelSpin>(type).spinAxis, 0);
             EXPECT_EQ(Held<PAttrModelSpin>(type).endSpin[0], 90.0f * 3.1415927f * 0.0055555557f);
         },
         {{"particle.ModelDraw.TInitRotation", {0, 90}}, {"particle.ModelSpin.TSpinStart", {180, 360}},
          {"particle.ModelSpin.TSpinEnd", {90, 180}}, {"particle.ModelSpin.TSpinAxis", {0}, nullptr, true}}},
        {"scale, colour change and texture animation with their defaults",
         {{"particle.ModelScale", {1}}, {"particle.ModelScale.TScaleEndRatio", {1, 2, 0}},
          {"particle.ModelChangeColor", {1}}, {"particle.ModelChangeColor.TCCUseLifetime", {0}, nullptr, false, true},
          {"particle.ModelTextureAnimation", {1}}},
         [](vyk::ParticleType& type) {
             // The zero in the third component is kept too; a component is not replaced by its
             // default of 1 because it is zero.
             EXPECT_EQ(Held<PAttrModelScale>(type).endRatio, (vyk::Vec3{1, 2, 0}));
             const PAttrModelChangeColor& change = Held<PAttrModelChangeColor>(type);
             // Of the three switches only this one was written. It must turn off without touching
             // playOnce, whose default is also true.
             EXPECT_FALSE(change.useLifetime);
             EXPECT_TRUE(change.playOnce);
             EXPECT_EQ(change.startDiffuse[3], 1.0f);
             EXPECT_EQ(change.startSpecular[3], 1.0f) << "held, though never applied";
             EXPECT_EQ(change.targetEmissive[3], 0.0f);
             EXPECT_EQ(Held<PAttrModelTextureAnimation>(type).speed[0], 30.0f);
             EXPECT_TRUE(Held<PAttrModelTextureAnimation>(type).loop);
         },
         {{"particle.ModelScale.TScaleEndRatio", {1, 2, 0}},
          {"particle.ModelChangeColor.TStartSpecularColor", {0, 0, 0, 1}},
          {"particle.ModelTextureAnimation.TTextureAnimSpeed", {30, 30}}}},
    };
    RunRoundTrips(cases, [this] { return MakeType(); });
}

TEST_F(ParticleAttrsTest, SpawnAndSoundChancesAreWrittenInPercentAndHeldAsFractions)
{
    const std::vector<RoundTrip> cases = {
        {"a chance of 100 percent is a certainty",
         {{"particle.DeathSpawn", {1}}, {"particle.DeathSpawn.TDeathSpawnProb", {100}},
          {"particle.DeathSpawn.TDeathSpawnRes", {}, "puff,sparks"},
          {"particle.DeathSpawn.TDeathSpawnCount", {4}, nullptr, true},
          {"particle.BirthSound", {1}}, {"particle.BirthSound.TBirthSoundProb", {50}},
          {"particle.BirthSound.TBirthSoundRes", {}, "menu/confirm"}},
         [](vyk::ParticleType& type) {
             EXPECT_EQ(Held<PAttrDeathSpawn>(type).chance, 1.0f);
             EXPECT_EQ(Held<PAttrDeathSpawn>(type).spawnCount, 4);
             // The comma-separated list is kept as one text at this point, exactly as read; the
             // separate spawnList is filled by Prepare.
             EXPECT_STREQ(Held<PAttrDeathSpawn>(type).resources.CText(), "puff,sparks");
             EXPECT_EQ(Held<PAttrBirthSound>(type).chance, 0.5f);
             EXPECT_STREQ(Held<PAttrBirthSound>(type).soundName.CText(), "menu/confirm");
         },
         {{"particle.DeathSpawn.TDeathSpawnProb", {100}}, {"particle.BirthSound.TBirthSoundProb", {50}},
          {"particle.DeathSpawn.TDeathSpawnCount", {4}, nullptr, true}}},
        {"an enabled attribute without its chance key gets one percent",
         {{"particle.CollideSpawn", {1}}, {"particle.TriggerSpawn", {1}}, {"particle.DeathSound", {1}},
          {"particle.CollideSound", {1}}},
         [](vyk::ParticleType& type) {
             // The record default is 1 and is taken as percent like a written value, so the result
             // is 1 * 0.01 = 0.01 and not a certainty. The enable key alone thus gives an effect
             // that rarely happens, and a table that wants it each time has to write 100.
             EXPECT_EQ(Held<PAttrCollideSpawn>(type).chance, 0.01f);
             EXPECT_EQ(Held<PAttrTriggerSpawn>(type).chance, 0.01f);
             EXPECT_EQ(Held<PAttrDeathSound>(type).chance, 0.01f);
             EXPECT_EQ(Held<PAttrCollideSound>(type).chance, 0.01f);
             EXPECT_EQ(Held<PAttrTriggerSpawn>(type).spawnCount, 1);
         },
         {{"particle.CollideSpawn.TCollideSpawnProb", {1}}}},
        {"timed spawning: count and interval as written",
         {{"particle.TimedSpawn", {1}}, {"particle.TimedSpawn.TTimedSpawnCount", {0}, nullptr, true},
          {"particle.TimedSpawn.TTimedSpawnInt", {0.5f, 1}}},
         [](vyk::ParticleType& type) {
             // Zero is a meaningful count, described as infinite, so it must survive reading and
             // not fall back to the default of 1.
             EXPECT_EQ(Held<PAttrTimedSpawn>(type).spawnCount, 0);
             EXPECT_EQ(Held<PAttrTimedSpawn>(type).interval[0], 0.5f);
         },
         {{"particle.TimedSpawn.TTimedSpawnInt", {0.5f, 1}},
          {"particle.TimedSpawn.TTimedSpawnCount", {0}, nullptr, true}}},
    };
    RunRoundTrips(cases, [this] { return MakeType(); });
}

// Every attribute switched on: each clone and each data block lies where its alignment puts it, and the
// blocks do not overlap.
TEST_F(ParticleAttrsTest, ASetWithEveryAttributeEnabledLaysOutItsClonesAndBlocksAligned)
{
    // The set is built from the prototypes as they stand, so they have to be switched on before
    // Create is called.
    for (vyk::PAttr* prototype : database.particleAttrs)
        prototype->enabled = true;
    vyk::PAttrSet* set = vyk::PAttrSet::Create(database.particleAttrs, ParticleAttr::Count);
    ASSERT_NE(set, nullptr);
    // Switched off again before the clones are looked at. The enabled check in the loop then shows
    // that the clones hold their own flag and do not follow the prototypes.
    for (vyk::PAttr* prototype : database.particleAttrs)
        prototype->enabled = false;
    // Clone positions are measured from the start of the set, so the remainders below test offsets
    // within its block of memory.
    const char* block = reinterpret_cast<const char*>(set);
    // Both run through the data area from offset 40: data is the next free byte, and end is where
    // the last block stopped.
    int32_t data = 40;
    int32_t end = data;
    for (const AttrRow& row : kAttrs) {
        SCOPED_TRACE(row.name);
        const vyk::PAttr* clone = set->Item(row.index);
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->enabled);
        const intptr_t at = reinterpret_cast<const char*>(clone) - block;
        EXPECT_EQ(at % (row.selfAligned ? VectorAlignment() : P), 0);
        // Each call continues where the one before left data. With a vector alignment of 16,
        // Lifetime takes 40 to 44, CollideDeath 44 to 48, Gravity 48 to 60 and Resistance 60 to
        // 64. Because data carries over, the rows must be walked in one pass; calling this out of
        // turn or twice for a clone moves all later blocks.
        const int32_t offset = clone->ReserveData(data);
        if (row.dataBytes) {
            // Greater is allowed as well as equal, because rounding up to an alignment may leave a
            // gap between two blocks.
            EXPECT_GE(offset, end) << "blocks follow each other";
            EXPECT_EQ(offset % (row.dataAlign < 0 ? VectorAlignment() : row.dataAlign), 0);
            end = data;
        }
    }
    EXPECT_EQ(end, data);
    // The set is a plain pointer with no reference count, so it is handed back here by the
    // counterpart of Create. The clones must not be used after this.
    vyk::PAttrSet::Free(set);
}

TEST_F(ParticleAttrsTest, ACloneSharesItsTextAndCopiesItsFieldsAndNullMemoryGivesNone)
{
    PAttrDeathSpawn spawn;
    spawn.resources = vyk::String::FromText("puff");
    spawn.enabled = true;
    spawn.chance = 0.5f;
    // Clone builds the copy in memory given by the caller, so the array needs the size of the
    // class and an alignment suitable for it.
    alignas(16) char memory[sizeof(PAttrDeathSpawn)];
    EXPECT_EQ(spawn.Clone(nullptr), nullptr);
    auto* clone = static_cast<PAttrDeathSpawn*>(spawn.Clone(memory));
    // The copy must begin exactly at the given address. Both sides are cast to void pointers so
    // that the addresses are compared and not printed or read as text.
    ASSERT_EQ(static_cast<void*>(clone), static_cast<void*>(memory));
    EXPECT_TRUE(clone->enabled);
    EXPECT_EQ(clone->chance, 0.5f);
    // On character pointers EXPECT_EQ compares the addresses, not the letters. Equal text in two
    // separate buffers would fail, which is what proves the sharing; EXPECT_STREQ would not notice
    // the difference.
    EXPECT_EQ(clone->resources.CText(), spawn.resources.CText()) << "one shared text";
    // The copy lives in a local array, so nothing runs its destructor by itself. Called by hand,
    // it lets go of the copy's hold on the shared text; delete would be wrong, since the memory
    // was not allocated.
    clone->~PAttrDeathSpawn();
}

// Without the model, pixmap and sound managers an empty name releases the held reference and a name
// resolves to nothing.
TEST_F(ParticleAttrsTest, PrepareWithAnEmptyNameReleasesTheHeldReference)
{
    // Built directly by their constructors, outside any type or database, so their names are still
    // empty when Prepare is called.
    PAttrSpriteDraw sprite;
    PAttrModelDraw model;
    PAttrBirthSound sound;
    sprite.Prepare();
    model.Prepare();
    sound.Prepare();
    EXPECT_FALSE(sprite.texture);
    EXPECT_FALSE(sprite.depthTexture);
    EXPECT_FALSE(model.model);
    EXPECT_FALSE(sound.sound);
    PAttrTimedSpawn timed;
    timed.Prepare();
    EXPECT_EQ(timed.spawnList.Count(), 0) << "an empty text empties the list, not one empty name";
}

} // namespace particleattrstest
