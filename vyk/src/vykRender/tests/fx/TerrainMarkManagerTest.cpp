/*
 * Checks where TerrainMarkManager puts the four corners of a ground mark, how it assigns their
 * texture coordinates, and when it refuses a mark. The geometry tests go through Mark, which uses
 * the overload that fills the fixture's corner and uv arrays. The request tests use the overloads
 * that take texture names and answer true or false. Corners run near left, far left, near right,
 * far right, so 0 to 1 is the length and 0 to 2 the width.
 */
#include "vykRender/fx/TerrainMarkManager.h"

#include "vykRender/texture/PixmapManager.h"
#include "vykRender/tests/fx/FxFakes.h"

#include <gtest/gtest.h>

#include <cmath>

using vyk::MarkUV;
using vyk::TerrainMarkManager;
using vyk::Vec3;

namespace {

class TerrainMarkManagerTest : public ::testing::Test {
protected:
    TerrainMarkManagerTest()
    {
        // The world member is complete before this body runs, so its device and symbols are in
        // place when the manager and the textures are made.
        manager = TerrainMarkManager::Create(0);
        vyk::PixmapManager* pixmaps = vyk::CreatePixmapManager();
        for (vyk::RefCountPtr<vyk::Pixmap>& texture : textures) {
            texture = new rendertest::FakePixmap;
            // The address tells the two elements apart: the first becomes footprint and the other
            // footprint_wet, the names the requests below look up.
            texture->SetName(vyk::Symbol::FromText(&texture == &textures[0] ? "footprint" : "footprint_wet"));
            pixmaps->Add(texture.Get());
        }
    }
    ~TerrainMarkManagerTest() override
    {
        for (vyk::RefCountPtr<vyk::Pixmap>& texture : textures) {
            // Each texture leaves the pixmap manager before its reference is dropped and before
            // that manager is destroyed.
            vyk::GetPixmapManager()->Remove(texture.Get());
            texture = nullptr;
        }
        vyk::DestroyPixmapManager();
        TerrainMarkManager::Destroy();
    }

    // A mark on the ground at (10, 20, 0).
    void Mark(float heading = 0.0f, bool flipU = false, bool flipV = false, Vec3 normal = {0, 0, 1})
    {
        manager->AddMark({10, 20, 0}, normal, flipU, flipV, 4.0f, 6.0f, heading, corners, uvs);
    }

    fxtest::FxWorld world;
    vyk::RefCountPtr<vyk::Pixmap> textures[2];
    TerrainMarkManager* manager;
    Vec3 corners[TerrainMarkManager::kCornerCount];
    MarkUV uvs[TerrainMarkManager::kCornerCount];
};

TEST_F(TerrainMarkManagerTest, OnFlatGroundTheMarkIsAnAxisAlignedRectangleOneUnitUp)
{
    Mark();
    // The given point is the middle of the near edge, not of the rectangle: width 4 gives x from
    // 10 - 2 to 10 + 2, and length 6 runs y from 20 to 26.
    const Vec3 expected[4] = {{8, 20, 1}, {8, 26, 1}, {12, 20, 1}, {12, 26, 1}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
}

TEST_F(TerrainMarkManagerTest, FlipsSwapTheTextureSides)
{
    struct Case {
        bool flipU;
        bool flipV;
        MarkUV nearLeft;
        MarkUV farRight;
    } cases[] = {
        {false, false, {0, 0}, {1, 1}},
        {true, false, {1, 0}, {0, 1}},
        {false, true, {0, 1}, {1, 0}},
        {true, true, {1, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        Mark(0.0f, c.flipU, c.flipV);
        EXPECT_EQ(uvs[0].u, c.nearLeft.u);
        EXPECT_EQ(uvs[0].v, c.nearLeft.v);
        EXPECT_EQ(uvs[3].u, c.farRight.u);
        EXPECT_EQ(uvs[3].v, c.farRight.v);
        // u depends on the left or right side only and v on the near or far end only, so corners 0
        // and 1 share u while 0 and 2 share v.
        EXPECT_EQ(uvs[1].u, uvs[0].u);
        EXPECT_EQ(uvs[2].v, uvs[0].v);
    }
}

TEST_F(TerrainMarkManagerTest, TheHeadingTurnsTheMarkAboutItsCentre)
{
    Mark(1.0f);
    Vec3 along{0.0f, 6.0f, 0.0f};
    along.RotateZ(1.0f);
    Vec3 run = corners[1] - corners[0];
    EXPECT_NEAR(run.x, along.x, 1e-4f);
    EXPECT_NEAR(run.y, along.y, 1e-4f);
    EXPECT_NEAR(run.z, 0.0f, 1e-4f);
    // The turn is about the middle of the near edge, which stays at (10, 20) while the far edge
    // swings round it.
    Vec3 nearMiddle = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(nearMiddle.x, 10.0f, 1e-4f);
    EXPECT_NEAR(nearMiddle.y, 20.0f, 1e-4f);
}

TEST_F(TerrainMarkManagerTest, OnASlopeTheMarkLiesAlongTheSurface)
{
    // All are unit normals, for example 0.36 + 0.64 = 1. They include downward ones and level ones
    // as on a wall, where an upward direction cannot be taken for granted.
    const Vec3 normals[] = {{0.6f, 0.0f, 0.8f},  {0.0f, 0.6f, 0.8f},   {-0.48f, 0.36f, 0.8f},
                            {0.0f, -0.8f, 0.6f}, {0.6f, 0.0f, -0.8f},  {0.48f, -0.36f, -0.8f},
                            {0.0f, 1.0f, 0.0f},  {0.0f, -1.0f, 0.0f}};
    for (const Vec3& n : normals) {
        for (float heading : {0.0f, 0.7f}) {
            Mark(heading, false, false, n);
            // The lift of one unit goes along the normal, not straight up. For flat ground this
            // gives the z of 1 seen in the first test.
            Vec3 centre = Vec3{10, 20, 0} + n;
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR((corners[i] - centre).Dot(n), 0.0f, 1e-4f) << n.x << "," << n.y << " corner " << i;
            // The edges keep their full 6 and 4 on a slope, so the mark is laid onto the surface
            // and not projected down on it, which would stretch it.
            EXPECT_NEAR((corners[1] - corners[0]).Length(), 6.0f, 1e-4f);
            EXPECT_NEAR((corners[2] - corners[0]).Length(), 4.0f, 1e-4f);
        }
    }
}

TEST_F(TerrainMarkManagerTest, TextureRequestsAnswerWhetherTheMarkWasMade)
{
    const Vec3 up{0, 0, 1};
    auto request = [&](const char* texture, float width, float length) {
        return manager->AddMark(texture, {10, 20, 0}, up, false, false, width, length, 0.0f);
    };
    EXPECT_TRUE(request("footprint", 4, 6));
    // A zero width or length, or a name with no registered texture, makes no mark.
    EXPECT_FALSE(request("footprint", 0, 6));
    EXPECT_FALSE(request("footprint", 4, 0));
    EXPECT_FALSE(request("missing", 4, 6));

    EXPECT_TRUE(manager->AddMark("footprint", "footprint_wet", {0, 0, 0}, up, false, false, 4, 6, 0));
    // With two textures both have to be found; one good name does not carry the other.
    EXPECT_FALSE(manager->AddMark("footprint", "missing", {0, 0, 0}, up, false, false, 4, 6, 0));

    // A flag of 1 switches marks off and 0 switches them on again. While they are off, a request
    // that succeeded before is refused.
    TerrainMarkManager::OnDisableFlagChanged(1, 19);
    EXPECT_FALSE(manager->IsEnabled());
    EXPECT_FALSE(request("footprint", 4, 6));
    TerrainMarkManager::OnDisableFlagChanged(0, 19);
    EXPECT_TRUE(request("footprint", 4, 6));
}

} // namespace
