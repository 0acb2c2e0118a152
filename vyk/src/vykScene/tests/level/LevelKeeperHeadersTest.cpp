/*
 * Checks that the structure images built from the shipped headers match the C++ records byte for
 * byte in size and field position. A test puts override values into the fixture's map, builds the
 * image from the header's text, and reads single fields back at their offsetof positions. Fields
 * without an override show the header's own default.
 */
#include "vykScene/level/LevelSettings.h"

#include "vykScene/template/StructImage.h"
#include "vykScene/tests/template/TemplateFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using vyk::LevelKeeperTuneRecord;
using vyk::LevelSettings;
using vyk::StructImage;
using vyk::TemplateValue;

std::string HeaderText(const char* file)
{
    // A header that cannot be opened yields an empty string, with no error raised at this point.
    std::ifstream in(Cat(VYK_GAME_DATA, "/src/etemplates/", file));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LevelKeeperHeadersTest : public TemplateFixture {
protected:
    StructImage Build(const char* root, const char* file)
    {
        // Overrides have to be in values before this call. The temporary header text lives until
        // the whole return expression is done, so its pointer stays valid while the image is
        // built.
        return vyk::BuildStructImage(S(root), S(HeaderText(file).c_str()), values, &resources, &fixups);
    }
    template <class T>
    T At(const StructImage& image, size_t offset)
    {
        // The copy avoids alignment and aliasing trouble in the raw bytes. The offset is not
        // checked against the image, which is why the tests assert the size first.
        T value;
        std::memcpy(&value, image.Bytes() + offset, sizeof(T));
        return value;
    }

    vyk::TemplateValues values;
    vyk::ResourceReferences resources;
    vyk::PointerFixups fixups;
};

TEST_F(LevelKeeperHeadersTest, TheIntroHeaderLaysOutTheLevelSettings)
{
    values[Sym("levelkeeperintro.level4.farClip")] = TemplateValue(S("9000"), 2);
    values[Sym("levelkeeperintro.skyfog.upperangle")] = TemplateValue(S("45"), 3);
    values[Sym("levelkeeperintro.level3.updaterate.farscale")] = TemplateValue(S("2.5"), 3);
    const StructImage image = Build("LevelKeeperIntro", "levelKeeperIntro.h");
    ASSERT_EQ(image.Size(), int32_t(sizeof(LevelSettings)));
    // The level4 override of 9000 must not leak into the top-level farClip, which keeps its
    // default of 6000.
    EXPECT_EQ(At<int32_t>(image, offsetof(LevelSettings, farClip)), 6000);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, fieldOfView)), 60.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, fog) + offsetof(vyk::LevelFogBlock, params) + 8), 2000.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, skyFog) + offsetof(vyk::LevelSkyFogBlock, upperAngle)), 45.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, backgroundColor) + 8), 64.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, wireframeColor)), 255.0f);
    // The detail groups start at level 2, so level4 is index 2 and level3, read next, is index 1.
    // The far clip is the first field of a group, so no inner offset is added.
    EXPECT_EQ(At<int32_t>(image, offsetof(LevelSettings, detailGroups) + 2 * sizeof(vyk::LevelDetailGroup)), 9000);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, detailGroups) + sizeof(vyk::LevelDetailGroup) +
                                   offsetof(vyk::LevelDetailGroup, updateRate) + 8),
              2.5f);
    EXPECT_EQ(At<float>(image, offsetof(LevelSettings, blendRates) + 12), 1000.0f);
}

TEST_F(LevelKeeperHeadersTest, TheTuneHeaderLaysOutTheClassDefaults)
{
    values[Sym("levelkeepertune.updaterate.mode")] = TemplateValue(S("1"), 2);
    const StructImage image = Build("LevelKeeperTune", "levelKeeperTune.h");
    ASSERT_EQ(image.Size(), int32_t(sizeof(LevelKeeperTuneRecord)));
    EXPECT_EQ(At<int32_t>(image, offsetof(LevelKeeperTuneRecord, farClip)), 5000);
    EXPECT_EQ(At<float>(image, offsetof(LevelKeeperTuneRecord, soundRange)), 3000.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelKeeperTuneRecord, updateRateHz)), 15.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelKeeperTuneRecord, shadowLength)), 80.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelKeeperTuneRecord, shadowLightOffset) + 8), 800.0f);
    EXPECT_EQ(At<float>(image, offsetof(LevelKeeperTuneRecord, shadowLodDistance)), 120.0f);
    // The override changes only the mode, which is the first field of updateRate; the values above
    // are header defaults.
    EXPECT_EQ(At<int32_t>(image, offsetof(LevelKeeperTuneRecord, updateRate)), 1);
}

} // namespace
