/*
 * Follows one set of shipped tune values from disc to the struct the program reads. The tune file
 * is parsed into a table of values, a struct image is built from that table and the shipped
 * header, and its bytes are copied over a C++ record whose fields are compared.
 */
#include "vykScene/level/LevelSettings.h"

#include "vykScene/template/StructImage.h"
#include "vykScene/template/TuneData.h"
#include "vykScene/tests/template/TemplateFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace levelkeepertunefile {

using vyk::LevelKeeperTuneRecord;

std::string GameFile(const char* path)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(Cat(VYK_GAME_DATA, "/", path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using LevelKeeperTuneFileTest = TemplateFixture;

TEST_F(LevelKeeperTuneFileTest, TheShippedTuneValuesFillTheLevelKeepersTuneRecord)
{
    const std::string file = GameFile("assets/etypes/levelkeeper.tun");
    vyk::TemplateValues values;
    ASSERT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), values, S("levelkeeper.tun")));
    // With an empty table the loop over the values would pass without testing anything.
    ASSERT_GT(values.Count(), 0);
    const vyk::StructImage image = vyk::BuildStructImage(
        S("LevelKeeperTune"), S(GameFile("src/etemplates/levelKeeperTune.h").c_str()), values, nullptr, nullptr);
    // The copy below takes sizeof tune bytes from the image, so the sizes must agree first.
    ASSERT_EQ(image.Size(), int32_t(sizeof(LevelKeeperTuneRecord)));
    // Every value names a field of the record.
    for (const auto& [path, value] : values)
        EXPECT_TRUE(value.used) << path.CText();
    LevelKeeperTuneRecord tune;
    std::memcpy(&tune, image.Bytes(), sizeof tune);
    EXPECT_EQ(tune.farClip, 6000);
    EXPECT_EQ(tune.soundRange, 3500.0f);
    EXPECT_EQ(tune.shadowLightOffset[0], 0.0f);
    EXPECT_EQ(tune.shadowLightOffset[2], 800.0f);
    EXPECT_EQ(tune.updateRate.mode, 1);
    EXPECT_EQ(tune.updateRate.farScale, 2.5f);
}

} // namespace levelkeepertunefile
