#include "game/core/CommonSoundPath.h"

#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/tests/world/CellWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace commonsoundpathtest {

using namespace celltest;

// Two halls of the common space side by side, east (x 0 to 10) and west (x 10 to 20), joined by one door
// 15 units aside of the line between their middles.
class CommonSoundPathTest : public ::testing::Test {
protected:
    CommonSoundPathTest()
    {
        group->SetSpace(CommonSpaceManager::Common());
        group->Register(cells.Get());
        Cell* east = AddHall(*group, *cells, "east", 0);
        AddHall(*group, *cells, "west", 1);
        door = AddDoor(east, "west", 10, 15);
    }

    static float Length(const Vec3& from, const Vec3& to)
    {
        std::unique_ptr<vyk::SoundPath> path(CommonSoundPath::Create());
        path->Compute(from, to);
        return path->Length();
    }

    SymbolScope symbols;
    vyktest::ScopedService<vyk::CellManager> cells;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    RefCountPtr<CellGroup> group = new CellGroup(Name("halls"));
    CellPortal* door = nullptr;
};

TEST_F(CommonSoundPathTest, ASoundGoesRoundThroughTheDoorAside)
{
    // The route crosses the door's plane on its bounding sphere, the point nearest the straight line.
    const float crossingY = 15 - std::sqrt(2.0f);
    const float viaDoor = 2 * std::hypot(5.0f, crossingY);
    EXPECT_NEAR(Length({5, 0, 0}, {15, 0, 0}), viaDoor, 1e-4);
    EXPECT_GT(viaDoor, 10.0f);
}

TEST_F(CommonSoundPathTest, WithoutARouteThroughTheCellsTheLengthIsTheStraightDistance)
{
    struct Case {
        const char* what;
        bool doorOpen;
        Vec3 from;
        Vec3 to;
        float length;
    };
    const Case cases[] = {
        {"the door shut", false, {5, 0, 0}, {15, 0, 0}, 10},
        {"from outside every cell", true, {-5, 0, 0}, {15, 0, 0}, 20},
        {"one point in a shut hall", false, {5, 0, 0}, {5, 0, 0}, 0},
        {"one point outside every cell", true, {-5, 3, 0}, {-5, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        door->SetOpen(c.doorOpen);
        EXPECT_FLOAT_EQ(Length(c.from, c.to), c.length) << c.what;
    }
}

} // namespace commonsoundpathtest
