/*
 * Tests how a bone camera set reads its index string and how the game camera chooses a camera from
 * a set. The string test needs no creatures; the others use a boss with two cameras in view and
 * two behind a wall. Seeding the global generator just before a set is played fixes the starting
 * index, so the order of tries can be checked exactly. The last tests cover a set that does not
 * exist and a free instance that runs out.
 */
#include "game/camera/bone/BoneCameraSet.h"
#include "game/camera/tests/bone/BoneCameraFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace bonecameratest {
namespace {

// Keeps the set's own order, which the cases below expect to be ascending and without duplicates:
// "5,1,5" gives 1, 5.
std::vector<int32_t> Indices(const BoneCameraSet& set)
{
    return std::vector<int32_t>(set.indices.begin(), set.indices.end());
}

TEST(BoneCameraSetStringTest, SetStringsAreReadAsFarAsTheyGo)
{
    SymbolScope symbols;
    // An empty entry before a comma counts as 0 and is reported, while a trailing comma adds
    // nothing. A stray character is reported and skipped, so the digits around it join: "1x2"
    // gives 12.
    const struct {
        const char* text;
        std::vector<int32_t> indices;
        int messages;
    } cases[] = {
        {"5,1,5", {1, 5}, 0},
        {"", {}, 0},
        {",3", {0, 3}, 1},
        {"3,", {3}, 0},
        {"1,,2", {0, 1, 2}, 1},
        {"4a", {4}, 1},
        {"1x2", {12}, 1},
        // A number beyond an index's range is reported and left out.
        {"2147483647,2147483648,7", {7, 2147483647}, 1},
        {"99999999999999999999999", {}, 1},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row keeps the message counts apart.
        LogCapture log;
        const vyk::RefCountPtr<BoneCameraSet> set(new BoneCameraSet(String::FromText("drama"), String::FromText(c.text)));
        EXPECT_EQ(Indices(*set), c.indices) << c.text;
        EXPECT_EQ(log.Count("invalid string format"), c.messages) << c.text;
        if (c.messages > 0) {
            EXPECT_TRUE(log.Has({"BoneCameraSet \"drama\": invalid string format \"", c.text, "\""})) << c.text;
        }
        // The text is kept as given, even where parts of it were rejected.
        EXPECT_STREQ(set->setString.CText(), c.text);
    }
}

// Cameras 7 and 9 stand behind a wall from the creature, 1 and 4 in the open.
class BoneCameraSetTest : public BoneCameraTest {
protected:
    BoneCameraSetTest()
    {
        // The wall at x = -50 lies between the boss at x = 0 and cameras 7 and 9 at x = -100;
        // cameras 1 and 4, at x = 100 and x = 0, are on the boss's side.
        world.walls.push_back(-50.0f);
        boss = Make("boss", {}, {{1, {100, 0, 20}}, {4, {0, 100, 20}}, {7, {-100, 0, 20}}, {9, {-100, 50, 20}}});
        camera->Follow(boss, false, nullptr);
    }
    void Play(const char* setString)
    {
        // Each call adds its set under the same name, so a test that plays twice relies on the
        // lookup finding the newer one.
        camera->AddBoneCameraSet(new BoneCameraSet(String::FromText("drama"), String::FromText(setString)));
        camera->PlayBoneCameraSet(camera->GetBoneCameraSet(String::FromText("drama")));
    }

    Creature* boss = nullptr;
};

TEST_F(BoneCameraSetTest, TriesFromARandomIndexUpwardsWrappingAndPlaysTheFirstThatSees)
{
    // Position 2 of 1, 4, 7, 9 is index 7. 7 and 9 are blocked, the search wraps to 1, which sees
    // the boss, and 4 is not reached. Nothing may draw from the generator between the seeding and
    // Play.
    SeedToPick(2, 4);
    Play("1,4,7,9");
    EXPECT_EQ(TriedIndices(), (std::vector<int32_t>{7, 9, 1}));
    EXPECT_EQ(camera->GetMode(), GameCamera::kBoneCamera);
    EXPECT_EQ(camera->GetBoneInstance(), boss->GetBoneCamera(1)->GetMainInstance());
    camera->Update(1.0f / 30.0f);
    EXPECT_EQ(followtest::Translation(camera->GetCameraTransform()), (Vec3{100, 0, 20}));
}

TEST_F(BoneCameraSetTest, WithoutAVisibleCameraTheFollowCameraShowsTheFallbackUntilTheNextFollow)
{
    const struct {
        // "9,7" is held as 7, 9, so position 1 starts at 9 and wraps to 7. The boss has neither
        // camera 2 nor 3, so the second row expects two reports and leaves the tried list
        // unchecked.
        const char* setString;
        std::vector<int32_t> tried;
        int missing;
    } cases[] = {
        // Every index blocked: three tries at most.
        {"9,7", {9, 7}, 0},
        {"2,3", {}, 2},
    };
    for (const auto& c : cases) {
        LogCapture log;
        camera->Follow(boss, false, nullptr);
        SeedToPick(1, 2);
        Play(c.setString);
        if (!c.tried.empty()) {
            EXPECT_EQ(TriedIndices(), c.tried) << c.setString;
        }
        EXPECT_EQ(log.Count("has no bone camera"), c.missing) << c.setString;
        if (c.missing > 0) {
            EXPECT_TRUE(log.Has({"BoneCameraSet \"drama\": creature \"boss\" has no bone camera 3"}));
        }
        // The mode stays at the bone camera although no instance plays; the picture comes from the
        // follow camera with the fallback setup.
        EXPECT_EQ(camera->GetMode(), GameCamera::kBoneCamera) << c.setString;
        EXPECT_EQ(camera->GetBoneInstance(), nullptr) << c.setString;
        EXPECT_EQ(camera->GetFollowCamera().GetSetup(), noBoneCameras) << c.setString;
        camera->Update(1.0f / 30.0f);
        EXPECT_EQ(camera->GetCameraTransform(), *camera->GetFollowCamera().GetTransform()) << c.setString;
    }

    camera->Follow(boss, false, nullptr);
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), normal);
    EXPECT_EQ(camera->GetCurrentSetup(), normal);
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

TEST_F(BoneCameraSetTest, AMissingSetIsReportedAndPlaysNothing)
{
    EXPECT_EQ(camera->GetBoneCameraSet(String::FromText("speed_attack")), nullptr);
    EXPECT_TRUE(log.Has({"GameCamera.GetBoneCameraSet: the requested bone camera set 'speed_attack' is not found"}));
    // Playing the null result must leave the mode as the fixture's Follow set it.
    camera->PlayBoneCameraSet(camera->GetBoneCameraSet(String::FromText("speed_attack")));
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

TEST_F(BoneCameraSetTest, AFreeInstanceReachingItsEndLeavesTheCameraHeld)
{
    // The pointer holds a reference, so the instance outlives its release by the camera during the
    // update.
    vyk::RefCountPtr<BoneCameraFreeInstance> free(boss->GetBoneCamera(4)->CreateFreeInstance(String()));
    free->Play();
    camera->PlayBoneCamera(free.Get());
    camera->Update(1.0f / 30.0f);
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
    EXPECT_EQ(camera->GetBoneInstance(), nullptr);
    // The held camera keeps the place of camera 4, the last one shown.
    EXPECT_EQ(followtest::Translation(camera->GetCameraTransform()), (Vec3{0, 100, 20}));
}

} // namespace
} // namespace bonecameratest
