/*
 * Checks the demo effects in two ways: converting their text sources again has to give exactly the
 * committed .fx bytes, and loading those bytes has to give the settings in the table here. A
 * change to a source or to the file writer's output therefore calls for regenerated files, and a
 * changed setting for a new table row.
 */
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/effect/EffectFile.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/tests/effect/EffectFixture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace efftest;

// A file that cannot be opened comes back as an empty string, not as an error, which is why the
// sources are checked for being non-empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string FxPath(const char* name)
{
    return Cat(VYK_GAME_DATA, "/resources/effects/", name, "/", name, ".fx");
}

// The demo effects with the settings their sources give.
const struct {
    const char* name;
    int32_t maxParticles;
    int32_t maxEmissions;
    bool simOnDraw;
} kDemoEffects[] = {
    {"sparks", 60, 0, false},
    {"puff", 20, 0, true},
    {"debris", 12, 8, true},
    {"streak", 30, 0, true},
    {"loreorb", 1, 0, false},
};

TEST(DemoEffectsTest, RegeneratingTheDemoEffectsGivesTheCommittedBytes)
{
    SymbolScope symbols;
    for (const auto& demo : kDemoEffects) {
        SCOPED_TRACE(demo.name);
        const std::string source = ReadFile(Cat(VYK_GAME_DATA, "/../tools/effects/", demo.name, ".txt"));
        ASSERT_FALSE(source.empty());
        const vyk::DataBuffer bytes = vyk::WriteParticleEffectFile(
            vyk::String::FromTextLen(source.data(), uint32_t(source.size())), demo.name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size()), ReadFile(FxPath(demo.name)));
    }
}

using DemoEffectsLoadTest = EffectFixture;

TEST_F(DemoEffectsLoadTest, EachDemoEffectLoadsOnceWithItsSettings)
{
    LogCapture log;
    for (const auto& demo : kDemoEffects) {
        SCOPED_TRACE(demo.name);
        File(demo.name) = ReadFile(FxPath(demo.name));
        vyk::RefCountPtr<vyk::ParticleType> type = vyk::GetParticleType(S(demo.name));
        ASSERT_TRUE(type);
        // With the stored file emptied a second load would fail, so getting the type again shows
        // that it came from the registry, where the reference held here keeps it.
        File(demo.name).clear();
        EXPECT_EQ(vyk::GetParticleType(S(demo.name)), type) << "the registered type, not a second load";
        EXPECT_EQ(type->maxParticles, demo.maxParticles);
        EXPECT_EQ(type->maxEmissions, demo.maxEmissions);
        EXPECT_EQ(type->simOnDraw, demo.simOnDraw);
        EXPECT_TRUE(type->particleAttrs->IsEnabled(0)) << "every demo sets a Lifetime";
    }
    EXPECT_EQ(log.Count("effect"), 0) << log.All();
}

} // namespace
