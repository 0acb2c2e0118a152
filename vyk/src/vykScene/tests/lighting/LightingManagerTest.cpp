/*
 * Tests how the lighting manager arrives at its mode and source from a settings file, the
 * "ReadLighting" option and a command-line name, and what follows from them. ReadSettings takes
 * settings once and then refuses more, so a test that needs several outcomes destroys the manager
 * and creates a new one in between. The other tests cover writing the settings back, the debug
 * flags' hook and the light sampling values that follow the manager.
 */
#include "vykScene/lighting/LightingManager.h"

#include "vykApp/frame/GameBase.h"
#include "vykApp/tests/StubGame.h"
#include "vykScene/tests/lighting/LightingFixture.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using vyk::LightingManager;
namespace LightingMode = vyk::LightingMode;
namespace LightingSource = vyk::LightingSource;

namespace {

std::string Settings(int32_t mode, int32_t sampleMode, int32_t source, int32_t reserved)
{
    // A settings file is these four 32-bit words in memory order, 16 bytes in all.
    const int32_t words[4] = {mode, sampleMode, source, reserved};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

class LightingManagerTest : public lightingtest::LightingFixture {};

// The hook is a plain function pointer, so its lambda can't capture and has to count in a global.
int g_renderFlagChanges = 0;

TEST_F(LightingManagerTest, TheOptionFillsInOrOverridesTheFilesMode)
{
    struct Case {
        const char* what;
        int32_t fileMode; // -1: no file
        int32_t option;
        int32_t mode;
        int32_t source;
        bool known;
    };
    // A positive option counts only without a file; a negative one replaces the file's mode. The
    // option's numbers are not the file's: option 1 gives lightmaps, while mode 1 in a file is
    // vertex lighting. So -1 over mode 1 ends in lightmaps, and -3 over mode 2 in none. Option 0
    // without a file leaves the defaults, and the settings stay unknown.
    const Case cases[] = {
        {"1 without a file", -1, 1, LightingMode::Lightmaps, LightingSource::ReadFromFile, true},
        {"5 without a file", -1, 5, LightingMode::VertexLighting, LightingSource::ReadFromFile, true},
        {"0 without a file", -1, 0, LightingMode::None, LightingSource::GenerateLighting, false},
        {"-3 over mode 2", 2, -3, LightingMode::None, LightingSource::ReadFromFile, true},
        {"2 over mode 2", 2, 2, LightingMode::Lightmaps, LightingSource::ReadFromFile, true},
        {"-1 over mode 1", 1, -1, LightingMode::Lightmaps, LightingSource::ReadFromFile, true},
    };
    for (const Case& c : cases) {
        // A manager that has taken settings ignores later ones, so each case starts with a new
        // one.
        LightingManager::Destroy();
        vyk::CreateLightingManager();
        // Removes the previous case's settings, which a case without a file would otherwise read.
        files.backEnd->files.clear();
        if (c.fileMode >= 0)
            File(vyk::kResourceLightSettings, "crypt") = Settings(c.fileMode, 0, LightingSource::ReadFromFile, 0);
        options.SetInt("ReadLighting", c.option);
        Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
        EXPECT_EQ(Lighting().lightingMode, c.mode) << c.what;
        EXPECT_EQ(Lighting().lightingSource, c.source) << c.what;
        EXPECT_EQ(Lighting().settingsKnown, c.known) << c.what;
    }
}

TEST_F(LightingManagerTest, GeneratedLightingIsReadInsteadOnlyInInteractiveRuns)
{
    // The source is the one word that gets changed; the sample mode 3 and the reserved word 77
    // must come through as saved.
    File(vyk::kResourceLightSettings, "crypt") = Settings(2, 3, LightingSource::GenerateLighting, 77);
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    EXPECT_EQ(Lighting().lightingSource, LightingSource::ReadFromFile);
    EXPECT_EQ(Lighting().lightSampleMode, 3);
    EXPECT_EQ(Lighting().settingsReserved, 77);
    EXPECT_TRUE(log.Has({"'", Path(vyk::kResourceLightSettings, "crypt").c_str(),
                         "' was saved with settings to Generate Lighting, Changing to ReadFromFile"}));

    LightingManager::Destroy();
    vyk::CreateLightingManager();
    // A game object for its quit flag alone.
    vyk::GameBase::Create<vyktest::StubGame>("lighting");
    // With a game that has been told to quit, the saved source is kept and lighting stays set to
    // be generated.
    vyk::GameBase::Instance()->Quit();
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    EXPECT_EQ(Lighting().lightingSource, LightingSource::GenerateLighting);
    // The game must be gone before the last part, or its quit flag could be the reason for the
    // missing message.
    vyk::GameBase::Destroy();

    LightingManager::Destroy();
    vyk::CreateLightingManager();
    // The first read logged the message that is counted below.
    log.lines.clear();
    // Mode 0 has no lighting to read or generate, so the saved source draws no message.
    File(vyk::kResourceLightSettings, "crypt") = Settings(0, 0, LightingSource::GenerateLighting, 0);
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    EXPECT_EQ(log.Count("Generate Lighting"), 0);
}

TEST_F(LightingManagerTest, TheFirstSettingsTakenHoldForTheRun)
{
    File(vyk::kResourceLightSettings, "crypt") = Settings(1, 0, LightingSource::ReadFromFile, 0);
    File(vyk::kResourceLightSettings, "tower") = Settings(2, 1, LightingSource::ReadFromFile, 0);
    // The order matters: crypt is read first, so its mode 1 and its path stay although tower asks
    // for mode 2.
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    Lighting().ReadSettings(vyk::Symbol::FromText("tower"));
    EXPECT_EQ(Lighting().lightingMode, LightingMode::VertexLighting);
    EXPECT_STREQ(Lighting().settingsPath.CText(), Path(vyk::kResourceLightSettings, "crypt").c_str());
    EXPECT_FALSE(Lighting().acceptSettings);
}

TEST_F(LightingManagerTest, DontBuildAtLoadTimeLeavesCookedSettingsAndTheOptionAlone)
{
    File(vyk::kResourceLightSettings, "crypt") = Settings(1, 0, LightingSource::ReadFromFile, 0);
    options.SetInt("ReadLighting", 1);
    // The flag is global state, so it is set just for the one call and cleared before the checks.
    DebugFlags::Set(kDebugEngineLighting, DebugEngineLightingFlag::DontBuildLightingAtLoadTime);
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    DebugFlags::Clear(kDebugEngineLighting, DebugEngineLightingFlag::DontBuildLightingAtLoadTime);
    EXPECT_EQ(Lighting().lightingMode, LightingMode::None);
    EXPECT_FALSE(Lighting().settingsKnown);
    // Nothing was taken, from the file or from the option, so the manager would still accept
    // settings.
    EXPECT_TRUE(Lighting().acceptSettings);
}

TEST_F(LightingManagerTest, WrittenSettingsReadBack)
{
    File(vyk::kResourceLightSettings, "crypt") = Settings(2, 1, LightingSource::ReadFromFile, 9);
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    // Emptied first, so that the bytes compared below can come only from WriteSettings.
    File(vyk::kResourceLightSettings, "crypt").clear();
    Lighting().WriteSettings();
    EXPECT_EQ(File(vyk::kResourceLightSettings, "crypt"), Settings(2, 1, LightingSource::ReadFromFile, 9));
}

TEST_F(LightingManagerTest, TheSettingsNameMustStayBelowTheLevels)
{
    const vyk::Symbol region = vyk::Symbol::FromText("crypt");
    struct Case {
        const char* word;
        const char* name;
    };
    // Plain names and names with single forward slashes are taken. Parent steps, a leading slash,
    // a drive, an empty part, a backslash or an empty name fall back to the region's own name, as
    // does a command line with no -lit word.
    const Case cases[] = {
        {"-lit=tower", "tower"},        {"-lit=wing/tower", "wing/tower"}, {"-lit=../secret", "crypt"},
        {"-lit=/etc/passwd", "crypt"}, {"-lit=c:/data/x", "crypt"},       {"-lit=wing//tower", "crypt"},
        {"-lit=tower\\", "crypt"},     {"-lit=", "crypt"},                {"-b", "crypt"},
    };
    for (const Case& c : cases) {
        // The word in front shows that the search goes past words it doesn't know.
        options.words = {vyk::String::FromText("-x"), vyk::String::FromText(c.word)};
        EXPECT_STREQ(LightingManager::SettingsName(region).CText(), c.name) << c.word;
    }
    EXPECT_TRUE(log.Has({"'../secret' is not a plain resource name"}));
}

TEST_F(LightingManagerTest, ApplyingGenerateLightingSaysItCannotBuild)
{
    Lighting().lightingMode = LightingMode::VertexLighting;
    // The source is still its default, GenerateLighting. Applying it logs the message and also
    // closes the manager to later settings.
    Lighting().ApplyLighting(nullptr, 1);
    EXPECT_TRUE(log.Has({"You can't build lighting on this platform, only read it."}));
    EXPECT_FALSE(Lighting().acceptSettings);
}

TEST_F(LightingManagerTest, TheLightingDebugFlagsOfTheRenderCallTheCellManagersHook)
{
    const DebugFlagGroup* group = DebugFlags::Group(kDebugEngineLighting);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name.CText(), "Debug Engine Lighting");
    EXPECT_EQ(group->count, 5u);
    // The hook is global, so the previous one is kept and put back after the loop.
    void (*previous)() = RenderFlagsChangedHook;
    RenderFlagsChangedHook = [] { ++g_renderFlagChanges; };
    // Five flags set and cleared make ten changes, of which four reach the hook.
    for (uint32_t flag = 0; flag < group->count; ++flag) {
        DebugFlags::Set(kDebugEngineLighting, flag);
        DebugFlags::Clear(kDebugEngineLighting, flag);
    }
    RenderFlagsChangedHook = previous;
    EXPECT_EQ(g_renderFlagChanges, 4) << "bits 0 and 1, each set and cleared";
}

TEST_F(LightingManagerTest, TheLightsSampleAsTheSettingsSay)
{
    File(vyk::kResourceLightSettings, "crypt") = Settings(2, 3, LightingSource::ReadFromFile, 0);
    Lighting().ReadSettings(vyk::Symbol::FromText("crypt"));
    EXPECT_EQ(vyk::LightSampling::Current().lightSampleMode, 3);
    // The change shows at once, without another read or apply, so the sampling values follow the
    // manager's fields.
    Lighting().useIncidenceDecay = false;
    EXPECT_FALSE(vyk::LightSampling::Current().useIncidenceDecay);
    // Without a manager the sample mode falls back to 0.
    LightingManager::Destroy();
    EXPECT_EQ(vyk::LightSampling::Current().lightSampleMode, 0);
    // The engine started with a manager, so one is put back before the fixture's teardown.
    vyk::CreateLightingManager();
}

} // namespace
