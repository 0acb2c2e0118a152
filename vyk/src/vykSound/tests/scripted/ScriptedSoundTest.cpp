#include "vykSound/scripted/ScriptedSound.h"

#include "tests/support/LogCapture.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/effect/SoundEffect.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/scripted/SoundRampSequence.h"
#include "vykSound/scripted/Ssoundscript.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::RefCountPtr;
using vyk::Sound;
using vyk::SoundEffectInst;

// A test script class with a bit of everything: members set from the definition, the natives with good
// and bad layer indices, and a wait for all layers before it stops by itself.
const char* const kEngineScript = R"(
script Engine : SoundScript
{
    data float rumble = 1.0;
    data int gear = 0;
    data bool loud = false;
    data int layers;
    data int steps;
    data bool badPlaying = true;

Playing:
    sequence start()
    {
        set layers = LayerCount();
        WaitForLayer(-1);
        PlayLayerAndWait(2);
        PlayLayer(7);
        set badPlaying = IsLayerPlaying(2);
        set steps = 1;
        PlayLayer(0);
        PlayLayer(1);
        SetLayerVolume(1, rumble);
        SetLayerPitch(0, 12.0);
        SetMusicRegister(3, gear);
        SetMusicRegister(4, 256);
        SetMusicRegister(-1, 9);
        WaitForAllLayers();
        set steps = 2;
        branch Stopped;
    }
}

script Plain
{
    data int x;
}
)";

// The sound fixture with a script manager whose packages the test compiles from source: the package
// 'native' with the sound script class of the game's data, and a package 'sounds' importing it.
class ScriptedSoundTest : public SoundFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Scripts};
        SoundFixture::SetUp();
        scripts = vyk::ScriptManager::Instance();
        scripts->RegisterFactory(new SsoundscriptFactory);
        manager->RegisterType(new ScriptedSoundType);
        File(vyk::kResourceSample, "ui/beep") = SampleFile(22050, 0, 0, std::vector<int16_t>(2000, 10000));
        File(vyk::kResourceSample, "ui/low") = SampleFile(22050, 0, 0, std::vector<int16_t>(4000, 8000));
        Define("beep", "KeywordTable { string type = effect; string wave = \"ui/beep\"; }");
        Define("low", "KeywordTable { string type = effect; string wave = \"ui/low\"; }");
    }
    void TearDown() override
    {
        manager->StopAll();
        packages.clear();
        SoundFixture::TearDown();
    }

    int32_t Id(const char* text) { return scripts->Names().Intern(text, uint32_t(std::strlen(text))); }

    // Reads the text into a package of that name, importing the packages named.
    void Load(const char* name, const std::string& text, const std::vector<const char*>& imports = {})
    {
        const int32_t file = scripts->RegisterFile(vyk::String::FromText((std::string("/t/") + name + ".vys").c_str()));
        RefCountPtr<vyk::Package> package(new vyk::Package(Id(name)));
        RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id(name)));
        for (const char* imported : imports) {
            package->AddImport(scripts->FindPackage(Id(imported)));
            source->AddReference(Id(imported));
        }
        vyk::TextIn reader(text.c_str(), file, 1);
        EXPECT_TRUE(reader.ParseScripts(source.Get()));
        package->SetSource(source.Get());
        packages.push_back(package);
    }
    // Compiles the base class and the test's sound scripts; answers the compiler's messages.
    std::string Compile(const std::string& sounds = kEngineScript)
    {
        Load("native", ReadDataFile("assets/scripts/native/soundscript.vys"));
        Load("sounds", sounds, {"native"});
        vyk::Compiler().Run();
        vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
        std::string out;
        for (int32_t i = 0; i < log.Count(); ++i)
            out += std::string(log.Text(log.Message(i).textId).CText()) + "\n";
        LogRecorder discard;
        log.Flush(&discard);
        return out;
    }

    std::unique_ptr<ScriptedSoundInst> Instance(const char* name)
    {
        RefCountPtr<Sound> sound = manager->GetSound(S(name));
        EXPECT_NE(sound.Get(), nullptr) << name;
        return std::unique_ptr<ScriptedSoundInst>(
            sound ? static_cast<ScriptedSoundInst*>(sound->CreateInstance()) : nullptr);
    }

    int32_t IntMember(const Ssoundscript* script, const char* member)
    {
        uint32_t offset = 0;
        std::string lower = member;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(script->FindDataOffset(uint16_t(Id(lower.c_str())), offset)) << member;
        return int32_t(vyk::LoadScriptInt(script->Data() + offset));
    }
    float FloatMember(const Ssoundscript* script, const char* member)
    {
        return std::bit_cast<float>(uint32_t(IntMember(script, member)));
    }

    static std::vector<int16_t> Render(int32_t blocks)
    {
        std::vector<int16_t> out(size_t(blocks) * 2 * kBlock);
        EXPECT_TRUE(SND_GetMixer()->RenderBlocks(out.data(), blocks));
        return out;
    }

    // Mixes blocks, each followed by a frame of the sound manager; answers the output.
    std::vector<int16_t> Play(int32_t blocks)
    {
        std::vector<int16_t> out;
        for (int32_t i = 0; i < blocks; ++i) {
            const std::vector<int16_t> block = Render(1);
            out.insert(out.end(), block.begin(), block.end());
            Frames(1, 1000000 * kBlock / 44100);
        }
        return out;
    }

    vyk::ScriptManager* scripts = nullptr;
    std::vector<RefCountPtr<vyk::Package>> packages;
};

TEST_F(ScriptedSoundTest, TheScriptPlaysItsLayersWithTheDefinitionsMembersAndStopsWhenTheyEnd)
{
    ASSERT_EQ(Compile(), "");
    Define("engine", "KeywordTable { string type = scripted; string script = \"Sounds/Engine\"; "
                     "string layers = beep, low; float rumble = 0.25; int32 gear = 7; int8 loud = 1; "
                     "float maxdist = 900; }");
    std::unique_ptr<ScriptedSoundInst> instance = Instance("engine");
    ASSERT_NE(instance, nullptr);
    Ssoundscript* script = instance->Script();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(FloatMember(script, "rumble"), 0.25f);
    EXPECT_EQ(IntMember(script, "gear"), 7);
    EXPECT_EQ(IntMember(script, "loud") & 0xFF, 1);
    ASSERT_EQ(script->Layers().Count(), 2);
    EXPECT_EQ(script->Layers()[1]->MaxDistance(), 900.0f);
    EXPECT_FALSE(instance->IsPlaying());

    instance->Start();
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_EQ(IntMember(script, "layers"), 2);
    // The bad indices gave no sequence to wait for (a latent call without one still yields for the frame)
    // and played nothing.
    EXPECT_EQ(IntMember(script, "steps"), 0);
    Frames(2, 1000);
    EXPECT_EQ(IntMember(script, "steps"), 1);
    EXPECT_EQ(IntMember(script, "badPlaying") & 0xFF, 0);
    EXPECT_EQ(manager->GetMusicRegister(3), 7);
    EXPECT_EQ(manager->GetMusicRegister(4), 0);
    auto* high = static_cast<SoundEffectInst*>(script->Layers()[0]);
    auto* low = static_cast<SoundEffectInst*>(script->Layers()[1]);
    EXPECT_EQ(SND_GetFrequency(high->Voice()), 44100);
    EXPECT_EQ(low->Volume(), 0.25f);
    // Both layers in the mix: 10000 and a quarter of 8000.
    const std::vector<int16_t> out = Render(1);
    EXPECT_NEAR(out[2 * 50], 10000 + 2000, 100);

    // The long layer ends after 8000 output frames; then the script leaves Playing.
    Play(7);
    EXPECT_EQ(IntMember(script, "steps"), 1);
    Play(2);
    EXPECT_EQ(IntMember(script, "steps"), 2);
    EXPECT_EQ(script->CurrentState(), Ssoundscript::kStateStopped);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(instance->Flags() & vyk::SoundInst::kUpdates, 0u);
}

// The answering natives through the script runtime: the count of layers, the state and a bad layer index,
// each set into a member with neighbours that keep their values.
TEST_F(ScriptedSoundTest, TheAnsweringNativesReachTheMembersTheyAreSetInto)
{
    ASSERT_EQ(Compile(R"(
script Probe : SoundScript
{
    data int layers;
    data int afterInt = 9;
    data bool wasStopped = true;
    data bool afterBool = true;
    data bool layerPlaying = true;
    data bool afterPlaying = true;

Playing:
    sequence start()
    {
        set layers = LayerCount();
        set wasStopped = IsStopped();
        set layerPlaying = IsLayerPlaying(5);
    }
}
)"),
              "");
    Define("probe", "KeywordTable { string type = scripted; string script = \"sounds/probe\"; string layers = beep; }");
    std::unique_ptr<ScriptedSoundInst> instance = Instance("probe");
    ASSERT_NE(instance, nullptr);
    const Ssoundscript* script = instance->Script();
    ASSERT_NE(script, nullptr);
    instance->Start();
    EXPECT_EQ(IntMember(script, "layers"), 1);
    EXPECT_EQ(IntMember(script, "afterInt"), 9);
    EXPECT_EQ(IntMember(script, "wasStopped") & 0xFF, 0);
    EXPECT_EQ(IntMember(script, "afterBool") & 0xFF, 1);
    EXPECT_EQ(IntMember(script, "layerPlaying") & 0xFF, 0);
    EXPECT_EQ(IntMember(script, "afterPlaying") & 0xFF, 1);
}

// The instance's own volume and pitch reach every layer; its pan reaches none.
TEST_F(ScriptedSoundTest, ChangesOfTheInstancePassToItsLayersExceptThePan)
{
    ASSERT_EQ(Compile(), "");
    Define("engine", "KeywordTable { string type = scripted; string script = \"sounds/engine\"; "
                     "string layers = beep, low; }");
    std::unique_ptr<ScriptedSoundInst> instance = Instance("engine");
    ASSERT_NE(instance, nullptr);
    const vyk::Array<vyk::SoundInst*>& layers = instance->Script()->Layers();
    instance->SetVolume(0.5f);
    instance->SetPitch(-3.0f);
    instance->SetPan(-1.0f);
    instance->SetPosition({10.0f, 20.0f, 30.0f});
    instance->SetMaxDistance(123.0f);
    instance->SetReverb(0.25f);
    for (vyk::SoundInst* layer : layers) {
        EXPECT_EQ(layer->Volume(), 0.5f);
        EXPECT_EQ(layer->Pitch(), -3.0f);
        EXPECT_EQ(layer->Pan(), 0.0f);
        EXPECT_TRUE(layer->IsPositional());
        EXPECT_EQ(layer->Position().z, 30.0f);
        EXPECT_EQ(layer->MaxDistance(), 123.0f);
        EXPECT_EQ(layer->Reverb(), 0.25f);
    }
    EXPECT_EQ(instance->Script()->InstanceVolume(), 0.5f);
    EXPECT_EQ(instance->Script()->InstancePitch(), -3.0f);
    // Stopping it soft-stops the layers and moves the script to Stopped.
    instance->Start();
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    for (vyk::SoundInst* layer : layers)
        EXPECT_FALSE(layer->IsPlaying());
}

TEST_F(ScriptedSoundTest, ABadDefinitionIsReportedNamingItsFileAndOnlyAUsableOneIsKept)
{
    ASSERT_EQ(Compile(), "");
    const struct {
        const char* keys;
        const char* message;
        bool kept;
        int32_t layers;
    } cases[] = {
        {"string layers = beep;", "ERROR: Invalid or missing script in 'bad.snd'", false, 0},
        {"string script = sounds; string layers = beep;", "ERROR: Invalid or missing script in 'bad.snd'", false, 0},
        {"string script = \"sounds/engine/x\"; string layers = beep;", "ERROR: Invalid or missing script in 'bad.snd'",
         false, 0},
        {"string script = \"sounds/nosuch\"; string layers = beep;", "ERROR: Invalid or missing script in 'bad.snd'",
         false, 0},
        {"string script = \"sounds/plain\"; string layers = beep;",
         "ERROR: Script 'sounds/plain' is not derived from 'SoundScript' in 'bad.snd'", false, 0},
        {"string script = \"sounds/engine\";", "ERROR: Invalid or missing layers in 'bad.snd'", false, 0},
        {"string script = \"sounds/engine\"; string layers = beep, gone, low;",
         "ERROR: Could not load sound 'gone' in 'bad.snd', skipping...", true, 2},
        {"string script = \"sounds/engine\"; string layers = beep, gone, low;",
         "ERROR: Invalid or missing layers in 'bad.snd'", true, 2},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Define("bad", std::string("KeywordTable { string type = scripted; ") + c.keys + " }");
        RefCountPtr<Sound> sound = manager->GetSound(S("bad"));
        EXPECT_TRUE(log.Has({c.message})) << c.keys << "\n" << log.All();
        ASSERT_EQ(sound.Get() != nullptr, c.kept) << c.keys;
        if (sound) {
            EXPECT_EQ(static_cast<ScriptedSound*>(sound.Get())->Layers().Count(), c.layers);
        }
    }
}

// Definitions are outside data: layers that would play a sound inside itself, or nest without bound, are
// skipped, so that making an instance always ends.
TEST_F(ScriptedSoundTest, LayersThatLeadBackToTheSoundOrMakeTooManyInstancesAreSkipped)
{
    ASSERT_EQ(Compile(), "");
    const std::string head = "KeywordTable { string type = scripted; string script = \"sounds/engine\"; string layers = ";
    Define("self", head + "self, beep; }");
    Define("ping", head + "pong, beep; }");
    Define("pong", head + "ping, low; }");
    std::string many;
    for (int32_t i = 0; i < 300; ++i)
        many += i ? ", beep" : "beep";
    Define("wide", head + many + "; }");
    Define("wider", head + "wide, beep; }");
    const struct {
        const char* name;
        const char* message;
        int32_t layers;
        int32_t instances;
    } cases[] = {
        {"self", "ERROR: Layer 'self' plays 'self.snd' inside itself, skipping...", 1, 2},
        {"ping", "ERROR: Layer 'ping' plays 'pong.snd' inside itself, skipping...", 2, 4},
        {"wide", "ERROR: Too many layers below 'beep' in 'wide.snd', skipping...", 255, 256},
        {"wider", "ERROR: Too many layers below 'wide' in 'wider.snd', skipping...", 1, 2},
    };
    for (const auto& c : cases) {
        LogCapture log;
        RefCountPtr<Sound> sound = manager->GetSound(S(c.name));
        ASSERT_NE(sound.Get(), nullptr) << c.name;
        EXPECT_TRUE(log.Has({c.message})) << c.name << "\n" << log.All();
        EXPECT_TRUE(log.Has({"ERROR: Invalid or missing layers in"})) << c.name;
        auto* scripted = static_cast<ScriptedSound*>(sound.Get());
        EXPECT_EQ(scripted->Layers().Count(), c.layers) << c.name;
        EXPECT_EQ(scripted->InstanceCount(), c.instances) << c.name;
        std::unique_ptr<ScriptedSoundInst> instance = Instance(c.name);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->Script()->Layers().Count(), c.layers);
    }
}

TEST_F(ScriptedSoundTest, AVolumeRampMovesTheSourceInEvenStepsAndLandsOnItsEnd)
{
    TestInst source(nullptr, false);
    SoundRampOwner owner;
    SoundRampSequence* ramp = StartSoundRamp(SoundRampValue::Volume, &source, 2.0f, 0.0f, &owner);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(owner.Count(), 1);
    const uintptr_t half = std::bit_cast<uint32_t>(0.5f);
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        ramp->Update(half);
        EXPECT_FLOAT_EQ(source.Volume(), expected);
        EXPECT_TRUE(ramp->IsRunning());
    }
    ramp->Update(half);
    EXPECT_EQ(source.Volume(), 0.0f);
    EXPECT_FALSE(ramp->IsRunning());
    ramp->Stop();
    EXPECT_EQ(owner.Count(), 0);

    // The others drive their own value from the source's own; no duration sets it at once.
    source.SetPitch(2.0f);
    std::unique_ptr<SoundRampSequence> pitch(new PitchSequence(&source, 1.0f, 4.0f, nullptr));
    pitch->Update(half);
    EXPECT_FLOAT_EQ(source.Pitch(), 3.0f);
    for (float duration : {0.0f, -1.0f, std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0x7F800000u)}) {
        EXPECT_EQ(StartSoundRamp(SoundRampValue::Pan, &source, duration, 0.5f, &owner), nullptr);
        EXPECT_EQ(source.Pan(), 0.5f);
        source.SetPan(0.0f);
    }
    EXPECT_EQ(StartSoundRamp(SoundRampValue::MaxDistance, &source, 0.0f, 77.0f, nullptr), nullptr);
    EXPECT_EQ(source.MaxDistance(), 77.0f);
    // Ramps still running end with their owner.
    StartSoundRamp(SoundRampValue::Volume, &source, 5.0f, 1.0f, &owner);
    StartSoundRamp(SoundRampValue::Pan, &source, 5.0f, 1.0f, &owner);
    EXPECT_EQ(owner.Count(), 2);
}

// The game's own scripted sound: the menu confirmation plays the select click and then the start chime
// at the volume its definition gives.
TEST_F(ScriptedSoundTest, TheGamesConfirmationPlaysItsTwoEffectsFromTheDataOneAfterTheOther)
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
    confirm->PlayWithVolume(1.0f);
    const vyk::Array<SoundEffectInst*>& playing = vyk::SoundEffectType::Instance()->Playing();
    ASSERT_EQ(playing.Count(), 1);
    EXPECT_STREQ(static_cast<vyk::SoundEffect*>(playing[0]->GetSound())->Wave().CText(), "menu/select");

    // The click lasts 3086 output frames, four blocks; the frame after its voice is freed the chime
    // follows, at the definition's echo of 0.6 times its own 0.8.
    std::vector<int16_t> out = Play(6);
    EXPECT_NE(out[2 * 1000], 0);
    ASSERT_EQ(playing.Count(), 1);
    EXPECT_STREQ(static_cast<vyk::SoundEffect*>(playing[0]->GetSound())->Wave().CText(), "menu/start");
    float left = 0.0f;
    float right = 0.0f;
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
    Frames(4, 10000);
    EXPECT_EQ(vyk::SoundInst::First(), nullptr);
}

} // namespace
