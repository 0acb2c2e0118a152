/*
 * Checks how omni, spot and directed lights weigh light at points, surfaces, patches and
 * triangles, and what they reach, bound, draw and let cast shadows. Most tests run a table of
 * cases through a light built by a small helper and compare with values worked out from level,
 * fade, cone and incidence. The occlusion tests add a collision world with a wall, and the terrain
 * tests add registered cells. Sampling settings and debug flags are shared by the whole process,
 * so the fixture puts them back after each test.
 */
#include "vykScene/world/Light.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/LightSet.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/time/DeferredDeleter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace celltest;
using vyk::Array;
using vyk::DirectedLight;
using vyk::Light;
using vyk::LightSampling;
using vyk::OmniLight;
using vyk::PointLight;
using vyk::SpotLight;
using vyk::Terrain;
using vyk::Vec4;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kMask = vyk::kCategoryStaticGeometry;

// The tolerance is absolute and applies to each component, which suits the small coordinates used
// here.
void ExpectNearVec(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

void ExpectBox(const Box& actual, const Box& expected, const std::string& what)
{
    ExpectNearVec(actual.min, expected.min, what + " min");
    ExpectNearVec(actual.max, expected.max, what + " max");
}

// The unit vector at the angle in degrees from (0, 0, -1) toward +x.
Vec3 FromDown(float degrees)
{
    // With a spot at zero orientation this is the angle off the cone's axis: 0 gives (0, 0, -1),
    // 90 gives (1, 0, 0) and 180 points straight behind the light.
    const float radians = degrees * kPi / 180.0f;
    return {std::sin(radians), 0.0f, -std::cos(radians)};
}

// A new light has level 0 and gives nothing, so the level must be set. Without a far fade the
// light reaches any distance at full level.
RefCountPtr<OmniLight> Omni(const Vec3& position, float level)
{
    RefCountPtr<OmniLight> light = new OmniLight;
    light->SetPosition(position);
    light->SetLevel(level);
    return light;
}

// A spot at the position pointing down -z, with the cone's two angles in degrees.
RefCountPtr<SpotLight> Spot(const Vec3& position, float level, float inner, float outer)
{
    // No far fade is set here. Until SetFarFade is called, the reach and bounds tests treat the
    // spot as unbounded, even behind its cone.
    RefCountPtr<SpotLight> light = new SpotLight;
    light->SetPosition(position);
    light->SetOrientation({0, 0, 0});
    light->SetInnerAngle(inner);
    light->SetOuterAngle(outer);
    light->SetLevel(level);
    return light;
}

void SetFarFade(PointLight& light, float start, float end)
{
    light.SetFarFadeEnabled(true);
    light.SetFarFadeStart(start);
    light.SetFarFadeEnd(end);
}

// The sampling settings back at their defaults after each test.
class LightTest : public ::testing::Test {
protected:
    LightTest() { DebugFlags::Register(kDebugEngineLighting, DebugFlags::CoreGroup(kDebugEngineLighting)); }
    // The destructor also runs when an assertion ends a test early, so a sample mode or flag left
    // behind by one test cannot change the next one's intensities.
    ~LightTest() override
    {
        LightSampling::Current() = LightSampling();
        DebugFlags::Clear(kDebugEngineLighting, DebugEngineLightingFlag::DontUseAngleOfIncidenceDecay);
    }
};

// Level 0 keeps a new light dark until it is set up. With no far fade, no terrain list and no
// shadow casting, nothing restricts it either.
TEST_F(LightTest, ANewLightHasTheDefaults)
{
    RefCountPtr<SpotLight> spot = new SpotLight;
    EXPECT_EQ(spot->GetLevel(), 0.0f);
    EXPECT_EQ(spot->GetAmbient(), (Vec4{1, 1, 1, 1}));
    EXPECT_EQ(spot->GetColor(), (Vec4{0, 0, 0, 0}));
    EXPECT_FALSE(spot->GetCastShadow());
    EXPECT_TRUE(spot->GetTerrainList().IsEmpty());
    EXPECT_FALSE(spot->GetTerrainListIncludes());
    EXPECT_FALSE(spot->GetTerrainListLimitsLighting());
    EXPECT_FALSE(spot->GetTerrainListLimitsShadows());
    EXPECT_EQ(spot->GetPosition(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(spot->GetFarFadeEnabled());
    EXPECT_EQ(spot->GetTransform().kind, vyk::Matrix::kIdentity);
    EXPECT_EQ(spot->GetType(), Light::kSpot);
    // The temporary pointer holds the new light until the end of the statement and then releases
    // it.
    EXPECT_EQ(RefCountPtr<Light>(new OmniLight)->GetType(), Light::kOmni);
    EXPECT_EQ(RefCountPtr<Light>(new DirectedLight)->GetType(), Light::kDirected);
}

// The far fade is (end - distance) / (end - start), held between 0 and 1: at 15 in a fade from 10
// to 20 it is 5 / 10. The near fade rises instead: at 10 in a fade from 5 to 15 it is also 5 / 10.
// Where start equals end there is no slope to divide by and the fade is a step, with the shared
// distance itself dark in both: 10 is already out of the far fade and 5 is not yet past the near
// one.
TEST_F(LightTest, FadesRiseAndFallLinearlyBetweenTheirDistances)
{
    struct Case {
        const char* name;
        bool far;
        float farStart, farEnd;
        bool near;
        float nearStart, nearEnd;
        float distance;
        float expectedFar, expectedNear;
    };
    const Case cases[] = {
        {"no fades", false, 0, 0, false, 0, 0, 1000, 1, 1},
        {"before the far fade", true, 10, 20, false, 0, 0, 5, 1, 1},
        {"halfway through the far fade", true, 10, 20, false, 0, 0, 15, 0.5f, 1},
        {"at the far end", true, 10, 20, false, 0, 0, 20, 0, 1},
        {"beyond the far end", true, 10, 20, false, 0, 0, 25, 0, 1},
        {"far start equal to end, before", true, 10, 10, false, 0, 0, 9.99f, 1, 1},
        {"far start equal to end, at it", true, 10, 10, false, 0, 0, 10, 0, 1},
        {"far start equal to end, beyond", true, 10, 10, false, 0, 0, 10.01f, 0, 1},
        {"below the near fade", false, 0, 0, true, 5, 15, 4, 1, 0},
        {"halfway through the near fade", false, 0, 0, true, 5, 15, 10, 1, 0.5f},
        {"beyond the near fade", false, 0, 0, true, 5, 15, 20, 1, 1},
        {"near start equal to end, at it", false, 0, 0, true, 5, 5, 5, 1, 0},
        {"near start equal to end, beyond", false, 0, 0, true, 5, 5, 5.01f, 1, 1},
    };
    for (const Case& c : cases) {
        RefCountPtr<OmniLight> light = Omni({0, 0, 0}, 1);
        light->SetFarFadeEnabled(c.far);
        light->SetFarFadeStart(c.farStart);
        light->SetFarFadeEnd(c.farEnd);
        light->SetNearFadeEnabled(c.near);
        light->SetNearFadeStart(c.nearStart);
        light->SetNearFadeEnd(c.nearEnd);
        EXPECT_FLOAT_EQ(light->FarFade(c.distance), c.expectedFar) << c.name;
        EXPECT_FLOAT_EQ(light->NearFade(c.distance), c.expectedNear) << c.name;
        // The light has level 1 and stands at the origin, so what arrives on the x axis is the
        // product of the two fades.
        EXPECT_FLOAT_EQ(light->IntensityAtPoint({c.distance, 0, 0}, kMask), c.expectedFar * c.expectedNear)
            << c.name;
    }
}

TEST_F(LightTest, OmniIntensitiesWeighLevelFadesAndIncidence)
{
    // Incidence decay can be switched off in two ways, by the sampling setting or by the debug
    // flag, and either is enough. Once off, the normal no longer counts, so a surface facing away
    // gets as much as one facing the light.
    enum Decay { kDecay, kSettingOff, kFlagOn };
    struct Case {
        const char* name;
        float level;
        Vec3 point;
        Vec3 normal;
        Decay decay;
        float point_, surface;
    };
    const Vec3 up{0, 0, 1};
    const Vec3 tilted{0, std::sin(kPi / 3), std::cos(kPi / 3)};
    // The light stands at the origin with a far fade from 50 to 150: half its level at 100.
    const Case cases[] = {
        {"straight below", 2, {0, 0, -100}, up, kDecay, 1, 1},
        {"tilted by 60 degrees", 2, {0, 0, -100}, tilted, kDecay, 1, 0.5f},
        {"facing away", 2, {0, 0, -100}, -up, kDecay, 1, 0},
        {"tilted, decay setting off", 2, {0, 0, -100}, tilted, kSettingOff, 1, 1},
        {"facing away, decay setting off", 2, {0, 0, -100}, -up, kSettingOff, 1, 1},
        {"tilted, decay flag on", 2, {0, 0, -100}, tilted, kFlagOn, 1, 1},
        {"within the far fade's start", 2, {0, 0, -40}, up, kDecay, 2, 2},
        {"beyond the far fade", 2, {0, 0, -160}, up, kDecay, 0, 0},
        {"level 0", 0, {0, 0, -100}, up, kDecay, 0, 0},
        {"negative level", -1, {0, 0, -100}, up, kDecay, 0, 0},
    };
    for (const Case& c : cases) {
        // Both switches are written for each case, so no row inherits the state of the row before
        // it.
        LightSampling::Current().useIncidenceDecay = c.decay != kSettingOff;
        if (c.decay == kFlagOn)
            DebugFlags::Set(kDebugEngineLighting, DebugEngineLightingFlag::DontUseAngleOfIncidenceDecay);
        else
            DebugFlags::Clear(kDebugEngineLighting, DebugEngineLightingFlag::DontUseAngleOfIncidenceDecay);
        RefCountPtr<OmniLight> light = Omni({0, 0, 0}, c.level);
        SetFarFade(*light, 50, 150);
        EXPECT_NEAR(light->IntensityAtPoint(c.point, kMask), c.point_, 1e-5f) << c.name;
        EXPECT_NEAR(light->IntensityAtSurface(c.point, c.normal, kMask), c.surface, 1e-5f) << c.name;
        // The patch is weighed at its given point, not averaged over its edges. A spot 2 along
        // both edges would be about 100.04 away and give 0.9992, outside the tolerance.
        EXPECT_NEAR(light->IntensityAtPatch(c.point, {4, 0, 0}, {0, 4, 0}, c.normal, kMask), c.surface, 1e-5f)
            << c.name;
    }
}

// The triangle is weighed at its point nearest to the light, with distance and incidence both
// taken there. The fade runs from 0 to 200, so a distance of 100 gives one half.
TEST_F(LightTest, OmniLightsATriangleAtItsNearestPoint)
{
    RefCountPtr<OmniLight> light = Omni({0, 0, 100}, 1);
    SetFarFade(*light, 0, 200);
    const Vec3 up{0, 0, 1};
    // Below the light the triangle's nearest point is straight down, 100 away.
    EXPECT_NEAR(light->IntensityAtTriangle({-50, -50, 0}, {50, -50, 0}, {0, 50, 0}, up, kMask), 0.5f, 1e-5f);
    // Off to the side it is the corner (100, 0, 0): farther, and at 45 degrees.
    const float distance = std::sqrt(2.0f) * 100;
    // The distance is about 141.42, so the fade is 0.2929, and the cosine of 45 degrees brings it
    // down to about 0.2071.
    EXPECT_NEAR(light->IntensityAtTriangle({100, 0, 0}, {200, 0, 0}, {150, 50, 0}, up, kMask),
                (200 - distance) / 200 * std::cos(kPi / 4), 1e-5f);
    // The same triangle straight below a spot gets 0: this call gives nothing for spots, even on
    // the axis.
    EXPECT_EQ(Spot({0, 0, 100}, 1, 30, 60)->IntensityAtTriangle({-50, -50, 0}, {50, -50, 0}, {0, 50, 0}, up, kMask),
              0.0f);
}

// Both angles are measured from the axis. Between them the falloff is linear in the cosine, not in
// the angle: at 45 degrees it is 0.2071 / 0.3660, about 0.566, where an angle halfway between 30
// and 60 would otherwise give 0.5. The points are 50 away in a fade from 0 to 100, so level 2
// halves to 1 before the cone weighs in.
TEST_F(LightTest, SpotIntensitiesFallOffAcrossTheCone)
{
    const float cos30 = std::cos(kPi / 6), cos45 = std::cos(kPi / 4), cos60 = 0.5f;
    struct Case {
        const char* name;
        float degrees;
        float expected;
    };
    const Case cases[] = {
        {"on the axis", 0, 1},
        {"inside the inner angle", 20, 1},
        {"between the angles", 45, (cos45 - cos60) / (cos30 - cos60)},
        {"outside the outer angle", 70, 0},
        {"behind the light", 180, 0},
    };
    RefCountPtr<SpotLight> light = Spot({0, 0, 0}, 2, 30, 60);
    SetFarFade(*light, 0, 100);
    for (const Case& c : cases) {
        const Vec3 way = FromDown(c.degrees);
        const Vec3 point = way * 50;
        // The surface faces the light, so only the cone and the fade weigh in.
        EXPECT_NEAR(light->IntensityAtPoint(point, kMask), 2 * 0.5f * c.expected, 1e-5f) << c.name;
        EXPECT_NEAR(light->IntensityAtSurface(point, -way, kMask), 2 * 0.5f * c.expected, 1e-5f) << c.name;
        EXPECT_NEAR(light->IntensityAtPatch(point, {1, 0, 0}, {0, 1, 0}, -way, kMask), 2 * 0.5f * c.expected,
                    1e-5f)
            << c.name;
    }
}

TEST_F(LightTest, DirectedLightsReachEverythingWithoutFades)
{
    RefCountPtr<DirectedLight> light = new DirectedLight;
    // The length of the direction carries no strength: it is normalised to (0, 0, -1), and the
    // level alone sets the brightness.
    light->SetDirection({0, 0, -2});
    light->SetLevel(1.5f);
    EXPECT_EQ(light->GetDirection(), (Vec3{0, 0, -1}));
    Vec3 direction;
    // The direction is the same wherever the point is, since this light has no position.
    light->DirectionToPoint(&direction, {1000, 5, 3});
    EXPECT_EQ(direction, (Vec3{0, 0, -1}));

    const Vec3 far{1e6f, -1e6f, 0};
    EXPECT_FLOAT_EQ(light->IntensityAtPoint(far, kMask), 1.5f);
    EXPECT_FLOAT_EQ(light->IntensityAtSurface(far, {0, 0, 1}, kMask), 1.5f);
    // A tilt of 60 degrees halves 1.5 to 0.75. Incidence counts for a directed light although
    // distance does not.
    EXPECT_FLOAT_EQ(light->IntensityAtSurface(far, {0, std::sin(kPi / 3), std::cos(kPi / 3)}, kMask), 0.75f);
    EXPECT_EQ(light->IntensityAtSurface(far, {0, 0, -1}, kMask), 0.0f);
    EXPECT_FLOAT_EQ(light->IntensityAtPatch(far, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, kMask), 1.5f);
    EXPECT_EQ(light->IntensityAtTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kMask), 0.0f);
    EXPECT_TRUE(light->FacesSurface(far, {0, 0, 1}));
    EXPECT_FALSE(light->FacesSurface(far, {0, 0, -1}));

    EXPECT_TRUE(light->AffectsSphere(far, 0, nullptr));
    EXPECT_TRUE(light->AffectsPoint(far));
    EXPECT_TRUE(light->AffectsBox(Box{far, far}, nullptr));
    Vec3 min{1, 2, 3}, max{4, 5, 6};
    // Clipping succeeds and leaves both corners alone, because there are no bounds to clip
    // against.
    EXPECT_TRUE(light->ClipCorners(min, max));
    EXPECT_EQ(min, (Vec3{1, 2, 3}));
    EXPECT_EQ(max, (Vec3{4, 5, 6}));
    Array<Terrain*> terrains;
    // Although it reaches any point, a directed light collects no terrains. Code that wants the
    // terrains it lights cannot rely on this call.
    light->CollectTerrains(terrains);
    EXPECT_TRUE(terrains.IsEmpty());

    light->SetLevel(-1);
    EXPECT_EQ(light->IntensityAtPoint(far, kMask), 0.0f);
    EXPECT_EQ(light->IntensityAtSurface(far, {0, 0, 1}, kMask), 0.0f);
}

// With a far fade, a sphere is reached if its nearest part lies within the fade's end and it
// touches the cone. At 150 a radius of 51 comes down to 99, inside the end of 100, while 49 stops
// at 101. The sphere 45 degrees off the axis is 50 * sin 15, about 12.9, from the side of the 30
// degree cone: radius 1 misses it and radius 20 does not. Without a far fade neither distance nor
// cone is tested.
TEST_F(LightTest, SpheresAreReachedWithinTheFadeAndTheCone)
{
    RefCountPtr<OmniLight> omni = Omni({0, 0, 0}, 1);
    RefCountPtr<SpotLight> spot = Spot({0, 0, 0}, 1, 10, 30);
    struct Case {
        const char* name;
        Light* light;
        bool fade;
        Vec3 centre;
        float radius;
        bool expected;
    };
    const Case cases[] = {
        {"omni without a far fade", omni.Get(), false, {1e6f, 0, 0}, 0, true},
        {"omni, sphere within the fade", omni.Get(), true, {150, 0, 0}, 51, true},
        {"omni, sphere beyond the fade", omni.Get(), true, {150, 0, 0}, 49, false},
        {"spot without a far fade, behind it", spot.Get(), false, {0, 0, 1e6f}, 0, true},
        {"spot, on the axis", spot.Get(), true, {0, 0, -50}, 1, true},
        {"spot, beside the cone", spot.Get(), true, FromDown(45) * 50, 1, false},
        {"spot, beside the cone but large", spot.Get(), true, FromDown(45) * 50, 20, true},
        {"spot, behind it", spot.Get(), true, {0, 0, 50}, 1, false},
        {"spot, around the light", spot.Get(), true, {0, 0, 5}, 6, true},
        {"spot, at the light itself", spot.Get(), true, {0, 0, 0}, 0, true},
        {"spot, beyond the fade", spot.Get(), true, {0, 0, -120}, 1, false},
    };
    for (const Case& c : cases) {
        // The table holds omni and spot lights alone, which are both point lights, so the cast
        // holds.
        auto* point = static_cast<PointLight*>(c.light);
        point->SetFarFadeEnabled(c.fade);
        // The end is set even when the fade is off, which shows that a disabled fade's distance is
        // ignored.
        point->SetFarFadeEnd(100);
        EXPECT_EQ(c.light->AffectsSphere(c.centre, c.radius, nullptr), c.expected) << c.name;
        // A sphere of radius 0 is a point, so both questions must have the same answer.
        if (c.radius == 0) {
            EXPECT_EQ(c.light->AffectsPoint(c.centre), c.expected) << c.name;
        }
    }
}

// The bounds are read after each group of changes, so a setter that failed to drop bounds made
// earlier would show up as the old box. The same two lights are kept throughout for that reason.
TEST_F(LightTest, BoundsFollowTheFadeTheConeAndEveryChange)
{
    RefCountPtr<OmniLight> omni = Omni({10, 20, 30}, 1);
    EXPECT_EQ(omni->GetBounds().min, (Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX})) << "unbounded without a far fade";
    EXPECT_EQ(omni->GetBounds().max, (Vec3{FLT_MAX, FLT_MAX, FLT_MAX}));
    SetFarFade(*omni, 10, 100);
    ExpectBox(omni->GetBounds(), Box{{-90, -80, -70}, {110, 120, 130}}, "omni");
    // A light moved after its bounds were made has them made again.
    omni->SetPosition(0, 0, 0);
    ExpectBox(omni->GetBounds(), Box{{-100, -100, -100}, {100, 100, 100}}, "moved omni");
    omni->SetFarFadeEnd(50);
    ExpectBox(omni->GetBounds(), Box{{-50, -50, -50}, {50, 50, 50}}, "omni with a shorter fade");
    omni->SetFarFadeEnabled(false);
    EXPECT_EQ(omni->GetBounds().max, (Vec3{FLT_MAX, FLT_MAX, FLT_MAX})) << "fade switched off";

    // Down -z with an outer angle of 30 degrees: half the reach sideways, the whole reach below.
    RefCountPtr<SpotLight> spot = Spot({1, 2, 3}, 1, 10, 30);
    EXPECT_EQ(spot->GetBounds().max, (Vec3{FLT_MAX, FLT_MAX, FLT_MAX})) << "unbounded spot";
    SetFarFade(*spot, 0, 100);
    // Sideways the box reaches 100 * sin 30 = 50 from the position, so x runs from -49 to 51 and y
    // from -48 to 52. Along the axis it runs from the light at z = 3 down to -97.
    ExpectBox(spot->GetBounds(), Box{{-49, -48, -97}, {51, 52, 3}}, "spot");
    spot->SetOuterAngle(90);
    // At 90 degrees the sine is 1, so the sides reach the full 100. The box still ends at the
    // light, with nothing behind it.
    ExpectBox(spot->GetBounds(), Box{{-99, -98, -97}, {101, 102, 3}}, "wider spot");
    // Turned a quarter about x the axis is +y.
    spot->SetOrientation({kPi / 2, 0, 0});
    ExpectNearVec(spot->GetSpotDirection(), {0, 1, 0}, "turned axis");
    ExpectBox(spot->GetBounds(), Box{{-99, 2, -97}, {101, 102, 103}}, "turned spot");
    spot->SetInnerAngle(5);
    spot->SetOuterAngle(30);
    // The axis is now +y, so y keeps the full reach from 2 to 102 and the 50 sideways applies to x
    // and z.
    ExpectBox(spot->GetBounds(), Box{{-49, 2, -47}, {51, 102, 53}}, "turned, narrower spot");
}

TEST_F(LightTest, TheSpotsOrientationPlacesItsConeAtItsPosition)
{
    RefCountPtr<SpotLight> spot = new SpotLight;
    spot->SetPosition({5, 6, 7});
    spot->SetOrientation({0, 0, 0});
    EXPECT_EQ(spot->GetSpotDirection(), (Vec3{0, 0, -1}));
    Vec3 at;
    spot->GetTransform().GetTranslation(&at);
    EXPECT_EQ(at, (Vec3{5, 6, 7}));
    // Turning the spot must rebuild its transform without losing the position set before. A
    // quarter turn about y carries (0, 0, -1) to (-1, 0, 0).
    spot->SetOrientation({0, kPi / 2, 0});
    ExpectNearVec(spot->GetSpotDirection(), {-1, 0, 0}, "a quarter about y");
    spot->GetTransform().GetTranslation(&at);
    EXPECT_EQ(at, (Vec3{5, 6, 7}));
}

TEST_F(LightTest, BoxesAreReachedAndClippedWithinTheBounds)
{
    // Terrains are only compared here.
    Terrain* listed = reinterpret_cast<Terrain*>(0x1000);
    // Never a real object: the address serves as an identity for the filter and must not be
    // dereferenced.
    Terrain* other = reinterpret_cast<Terrain*>(0x2000);
    RefCountPtr<OmniLight> light = Omni({0, 0, 0}, 1);
    SetFarFade(*light, 0, 10);
    const Box touching{{10, -1, -1}, {12, 1, 1}};
    const Box apart{{10.5f, -1, -1}, {12, 1, 1}};
    EXPECT_TRUE(light->AffectsBox(touching, nullptr)) << "boxes that touch overlap";
    EXPECT_FALSE(light->AffectsBox(apart, nullptr));

    // Two sides stick out of the light's box of 10 around the origin: z from -20 is cut to -10 and
    // x from 20 to 10. A box that misses is not changed, so callers must look at the result before
    // using it.
    Box clipped{{5, 5, -20}, {20, 6, 0}};
    EXPECT_TRUE(light->ClipBox(clipped));
    ExpectBox(clipped, Box{{5, 5, -10}, {10, 6, 0}}, "clipped");
    Box missed = apart;
    EXPECT_FALSE(light->ClipBox(missed));
    ExpectBox(missed, apart, "left as it was");

    Array<Terrain*> list;
    list.Add(listed);
    // The flags say, in order, whether the list limits lighting, whether it limits shadows, and
    // whether it names the terrains to take or those to leave out. The light swaps arrays with the
    // caller, so the caller's array is no longer the list just passed.
    light->SetTerrainList(list, true, false, true);
    EXPECT_TRUE(list.IsEmpty()) << "the former list comes back";
    EXPECT_TRUE(light->AffectsBox(touching, listed));
    EXPECT_FALSE(light->AffectsBox(touching, other));
    // With no terrain given there is nothing to filter, and the boxes alone decide.
    EXPECT_TRUE(light->AffectsBox(touching, nullptr));
    // A list that does not limit lighting lets every terrain through.
    light->SetTerrainList(list, false, false, true);
    // The light now holds the empty array from the first swap, and the list went back to the
    // caller. With the lighting limit off, neither that nor the flag to include matters.
    EXPECT_TRUE(light->AffectsBox(touching, other));
}

TEST_F(LightTest, TheTerrainListIsSortedAndCopiedWithTheLight)
{
    // Declared before the lights, so it is still there when the lights that carry a name from it
    // are released.
    SymbolScope symbols;
    Terrain* pointers[] = {reinterpret_cast<Terrain*>(0x3000), reinterpret_cast<Terrain*>(0x1000),
                           reinterpret_cast<Terrain*>(0x2000)};
    RefCountPtr<SpotLight> spot = Spot({1, 2, 3}, 0.5f, 10, 20);
    SetFarFade(*spot, 5, 50);
    spot->SetName(Name("lamp"));
    spot->SetColor({1, 0.5f, 0.25f, 1});
    spot->SetCastShadow(true);
    Array<Terrain*> list;
    for (Terrain* terrain : pointers)
        list.Add(terrain);
    spot->SetTerrainList(list, true, true, false);
    ASSERT_EQ(spot->GetTerrainList().Count(), 3);
    // The list is ordered by address, not by insertion: 0x1000 was added second and comes first,
    // and 0x3000 was added first and comes last.
    EXPECT_EQ(spot->GetTerrainList()[0], pointers[1]);
    EXPECT_EQ(spot->GetTerrainList()[2], pointers[0]);
    EXPECT_FALSE(spot->PassesTerrainFilter(pointers[2])) << "listed, and the list excludes";
    EXPECT_TRUE(spot->PassesTerrainFilter(reinterpret_cast<Terrain*>(0x4000)));

    RefCountPtr<Light> copy = spot->Clone();
    auto* clone = static_cast<SpotLight*>(copy.Get());
    EXPECT_EQ(clone->GetType(), Light::kSpot);
    EXPECT_EQ(clone->GetName(), Name("lamp"));
    EXPECT_EQ(clone->GetLevel(), 0.5f);
    EXPECT_EQ(clone->GetColor(), (Vec4{1, 0.5f, 0.25f, 1}));
    EXPECT_TRUE(clone->GetCastShadow());
    EXPECT_TRUE(clone->GetTerrainListLimitsShadows());
    EXPECT_EQ(clone->GetTerrainList().Count(), 3);
    // The clone has a list of its own, so replacing one light's list leaves the other's alone.
    EXPECT_NE(&clone->GetTerrainList(), &spot->GetTerrainList());
    EXPECT_EQ(clone->GetPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(clone->GetSpotDirection(), spot->GetSpotDirection());
    // 15 degrees lies between the angles 10 and 20, and a distance of 20 lies inside the fade from
    // 5 to 50. The intensity therefore depends on level, cone and fade together, and a value lost
    // in the copy would change it.
    const Vec3 point = FromDown(15) * 20 + Vec3{1, 2, 3};
    EXPECT_EQ(clone->IntensityAtPoint(point, kMask), spot->IntensityAtPoint(point, kMask));
    ExpectBox(clone->GetBounds(), spot->GetBounds(), "cloned bounds");
}

// The number passed to DrawDebug is a stamp. A light already drawn under it is skipped, so a light
// met several times in one view is drawn once. The second call with 7 adds nothing, and 8 draws
// both shapes again.
TEST_F(LightTest, DebugShapesAreDrawnOncePerViewStamp)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    RefCountPtr<OmniLight> omni = Omni({1, 2, 3}, 1);
    omni->SetColor({1, 0, 0, 1});
    RefCountPtr<SpotLight> spot = Spot({4, 5, 6}, 1, 60, 80);
    spot->SetColor({0, 1, 0, 1});
    RefCountPtr<DirectedLight> directed = new DirectedLight;
    vyk::LightSet set;
    set.Add(omni.Get());
    set.Add(spot.Get());
    set.Add(directed.Get());
    // Adding a light again returns the place of the one already held, here the first.
    EXPECT_EQ(set.Add(omni.Get()), set.GetLights().begin()) << "a light is held once";
    EXPECT_EQ(set.GetLights().Count(), 3);

    set.DrawDebug(7);
    set.DrawDebug(7);
    vyk::Array<const vyk::RenderCall*> spheres = device.CallsOf(vyk::RenderOp::DrawSphere);
    vyk::Array<const vyk::RenderCall*> cones = device.CallsOf(vyk::RenderOp::DrawCone);
    ASSERT_EQ(spheres.Count(), 1);
    ASSERT_EQ(cones.Count(), 1);
    EXPECT_EQ(device.Calls().Count(), 2) << "the directed light draws nothing";
    EXPECT_EQ(spheres[0]->PointAt(0), (Vec3{1, 2, 3}));
    // A sphere's recorded values are its centre, its radius at index 3, then its colour.
    EXPECT_EQ(spheres[0]->values[3], 10.0);
    EXPECT_EQ(spheres[0]->ColorAt(4), (Vec4{1, 0, 0, 1}));
    // The cone: its transform's sixteen entries, then base radius 20 sin 60 and height 20 cos 60.
    EXPECT_NEAR(cones[0]->values[16], 20 * std::sin(kPi / 3), 1e-4);
    EXPECT_NEAR(cones[0]->values[17], 10, 1e-4);
    EXPECT_EQ(cones[0]->PointAt(12), (Vec3{4, 5, 6}));
    EXPECT_EQ(cones[0]->ColorAt(18), (Vec4{0, 1, 0, 1}));

    set.DrawDebug(8);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawSphere).Count(), 2);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawCone).Count(), 2);
    // The device is a local variable, so the global pointer to it is dropped before it goes.
    vyk::RenderDevice::SetInstance(nullptr);
}

// The point is projected onto the plane when it falls inside the triangle, otherwise the closest
// point on the edges is taken. From (10, 10, 3) the long edge x + y = 10 is nearest at (5, 5, 0),
// and from (-5, -5, 1) the nearest edge point is the corner at the origin.
TEST_F(LightTest, TheNearestPointOfATriangleIsInsideOrOnAnEdge)
{
    struct Case {
        const char* name;
        Vec3 p, a, b, c, normal;
        Vec3 expected;
    };
    const Vec3 up{0, 0, 1};
    const Case cases[] = {
        {"above the inside", {2, 2, 9}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, up, {2, 2, 0}},
        {"on a corner", {0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, up, {0, 0, 0}},
        {"beside the long edge", {10, 10, 3}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, up, {5, 5, 0}},
        {"beyond a corner", {-5, -5, 1}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, up, {0, 0, 0}},
        {"beside the bottom edge", {4, -3, -2}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, up, {4, 0, 0}},
        {"facing +x, inside", {5, 2, 2}, {0, 0, 0}, {0, 10, 0}, {0, 0, 10}, {1, 0, 0}, {0, 2, 2}},
        // Facing -x the largest signed component is not x, so the 2-D test has no area and the answer
        // is the nearest edge point even for a point in front of the inside.
        {"facing -x, in front of the inside", {-5, 2, 3}, {0, 0, 0}, {0, 0, 10}, {0, 10, 0}, {-1, 0, 0},
         {0, 0, 3}},
    };
    for (const Case& c : cases)
        ExpectNearVec(vyk::NearestPointOfTriangle(c.p, c.a, c.b, c.c, c.normal), c.expected, c.name);
}

// Occlusion against the collision fixtures' wall: x = 10, y from -20 to 20, z from 0 to 20, facing -x.
class LightOcclusionTest : public LightTest {
protected:
    // No far fade is set, so at level 1 the intensity at a point is 1 when it is lit and 0 when
    // the wall blocks it. The tests below rely on that to read occlusion from intensities.
    RefCountPtr<OmniLight> ShadowCaster(const Vec3& position)
    {
        RefCountPtr<OmniLight> light = Omni(position, 1);
        light->SetCastShadow(true);
        return light;
    }

    collisiontest::CollisionWorld world{collisiontest::CollisionWorld::kStaticGroup};
};

TEST_F(LightOcclusionTest, SampleModesCountTheBlockedCornersOfAPatch)
{
    // From (0, 0, 10) a line to x = 20 crosses the wall at half the height it reaches beyond 10, so it
    // passes over the wall for points above z = 30.
    struct Case {
        const char* name;
        Vec3 point, edgeA, edgeB;
        float mode1, mode2, mode3;
    };
    // The line over the wall's top edge at x = 10, z = 20 rises 10 in the first 10 units and so
    // reaches z = 30 at x = 20. In these rows mode 1 lights the patch when all samples pass over,
    // mode 2 as soon as one does, and mode 3 by the share that does: one of four gives 0.25, two
    // give 0.5.
    const Case cases[] = {
        {"all four blocked", {20, 0, 10}, {0, 4, 0}, {0, 0, 4}, 0, 0, 0},
        {"one sample over the wall", {20, 0, 26}, {0, 0, 12}, {0, 4, 0}, 0, 1, 0.25f},
        {"two samples over the wall", {20, 0, 29}, {0, 0, 8}, {0, 0, 12}, 0, 1, 0.5f},
        {"all over the wall", {20, 0, 40}, {0, 4, 0}, {0, 0, 4}, 1, 1, 1},
    };
    RefCountPtr<OmniLight> light = ShadowCaster({0, 0, 10});
    for (const Case& c : cases) {
        // Indexed by mode. Modes 0 and 4 give 1 for a fully blocked patch too, so they do not test
        // occlusion.
        const float expected[] = {1, c.mode1, c.mode2, c.mode3, 1};
        for (int32_t mode = 0; mode <= 4; ++mode) {
            LightSampling::Current().lightSampleMode = mode;
            EXPECT_FLOAT_EQ(light->ShadowFactor(c.point, c.edgeA, c.edgeB, kMask), expected[mode])
                << c.name << ", mode " << mode;
        }
    }
    LightSampling::Current().lightSampleMode = 3;
    // The patch is the fully blocked one of the first row, so a factor of 1 can come only from the
    // light casting no shadow.
    light->SetCastShadow(false);
    EXPECT_EQ(light->ShadowFactor({20, 0, 10}, {0, 4, 0}, {0, 0, 4}, kMask), 1.0f) << "without castShadow";
}

TEST_F(LightOcclusionTest, IntensitiesTestOcclusionOnlyForShadowCastersUnderASampleMode)
{
    // The test point moves 12 toward the light: from x = 30 it stays behind the wall, from x = 20 it
    // comes out in front of it.
    struct Case {
        const char* name;
        bool castShadow;
        int32_t mode;
        Vec3 point;
        bool lit;
    };
    // From x = 30 the moved point is at 18, still behind the wall at 10. From x = 20 it is at 8,
    // on the light's side, so a point close behind a blocker counts as lit.
    const Case cases[] = {
        {"behind the wall", true, 1, {30, 0, 10}, false},
        {"behind the wall, mode 3", true, 3, {30, 0, 10}, false},
        {"behind the wall, no sample mode", true, 0, {30, 0, 10}, true},
        {"behind the wall, mode 4", true, 4, {30, 0, 10}, true},
        {"behind the wall, no shadows", false, 1, {30, 0, 10}, true},
        {"just behind the wall", true, 1, {20, 0, 10}, true},
        {"in front of the wall", true, 1, {5, 0, 10}, true},
    };
    for (const Case& c : cases) {
        LightSampling::Current().lightSampleMode = c.mode;
        RefCountPtr<OmniLight> light = ShadowCaster({0, 0, 10});
        light->SetCastShadow(c.castShadow);
        EXPECT_EQ(light->IntensityAtPoint(c.point, kMask) > 0, c.lit) << c.name;
        // IsShadowed does not move the point itself, so the test subtracts the 12 first. It also
        // honours the shadow switch and the sample mode, which is why it must agree with the
        // intensity in all rows.
        EXPECT_EQ(light->IsShadowed(c.point - Vec3{12, 0, 0}, kMask), !c.lit) << c.name;
    }
    LightSampling::Current().lightSampleMode = 1;
    RefCountPtr<OmniLight> light = ShadowCaster({0, 0, 10});
    // Both normals face the light, so incidence cannot be the cause of the 0: the wall is.
    EXPECT_EQ(light->IntensityAtSurface({40, 0, 10}, {-1, 0, 0}, kMask), 0.0f);
    EXPECT_EQ(light->IntensityAtPatch({40, 0, 10}, {0, 2, 0}, {0, 0, 2}, {-1, 0, 0}, kMask), 0.0f);
    EXPECT_EQ(light->IntensityAtPoint({30, 0, 10}, 0x8), 1.0f) << "a mask that leaves the wall out";
}

TEST_F(LightOcclusionTest, OnlyWhatTheTerrainListLetsBlockBlocks)
{
    LightSampling::Current().lightSampleMode = 1;
    // A terrain pillar, a solid sphere of radius 4, stands behind the wall, which is no terrain: a list
    // that limits shadows lets the probe go on past the wall to the pillar.
    DeferredDeleter* deleter = DeferredDeleter::Create();
    RefCountPtr<vyk::Model> rock = new vyk::RigidModel(Name("rock"), nullptr, nullptr,
                                                       collisiontest::SphereModel(4, vyk::kCollisionSolid),
                                                       vyk::KeywordTable());
    vyk::Matrix place;
    place.SetTranslation({25, 0, 10});
    // The sphere spans x from 21 to 29, between the wall at 10 and the tested point at 40. Nothing
    // here adds it to the collision world by hand; constructing the terrain is enough for it to
    // block.
    RefCountPtr<Terrain> pillar = new Terrain(Name("pillar"), place, place, nullptr, rock.Get(), nullptr, 0);
    Terrain* other = reinterpret_cast<Terrain*>(0x1000);
    struct Case {
        const char* name;
        Terrain* listed;
        bool limitsShadows;
        bool includes;
        bool occluded;
    };
    // An empty list blocks as if there were no limit, even with both flags on. Once a limiting
    // list has an entry, the wall no longer blocks and the pillar decides: it blocks when listed
    // to block, or when left off a list of terrains not to block.
    const Case cases[] = {
        {"no list", nullptr, true, true, true},
        {"a list that does not limit shadows", other, false, true, true},
        {"the pillar listed to block", pillar.Get(), true, true, true},
        {"the pillar listed not to block", pillar.Get(), true, false, false},
        {"another terrain listed to block", other, true, true, false},
        {"another terrain listed not to block", other, true, false, true},
    };
    for (const Case& c : cases) {
        RefCountPtr<OmniLight> light = ShadowCaster({0, 0, 10});
        Array<Terrain*> list;
        if (c.listed)
            list.Add(c.listed);
        light->SetTerrainList(list, false, c.limitsShadows, c.includes);
        EXPECT_EQ(light->IsOccluded({40, 0, 10}, {0, 0, 10}, kMask), c.occluded) << c.name;
        EXPECT_EQ(light->IntensityAtPoint({40, 0, 10}, kMask) == 0, c.occluded) << c.name;
    }
    // The terrain and then its model are released while the deleter still exists, since it is
    // destroyed on the last line.
    pillar = nullptr;
    rock = nullptr;
    (void)deleter;
    DeferredDeleter::Destroy();
}

TEST_F(LightOcclusionTest, ProbingOnPastTheWallStopsAtThePoint)
{
    LightSampling::Current().lightSampleMode = 1;
    // The far face of a slab behind the wall, at x = 11 facing +x. The point, at x = 10.5, lies between
    // the two: the probe past the wall starts beyond the point, where a probe back to the point would
    // meet the far face at its start, again and again.
    collisiontest::Mesh mesh;
    mesh.vertices = {{11, -20, 0}, {11, 20, 0}, {11, 20, 20}, {11, -20, 20}};
    // Both triangles run counter-clockwise seen from +x, which makes the face look away from the
    // light.
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(0, 2, 3);
    std::unique_ptr<vyk::CollisionModel> model(mesh.Build());
    collisiontest::Body slab;
    world.Manager().Add(&slab, model.get(), vyk::kCategoryStatic | vyk::kCategoryStaticGeometry, 0, "slab", 0);

    RefCountPtr<OmniLight> light = ShadowCaster({0, 0, 10});
    Array<Terrain*> list;
    list.Add(reinterpret_cast<Terrain*>(0x1000));
    // The list limits shadows to a terrain that is not in the world, so the wall cannot block and
    // the probe has to go on past it.
    light->SetTerrainList(list, false, true, true);
    EXPECT_FALSE(light->IsOccluded({10.5f, 0, 10}, {0, 0, 10}, kMask));
    // The slab and its model are locals and the world is a member of the fixture, so the body must
    // leave the world before the test returns.
    world.Manager().Remove(&slab);
}

// A directed light has no position to probe from, so the probe starts at the far side of the world
// against the light's direction. Without an extent there is no such start, and the light counts as
// unblocked even behind the wall.
TEST_F(LightOcclusionTest, DirectedLightsAreBlockedFromTheFarEndOfTheWorld)
{
    LightSampling::Current().lightSampleMode = 1;
    RefCountPtr<DirectedLight> light = new DirectedLight;
    light->SetDirection({1, 0, 0});
    light->SetLevel(1);
    light->SetCastShadow(true);
    vyktest::ScopedService<vyk::CellManager> manager;
    EXPECT_EQ(light->IntensityAtPoint({30, 0, 10}, kMask), 1.0f) << "a world without extent";

    // A group of one cell 200 wide gives the world its extent.
    vyk::Space space;
    RefCountPtr<CellGroup> group = new CellGroup(Name("level"));
    RefCountPtr<Cell> cell = MakeCell("hall", Box{{-100, -100, -100}, {100, 100, 100}});
    group->AddCell(cell.Get());
    group->SetSpace(&space);
    // Registering the group makes its cell known to the manager. The same point that was lit
    // before is now dark.
    group->Register(manager.Get());
    EXPECT_EQ(light->IntensityAtPoint({30, 0, 10}, kMask), 0.0f);
    EXPECT_EQ(light->IntensityAtSurface({40, 0, 10}, {-1, 0, 0}, kMask), 0.0f);
    EXPECT_EQ(light->IntensityAtPoint({5, 0, 10}, kMask), 1.0f);
    // Parallel rays at height 30 pass over the wall's top at 20. An omni light at (0, 0, 10) would
    // cross the wall at about 16.7 on the way to this point and be blocked.
    EXPECT_EQ(light->IntensityAtPoint({30, 0, 30}, kMask), 1.0f);
}

class LightTerrainTest : public CellWorldFixture {
protected:
    // Runs after the test's own terrains and cells have been released, as locals of the test body
    // go before the fixture does.
    ~LightTerrainTest() override { DeferredDeleter::Destroy(); }

    // The cell, registered, with the terrains.
    RefCountPtr<Cell> CellWith(const char* name, std::initializer_list<Terrain*> terrains)
    {
        RefCountPtr<Cell> cell = MakeCell(name, Around({0, 0, 0}));
        for (Terrain* terrain : terrains)
            cell->AddTerrain(terrain);
        // CollectTerrains takes no cells as an argument, so the light can find these terrains only
        // through registered cells. The caller keeps the returned pointer for as long as the cell
        // is needed.
        cell->Register(manager.Get());
        return cell;
    }

    DeferredDeleter* deleter = DeferredDeleter::Create();
    BoxTerrains terrains;
};

// One terrain stands in both cells, so collecting cell by cell would list it twice without a
// check. The far terrain's box starts at x = 49.5, well outside the reach of 10.
TEST_F(LightTerrainTest, TerrainsInReachAreCollectedOnceThroughTheFilter)
{
    RefCountPtr<Terrain> shared = terrains.At("shared", {0, 0, 0});
    RefCountPtr<Terrain> near = terrains.At("near", {5, 0, 0});
    RefCountPtr<Terrain> far = terrains.At("far", {50, 0, 0});
    RefCountPtr<Cell> hall = CellWith("hall", {shared.Get(), near.Get(), far.Get()});
    RefCountPtr<Cell> crypt = CellWith("crypt", {shared.Get()});

    struct Case {
        const char* name;
        bool listNear;
        bool includes;
        std::vector<Terrain*> expected;
    };
    // An empty list still filters here: as terrains to take it lets none through, and as terrains
    // to leave it lets all in reach through. This differs from shadows, where an empty list sets
    // no limit.
    const Case cases[] = {
        {"an empty list of terrains to take", false, true, {}},
        {"an empty list of terrains to leave", false, false, {shared.Get(), near.Get()}},
        {"near taken", true, true, {near.Get()}},
        {"near left", true, false, {shared.Get()}},
    };
    for (const Case& c : cases) {
        RefCountPtr<OmniLight> light = Omni({0, 0, 0}, 1);
        SetFarFade(*light, 0, 10);
        Array<Terrain*> list;
        if (c.listNear)
            list.Add(near.Get());
        // The filter applies whether or not the list limits lighting.
        light->SetTerrainList(list, false, false, c.includes);
        Array<Terrain*> out;
        light->CollectTerrains(out);
        std::vector<Terrain*> found(out.begin(), out.end());
        // Both sides are sorted by address because the order of collection is not part of what is
        // tested. A duplicate would still make them differ.
        std::sort(found.begin(), found.end());
        std::vector<Terrain*> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.name;
    }
    // The cone points down -z while two of the terrains stand off along x. All three are collected
    // all the same, because without a far fade the cone is not looked at.
    RefCountPtr<SpotLight> spot = Spot({0, 0, 0}, 1, 10, 20);
    Array<Terrain*> out;
    spot->CollectTerrains(out);
    EXPECT_EQ(out.Count(), 3) << "unbounded without a far fade";
}

} // namespace
