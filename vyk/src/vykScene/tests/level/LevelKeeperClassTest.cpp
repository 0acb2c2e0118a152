/*
 * Builds the shipped level keeper and box creature templates from the real game files and checks
 * the factories that result. The files are first copied from the game data folder into the
 * fixture's in-memory back end, then the behaviors, the model and the reel are registered, and
 * only then are the two classes built. The closing check expects that no warning was logged on the
 * way.
 */
#include "vykScene/level/LevelSettings.h"

#include "vykScene/tests/creature/CreatureClassFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using creaturetest::CreatureClassTest;
using creaturetest::kTemplates;
using vyk::String;
using LevelKeeperClassTest = CreatureClassTest;

std::string GameFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string here, not an error.
    std::ifstream in(Cat(VYK_GAME_DATA, "/", path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(LevelKeeperClassTest, TheShippedTemplatesBuildTheLevelKeeperWithItsTuneAndTheBoxCreature)
{
    for (const char* name : {"levelkeeper.etp", "levelkeeper.tun", "boxcreature.etp", "list.txt"})
        memory.backEnd->files[kTemplates + std::string(name)] = GameFile(std::string("assets/etypes/") + name);
    // The header's name as the template's lower-cased behaviour asks for it.
    memory.backEnd->files["src/etemplates/levelkeeperTune.h"] = GameFile("src/etemplates/levelKeeperTune.h");
    behaviors->Register("levelKeeper", creaturetest::CreateRecordingBehavior);
    behaviors->Register("animated", creaturetest::CreateRecordingBehavior);
    Model("boxcreature");
    Reel("box_walk");

    CreatureFactory* keeper = Build("levelkeeper");
    ASSERT_NE(keeper, nullptr) << messages.All();
    ASSERT_NE(keeper->Etp(), nullptr);
    EXPECT_TRUE(keeper->Etp()->helperObj);
    EXPECT_TRUE(keeper->Etp()->isStatic);
    EXPECT_NE(keeper->GetBehaviorCreator(), nullptr);
    // Asserted before the cast below, because the record may only be read when the data has its
    // full size.
    ASSERT_EQ(keeper->TuneDataSize(), int32_t(sizeof(vyk::LevelKeeperTuneRecord)));
    const auto* tune = static_cast<const vyk::LevelKeeperTuneRecord*>(keeper->GetTuneData());
    EXPECT_EQ(tune->soundRange, 3500.0f) << "the shipped tune values over the header's defaults";

    CreatureFactory* box = Build("boxcreature");
    ASSERT_NE(box, nullptr) << messages.All();
    EXPECT_EQ(box->GetModel(), keeper->GetModel());
    EXPECT_NE(box->GetAnimation(), nullptr);
    EXPECT_NE(box->GetBehaviorCreator(), nullptr);
    EXPECT_EQ(messages.Count("Warning"), 0) << messages.All();
}

} // namespace
