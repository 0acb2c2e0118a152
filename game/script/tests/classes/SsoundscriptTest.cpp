/*
 * Runs sound scripts against the mixer and checks what they do to the layers of a scripted sound.
 * A test compiles a package over the native declarations, defines the effects and samples it
 * needs, gets the sound from the manager and starts it; blocks rendered in step with game frames
 * then carry the script through its waits. One test probes the natives with good and bad layer
 * numbers, the other plays the menu confirmation from the game's data.
 */
#include "game/script/classes/Ssoundscript.h"

#include "game/script/classes/SsoundscriptFactory.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/effect/SoundEffect.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::RefCountPtr;
using vyk::Sound;
using vyk::SoundEffectInst;

// A sound script that calls every native with good and bad layer numbers, writing what it learns into
// members with neighbours that must keep their values.
const char* const kProbeScript = R"(
script Probe : SoundScript
{
    data float echo = 1.0;
    data int layers;
    data int afterInt = 9;
    data bool active = true;
    data bool badPlaying = true;
    data bool afterBool = true;
    data int steps;

Playing:
    sequence start()
    {
        set layers = GetLayerCount();
        set active = IsActive();
        WaitForLayer(-1);
        PlayLayerAndWait(2);
        PlayLayer(7);
        StopLayer(7);
        SetLayerPitch(9, 1.0);
        SetLayerVolume(-1, 1.0);
        set badPlaying = IsLayerPlaying(2);
        set steps = 1;
        PlayLayer(0);
        PlayLayer(1);
        SetVolume(0.5);
        SetPitch(2.0);
        SetLayerVolume(1, echo);
        SetMusicRegisterValue(3, 7);
        SetMusicRegisterValue(4, 256);
        SetMusicRegisterValue(256, 1);
        SetMusicRegisterValue(-1, 9);
        WaitForLayers();
        set steps = 2;
        branch Stopped;
    }
}
)";

// The sound fixture with the shipped classes up to the sound scripts and a package 'sounds' over them.
class SsoundscriptTest : public SoundFixture {
protected:
    void SetUp() override
    {
        // Set before the base set-up runs, so that the script manager is there to be fetched
        // below.
        services = {EngineService::Scripts};
        SoundFixture::SetUp();
        scripts = vyk::ScriptManager::Instance();
        RegisterShippedScriptClasses(*scripts);
        scripts->RegisterFactory(new SsoundscriptFactory);
        manager->RegisterType(new ScriptedSoundType);
        // 2000 and 4000 samples at 22050 a second last about 0.09 and 0.18 seconds, so the second
        // layer outlasts the first and a wait for both has to cover the longer one.
        File(vyk::kResourceSample, "ui/beep") = SampleFile(22050, 0, 0, std::vector<int16_t>(2000, 10000));
        File(vyk::kResourceSample, "ui/low") = SampleFile(22050, 0, 0, std::vector<int16_t>(4000, 8000));
        Define("beep", "KeywordTable { string type = effect; string wave = \"ui/beep\"; }");
        Define("low", "KeywordTable { string type = effect; string wave = \"ui/low\"; }");
    }
    void TearDown() override
    {
        // Sounds stop before the classes of their scripts go. The packages are emptied here
        // because the member itself is destroyed after TearDown, when the base fixture has already
        // been taken down.
        manager->StopAll();
        packages = SourcePackages();
        SoundFixture::TearDown();
    }

    // Returns an empty string on success and an error text otherwise. A failed add gives a text
    // that isn't empty even if the compiler has nothing to report.
    std::string Compile(const std::string& sounds)
    {
        const std::string native = ShippedNativeDeclarations({"assets/scripts/native/soundscript.vys"});
        if (!packages.Add("native", native) || !packages.Add("sounds", sounds, {"native"}))
            return "does not parse: " + packages.Compile();
        return packages.Compile();
    }

    std::vector<int16_t> Play(int32_t blocks)
    {
        std::vector<int16_t> out(size_t(blocks) * 2 * kBlock);
        for (int32_t i = 0; i < blocks; ++i) {
            // One block, then one game frame of the same length in microseconds, so that sound and
            // scripts advance together and a script can react to a finished layer before the next
            // block.
            EXPECT_TRUE(SND_GetMixer()->RenderBlocks(out.data() + size_t(i) * 2 * kBlock, 1));
            Frames(1, 1000000 * kBlock / 44100);
        }
        return out;
    }

    vyk::ScriptManager* scripts = nullptr;
    SourcePackages packages;
};

TEST_F(SsoundscriptTest, TheNativesShapeTheLayersAndIgnoreLayerNumbersOutsideThem)
{
    ASSERT_EQ(Compile(kProbeScript), "");
    Define("probe", "KeywordTable { string type = scripted; string script = \"sounds/probe\"; "
                    "string layers = beep, low; float echo = 0.25; }");
    RefCountPtr<Sound> sound = manager->GetSound(S("probe"));
    ASSERT_NE(sound.Get(), nullptr);
    std::unique_ptr<ScriptedSoundInst> instance(static_cast<ScriptedSoundInst*>(sound->CreateInstance()));
    auto* script = dynamic_cast<Ssoundscript*>(instance->Script());
    ASSERT_NE(script, nullptr);
    // Set before the start, because the script's own volume and pitch calls are combined with
    // these values.
    instance->SetVolume(0.8f);
    instance->SetPitch(-1.0f);
    instance->Start();
    // Start runs the sequence up to its first wait, so layers and active are already written. The
    // neighbours keep 9 and true, which shows that a native's result fills just its own member.
    EXPECT_EQ(ScriptMember<int32_t>(*script, "layers"), 2);
    EXPECT_EQ(ScriptMember<int32_t>(*script, "afterint"), 9);
    EXPECT_EQ(ScriptMember<uint8_t>(*script, "active"), 0) << "playing is not the state 1";
    EXPECT_EQ(ScriptMember<uint8_t>(*script, "afterbool"), 1);
    // A latent call without a sequence still yields for the frame.
    EXPECT_EQ(ScriptMember<int32_t>(*script, "steps"), 0);
    // Two waits name layers that don't exist, -1 and 2, and each costs a frame: the first frame
    // gets past WaitForLayer, the second past PlayLayerAndWait and on to steps = 1.
    Frames(2, 1000);
    EXPECT_EQ(ScriptMember<int32_t>(*script, "steps"), 1);
    EXPECT_EQ(ScriptMember<uint8_t>(*script, "badplaying"), 0);
    // Register 4 still reads 0 after the script offered 256, so the value was neither stored whole
    // nor clamped to 255.
    EXPECT_EQ(manager->GetMusicRegister(3), 7);
    EXPECT_EQ(manager->GetMusicRegister(4), 0);

    const vyk::Array<vyk::SoundInst*>& layers = script->Layers();
    // The results are 0.4 and 0.2. The 0.25 is the definition's echo, which replaced the script's
    // default of 1.0, and the layer's own volume replaces the 0.4 set for both layers instead of
    // scaling it.
    EXPECT_FLOAT_EQ(layers[0]->Volume(), 0.8f * 0.5f) << "SetVolume: the instance's volume times the factor";
    EXPECT_FLOAT_EQ(layers[1]->Volume(), 0.25f * 0.8f) << "SetLayerVolume: the value times the instance's volume";
    EXPECT_FLOAT_EQ(layers[0]->Pitch(), -1.0f + 2.0f) << "SetPitch: the instance's pitch plus the offset";

    Play(9);
    EXPECT_EQ(ScriptMember<int32_t>(*script, "steps"), 2);
    EXPECT_EQ(script->CurrentState(), SoundScript::kStateStopped);
    EXPECT_FALSE(instance->IsPlaying());
    // True once stopped but false while playing, so IsActive doesn't tell whether the sound is
    // heard.
    EXPECT_TRUE(script->IsActive());
}

// The game's own scripted sound: the menu confirmation plays the select click and then the start chime
// at the volume its definition gives.
TEST_F(SsoundscriptTest, TheGamesConfirmationPlaysItsTwoEffectsFromTheDataOneAfterTheOther)
{
    ASSERT_EQ(Compile(ReadDataFile("assets/scripts/sounds/confirm.vys")), "");
    for (const char* name : {"menu/select", "menu/start", "menu/confirm"})
        Define(name, ReadDataFile(std::string("assets/sounds/") + name + ".snd"));
    for (const char* name : {"select", "start"}) {
        const std::string sample = std::string("menu/") + name;
        File(vyk::kResourceSample, sample.c_str()) = ReadDataFile(std::string("resources/sounds/menu/pc/") + name + ".spl");
        ASSERT_FALSE(File(vyk::kResourceSample, sample.c_str()).empty()) << name;
    }
    LogCapture log;
    RefCountPtr<Sound> confirm = manager->GetSound(S("menu/confirm"));
    ASSERT_NE(confirm.Get(), nullptr) << log.All();
    ASSERT_EQ(static_cast<ScriptedSound*>(confirm.Get())->Layers().Count(), 2) << log.All();
    // The test gets no instance to delete; the one started here has to go away by itself, which
    // the last check confirms.
    confirm->PlayWithVolume(1.0f);
    // A reference to the live list, so the later checks see the chime take the click's place.
    const vyk::Array<SoundEffectInst*>& playing = vyk::SoundEffectType::Instance()->Playing();
    ASSERT_EQ(playing.Count(), 1);
    EXPECT_STREQ(static_cast<vyk::SoundEffect*>(playing[0]->GetSound())->Wave().CText(), "menu/select");

    // The click lasts 3086 output frames, four blocks; the frame after its voice is freed the chime
    // follows, at the definition's echo of 0.6 times its own 0.8.
    std::vector<int16_t> out = Play(6);
    // The left sample of frame 1000, well inside the click's 3086 frames.
    EXPECT_NE(out[2 * 1000], 0);
    ASSERT_EQ(playing.Count(), 1);
    EXPECT_STREQ(static_cast<vyk::SoundEffect*>(playing[0]->GetSound())->Wave().CText(), "menu/start");
    float left = 0.0f;
    float right = 0.0f;
    // 0.6 * 0.8 = 0.48 at a play volume of 1.0, the same on both sides.
    SND_GetLevels(playing[0]->Voice(), &left, &right);
    EXPECT_NEAR(left, 0.48f, 1e-3f);
    EXPECT_NEAR(right, 0.48f, 1e-3f);
    out = Play(2);
    int32_t sounding = 0;
    for (int16_t value : out)
        sounding += value != 0;
    EXPECT_GT(sounding, 1000);

    // The chime ends after 21168 frames; the handed-over sound and its layers go away.
    Play(22);
    EXPECT_TRUE(playing.IsEmpty());
    // Frames without rendering, which let the script finish after its last layer and the instances
    // be removed.
    Frames(4, 10000);
    EXPECT_EQ(vyk::SoundInst::First(), nullptr);
}

} // namespace
