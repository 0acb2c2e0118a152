// The test region drawn through its portals by the render device over OpenGL (Mesa's software rasteriser
// in CI) and read back: the camera stands in the nave, 384 units from the yard door, looking through it.
// The region's models draw through their material, dark without lights on the device; a white wall drawn
// straight into the frame stands at the far end of the yard.

#include "vykScene/world/PortalWalk.h"

#include "tests/support/GlWorldScene.h"
#include "vykRender/pc/DeviceVertex.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/placement/Drawable.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/EnvironmentBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using celltest::Name;
using vyk::Cell;

// A wall across the far end of the yard, drawn straight into the device's frame as a white quad in view
// space 640 units deep, fogged by the device's fog.
class FarWall final : public vyk::Drawable {
public:
    explicit FarWall(vyk::GlRenderDevice& device) : m_device(device) {}

    void Draw(int32_t) override
    {
        vyk::FrameBatcher& batcher = m_device.Batcher();
        uint8_t* write = nullptr;
        int32_t first = 0;
        if (!batcher.GetVertexCursorForState(0, 4, &write, &first))
            return;
        const float corners[4][2] = {{-640, -64}, {640, -64}, {-640, 192}, {640, 192}};
        auto* vertices = reinterpret_cast<vyk::ColoredVertex*>(write);
        for (int32_t k = 0; k < 4; ++k)
            vertices[k] = {corners[k][0], corners[k][1], 640, 0xFFFFFFFF, 0, 0};
        vyk::DrawBatch* batch = nullptr;
        uint16_t* indices = batcher.GetBatchForState(0, 6, &batch);
        const uint16_t n = uint16_t(first);
        const uint16_t quad[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1),
                                  uint16_t(n + 3)};
        std::copy(quad, quad + 6, indices);
        batcher.CommitBatch(batch, indices + 6, 640);
        batcher.AdvanceVertexCursorForState(0, write + 4 * sizeof(vyk::ColoredVertex));
    }

private:
    vyk::GlRenderDevice& m_device;
};

class WorldPictureTest : public GlWorldSceneFixture {
protected:
    void SetUpWorld() override
    {
        celltest::CopyGameFile(scratch, "/resources/levels/testcrypt/testcrypt.chn");
        celltest::CopyGameFile(scratch, "/resources/models/boxcreature/boxcreature.chn");
        StartEngine({EngineService::Collision, EngineService::Cells, EngineService::EnvironmentBlend});
        group = vyk::CellManager::Instance()->GetCellGroup(Name("testcrypt"));
        ASSERT_TRUE(group) << log.All();
        group->SetSpace(&space);
        nave = vyk::CellManager::Instance()->FindCell(Name("nave"));
        yard = vyk::CellManager::Instance()->FindCell(Name("yard"));
        stair = vyk::CellManager::Instance()->FindCell(Name("stair"));
        ASSERT_TRUE(nave && yard && stair);
        // 64 units above the floor, looking along -y, z up.
        camera.LookAt({0, 384, 64}, {0, 0, 64}, {0, 0, 1});
    }

    // One view of the world as the game camera draws it, the environment applied, and the frame read back.
    void View()
    {
        render->BeginFrame();
        vyk::RenderView(&viewport, &camera, &space, nullptr, nullptr, true, nullptr);
        DrawFrame();
    }

    vyk::Space space;
    Cell* nave = nullptr;
    Cell* yard = nullptr;
    Cell* stair = nullptr;
};

} // namespace

TEST_F(WorldPictureTest, TheYardIsSeenThroughItsDoorInTheNavesFogAndNotOnceTheDoorCloses)
{
    // The nave's environment: a purple background (half strength on the device) and a green fog that
    // covers 60 percent of the wall, 640 units deep.
    nave->SetBackgroundColor({0.5f, 0.25f, 1, 1});
    vyk::FogSettings fog;
    fog.enabled = true;
    fog.start = 160;
    fog.end = 960;
    fog.color = {0, 1, 0, 1};
    nave->SetFogRecord(fog);
    FarWall wall(*render);
    vyk::PlacementCell* in = yard;
    wall.SetCells(&in, 1);
    // The first view sets the blend's targets, which its update reaches.
    View();
    vyk::EnvironmentBlend::Instance()->Update(1.0f / 30);

    const uint32_t background = 0x402080;
    const uint32_t fogged = 0x66B366;
    struct Case {
        bool open;
        uint32_t wallPixel;
        int32_t terrains;
    };
    for (const Case& c : {Case{true, fogged, 12}, Case{false, background, 8}}) {
        // Both doorways of the wall between nave and yard open and close together.
        nave->GetPortalByName(Name("yard_door"))->SetOpen(c.open);
        nave->GetPortalByName(Name("yard_gate_door"))->SetOpen(c.open);
        vyk::CellManager::Instance()->ResetDrawnFlags(&space);
        render->Counters() = vyk::RenderCounters();
        View();
        EXPECT_EQ(yard->IsDrawn(), c.open);
        EXPECT_TRUE(nave->IsDrawn());
        EXPECT_FALSE(stair->IsDrawn()) << "its door is behind the camera";
        EXPECT_EQ(render->Counters().terrainCount, c.terrains) 
                                                            << "the nave's eight drawn terrains (the gate's barrier is not drawn); the yard's "
                                                               "floor, its pit, its walls and the wall to the nave, which both list";
        ExpectPixelNear(frame, kFrameWidth, 320, 220, c.wallPixel, 4, c.open ? "the wall in fog" : "no wall");
        ExpectPixelNear(frame, kFrameWidth, 320, 100, background, 4, "above the wall, no cell");
        const uint32_t floor = frame[size_t(400 * kFrameWidth + 320)];
        int32_t apart = 0;
        for (int32_t shift : {16, 8, 0})
            apart = std::max(apart, std::abs(int32_t(floor >> shift & 255) - int32_t(background >> shift & 255)));
        EXPECT_GT(apart, 16) << "the nave's floor is drawn: " << std::hex << (floor & 0xFFFFFF);
    }
}
