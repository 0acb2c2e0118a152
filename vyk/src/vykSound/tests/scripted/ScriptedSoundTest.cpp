/*
 * Tests sounds whose behaviour is a script that drives several layer sounds. The fixture compiles
 * a small script package at run time and stands in for the engine's script class with one of its
 * own, so a definition naming "sounds/engine" yields an instance, its script object and the
 * layers. Tests call Compile before they ask for such a sound, then start layers by hand, since
 * the test script only counts its starts. Output is judged by mixing blocks and by reading script
 * members from the object's data. The last test drives value ramps directly and needs no script.
 */
#include "vykSound/scripted/ScriptedSound.h"

#include "tests/support/LogCapture.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/source/PackageSource.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Listener.h"
#include "vykSound/effect/SoundEffect.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/scripted/SoundRampSequence.h"
#include "vykSound/scripted/SoundScript.h"
#include "vykSound/stream/StrStream.h"
#include "vykSound/tests/SoundFixture.h"
#include "vykSound/tests/stream/StreamFiles.h"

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

// The class "soundscript" of the test's own: no natives, the engine's two states.
const char* const kSoundScriptClass = R"(
native script SoundScript
{
Stopped:
Playing:
}
)";

// A test script class with members set from the definition; it counts its starts.
const char* const kEngineScript = R"(
script Engine : SoundScript
{
    data float rumble = 1.0;
    data int gear = 0;
    data bool loud = false;
    data int steps;

Playing:
    sequence start()
    {
        set steps = steps + 1;
    }
}

script Plain
{
    data int x;
}
)";

// The engine side of the test's class: the sound system's part over a plain script object.
class TestSoundScript final : public vyk::ScriptObject, public SoundScript {
public:
    // The type comes from the compiled package; layers are not built here but when the object
    // starts.
    explicit TestSoundScript(vyk::ScriptType* type) : ScriptObject(type) {}
    void StartObject() override
    {
        // Built before the base class starts the object, so that the layers exist by the time the
        // script begins.
        BuildLayers();
        ScriptObject::StartObject();
    }
    void StopObject() override
    {
        // The reverse order of the start: the script object is stopped while its layers still
        // exist, and only then are they released.
        ScriptObject::StopObject();
        ReleaseLayers();
    }
};

class TestSoundScriptFactory final : public vyk::ScriptFactory {
public:
    // The class is looked up by its lower-case name, although the script source writes it
    // "SoundScript"; 11 is the length of the text.
    int32_t ClassIndex() override { return vyk::ScriptManager::Instance()->Names().Intern("soundscript", 11); }
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new TestSoundScript(type); }
};

// The sound fixture with a script manager whose packages the test compiles from source: the package
// 'native' with the test's sound script class, and a package 'sounds' importing it.
class ScriptedSoundTest : public SoundFixture {
protected:
    void SetUp() override
    {
        // Asked for before the base set-up runs; the script manager is fetched only after it.
        services = {EngineService::Scripts};
        SoundFixture::SetUp();
        scripts = vyk::ScriptManager::Instance();
        scripts->RegisterFactory(new TestSoundScriptFactory);
        manager->RegisterType(new ScriptedSoundType);
        // The two samples differ in level and length on purpose: 10000 against 8000 shows both in
        // a mix, and 2000 against 4000 values lets one layer end well before the other.
        File(vyk::kResourceSample, "ui/beep") = SampleFile(22050, 0, 0, std::vector<int16_t>(2000, 10000));
        File(vyk::kResourceSample, "ui/low") = SampleFile(22050, 0, 0, std::vector<int16_t>(4000, 8000));
        Define("beep", "KeywordTable { string type = effect; string wave = \"ui/beep\"; }");
        Define("low", "KeywordTable { string type = effect; string wave = \"ui/low\"; }");
    }
    void TearDown() override
    {
        manager->StopAll();
        // The packages are let go here because members of the fixture are destroyed only after the
        // base class has torn down, and these references would outlast it.
        packages.clear();
        SoundFixture::TearDown();
    }

    // Names are handed over with their length; the same text gives the number used to look up
    // packages and members.
    int32_t Id(const char* text) { return scripts->Names().Intern(text, uint32_t(std::strlen(text))); }

    // Reads the text into a package of that name, importing the packages named.
    void Load(const char* name, const std::string& text, const std::vector<const char*>& imports = {})
    {
        // The path is made up and never opened: it gives the parser a file to attach its messages
        // to.
        const int32_t file = scripts->RegisterFile(vyk::String::FromText((std::string("/t/") + name + ".vys").c_str()));
        RefCountPtr<vyk::Package> package(new vyk::Package(Id(name)));
        RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id(name)));
        // An imported package is looked up by name, so it has to be loaded earlier. The import is
        // entered twice, as a package on the compiled side and as a name on the source side.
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
        // This order matters: 'sounds' imports 'native', which must already be there to be found.
        Load("native", kSoundScriptClass);
        Load("sounds", sounds, {"native"});
        vyk::Compiler().Run();
        vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
        // One message a line, so an empty string means the compiler had nothing to report; tests
        // compare with "" to stop early on a script error.
        std::string out;
        for (int32_t i = 0; i < log.Count(); ++i)
            out += std::string(log.Text(log.Message(i).textId).CText()) + "\n";
        // Flushes the messages into a recorder that is thrown away, as they have already been
        // copied into the answer.
        LogRecorder discard;
        log.Flush(&discard);
        return out;
    }

    // The cast is unchecked, so the name must belong to a definition of type 'scripted'. The
    // caller owns the instance, and a sound that did not load gives null besides the failed check.
    std::unique_ptr<ScriptedSoundInst> Instance(const char* name)
    {
        RefCountPtr<Sound> sound = manager->GetSound(S(name));
        EXPECT_NE(sound.Get(), nullptr) << name;
        return std::unique_ptr<ScriptedSoundInst>(
            sound ? static_cast<ScriptedSoundInst*>(sound->CreateInstance()) : nullptr);
    }

    int32_t IntMember(const vyk::ScriptObject* script, const char* member)
    {
        uint32_t offset = 0;
        // Member names are interned in lower case, so the name asked for is lowered before the
        // lookup. The offset found is then read relative to the start of the object's data.
        std::string lower = member;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(script->FindDataOffset(uint16_t(Id(lower.c_str())), offset)) << member;
        return int32_t(vyk::LoadScriptInt(script->Data() + offset));
    }
    float FloatMember(const vyk::ScriptObject* script, const char* member)
    {
        // A float member lies in the data as its 32-bit pattern, so the integer read is
        // reinterpreted, not converted.
        return std::bit_cast<float>(uint32_t(IntMember(script, member)));
    }

    static std::vector<int16_t> Render(int32_t blocks)
    {
        // Two interleaved channels: frame n of a block has its left value at 2 * n and its right
        // at 2 * n + 1.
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
            // The frame lasts as long as the block just mixed, in microseconds at 44100 frames a
            // second. Multiplying before dividing keeps the fraction of a single frame's time from
            // being lost.
            Frames(1, 1000000 * kBlock / 44100);
        }
        return out;
    }

    vyk::ScriptManager* scripts = nullptr;
    std::vector<RefCountPtr<vyk::Package>> packages;
};

TEST_F(ScriptedSoundTest, TheScriptGetsTheDefinitionsMembersAndOneInstancePerLayerAndPlaysWhileInPlaying)
{
    ASSERT_EQ(Compile(), "");
    // Keys that match a data member of the script, here rumble, gear and loud, replace its default
    // whatever integer width the definition uses; maxdist is no member and goes to the layers. The
    // script path may be in any letter case.
    Define("engine", "KeywordTable { string type = scripted; string script = \"Sounds/Engine\"; "
                     "string layers = beep, low; float rumble = 0.25; int32 gear = 7; int8 loud = 1; "
                     "float maxdist = 900; }");
    std::unique_ptr<ScriptedSoundInst> instance = Instance("engine");
    ASSERT_NE(instance, nullptr);
    vyk::ScriptObject* script = instance->Script();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(SoundScript::Of(script), instance->Layers());
    EXPECT_EQ(FloatMember(script, "rumble"), 0.25f);
    EXPECT_EQ(IntMember(script, "gear"), 7);
    // Only the low byte is compared, as the member is a bool read through a 32-bit load.
    EXPECT_EQ(IntMember(script, "loud") & 0xFF, 1);
    const vyk::Array<vyk::SoundInst*>& layers = instance->Layers()->Layers();
    ASSERT_EQ(layers.Count(), 2);
    EXPECT_EQ(layers[1]->MaxDistance(), 900.0f);
    // Both ends of the index range are checked: past the last layer and below zero the answer is
    // null.
    EXPECT_EQ(instance->Layers()->Layer(2), nullptr);
    EXPECT_EQ(instance->Layers()->Layer(-1), nullptr);
    EXPECT_FALSE(instance->IsPlaying());

    instance->Start();
    EXPECT_TRUE(instance->IsPlaying());
    // One start of the instance has entered Playing once and run its start sequence. That sequence
    // plays no layer, so the test starts them itself.
    EXPECT_EQ(IntMember(script, "steps"), 1);
    layers[0]->Start();
    layers[1]->Start();
    instance->Layers()->SetVolumeFactor(0.25f);
    // Both layers in the mix at a quarter: 10000 and 8000.
    const std::vector<int16_t> out = Render(1);
    // Index 100 is the left value of frame 50. The factor applies to each layer and the results
    // add up: 10000 / 4 + 8000 / 4 = 4500, with 100 allowed for mixing.
    EXPECT_NEAR(out[2 * 50], 2500 + 2000, 100);

    // A wait on every layer runs until the longer one has ended.
    std::unique_ptr<SoundMultiLayerSequence> wait(new SoundMultiLayerSequence(script, false));
    // The short layer lasts 2000 / 22050, about 0.09 s, the long one 4000 / 22050, about 0.18 s.
    // One block has been mixed already, so the wait is looked at after six blocks and again after
    // ten.
    Play(5);
    EXPECT_TRUE(wait->IsRunning());
    Play(4);
    EXPECT_FALSE(wait->IsRunning());
    instance->Stop();
    EXPECT_EQ(script->CurrentState(), SoundScript::kStateStopped);
    EXPECT_FALSE(instance->IsPlaying());
    // A stopped instance no longer asks for updates.
    EXPECT_EQ(instance->Flags() & vyk::SoundInst::kUpdates, 0u);
}

// The instance's own volume and pitch reach every layer; its pan reaches none.
TEST_F(ScriptedSoundTest, ChangesOfTheInstancePassToItsLayersExceptThePan)
{
    ASSERT_EQ(Compile(), "");
    Define("engine", "KeywordTable { string type = scripted; string script = \"sounds/engine\"; "
                     "string layers = beep, low; }");
    std::unique_ptr<ScriptedSoundInst> instance = Instance("engine");
    ASSERT_NE(instance, nullptr);
    const vyk::Array<vyk::SoundInst*>& layers = instance->Layers()->Layers();
    // The script's factor and offset are set before the instance's own values, so the later calls
    // must combine with them and not overwrite them.
    instance->Layers()->SetVolumeFactor(0.5f);
    instance->Layers()->SetPitchOffset(1.0f);
    instance->SetVolume(0.5f);
    instance->SetPitch(-3.0f);
    instance->SetPan(-1.0f);
    instance->SetPosition({10.0f, 20.0f, 30.0f});
    instance->SetMaxDistance(123.0f);
    instance->SetReverb(0.25f);
    for (vyk::SoundInst* layer : layers) {
        // 0.5 times 0.5 is 0.25 for the volume, while pitches add: -3 plus 1 is -2.
        EXPECT_EQ(layer->Volume(), 0.25f) << "the instance's volume times the script's factor";
        EXPECT_EQ(layer->Pitch(), -2.0f) << "the instance's pitch plus the script's offset";
        EXPECT_EQ(layer->Pan(), 0.0f);
        EXPECT_TRUE(layer->IsPositional());
        EXPECT_EQ(layer->Position().z, 30.0f);
        EXPECT_EQ(layer->MaxDistance(), 123.0f);
        EXPECT_EQ(layer->Reverb(), 0.25f);
    }
    // The script side keeps the instance's share apart from its own: the base pitch reads -3,
    // without the offset of 1.
    EXPECT_EQ(instance->Layers()->VolumeScale(), 0.5f);
    EXPECT_EQ(instance->Layers()->PitchBase(), -3.0f);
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
    // A row checks one message, so the definition with the missing layer 'gone' appears twice,
    // once for each of the two messages it causes. A script path needs exactly a package and a
    // script name: one part or three parts are refused. Without a usable script or any layers
    // there is no sound; with some layers missing, the rest are kept.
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
        // The same name is defined anew on each round, which is why the messages can all name
        // 'bad.snd'.
        Define("bad", std::string("KeywordTable { string type = scripted; ") + c.keys + " }");
        RefCountPtr<Sound> sound = manager->GetSound(S("bad"));
        EXPECT_TRUE(log.Has({c.message})) << c.keys << "\n" << log.All();
        // Compares both ways, so a sound that should have been refused fails as well as one that
        // should have been kept.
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
    // Loading 'ping' loads 'pong', whose layer 'ping' leads back and is skipped, leaving 'pong'
    // with 'low' alone. The one asked for first therefore keeps its full layers.
    Define("ping", head + "pong, beep; }");
    Define("pong", head + "ping, low; }");
    std::string many;
    for (int32_t i = 0; i < 300; ++i)
        many += i ? ", beep" : "beep";
    Define("wide", head + many + "; }");
    Define("wider", head + "wide, beep; }");
    // The instance count includes the sound itself and everything nested below. For 'ping' that is
    // itself, 'beep', 'pong' and 'low': 4. For 'wide' it is itself and 255 of its 300 layers,
    // which reaches the limit of 256. For 'wider' the nested 'wide' would bring 256 on top of
    // itself, so it is skipped whole and only 'beep' remains.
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
        // Besides the message about the layer, the definition is reported as a whole.
        EXPECT_TRUE(log.Has({"ERROR: Invalid or missing layers in"})) << c.name;
        auto* scripted = static_cast<ScriptedSound*>(sound.Get());
        EXPECT_EQ(scripted->Layers().Count(), c.layers) << c.name;
        EXPECT_EQ(scripted->InstanceCount(), c.instances) << c.name;
        // Makes a real instance, which would not end if a loop were still in the definitions, and
        // checks that it has the layers the definition counted.
        std::unique_ptr<ScriptedSoundInst> instance = Instance(c.name);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->Layers()->Layers().Count(), c.layers);
    }
}

// A voice line played as a layer speaks for the whole sound, through any depth of nesting: the first
// playing layer that has a line answers, and layers that play without one are passed over.
TEST_F(ScriptedSoundTest, TheLipStreamIsThatOfTheFirstPlayingLayerThatSpeaks)
{
    ASSERT_EQ(Compile(), "");
    File(vyk::kResourceAudioStream, "vo/line") =
        streamfiles::StreamFile(streamfiles::Ogg(streamfiles::Tone(22050, 1, 441.0), 1), 22050, 1);
    const std::string head = "KeywordTable { string type = scripted; string script = \"sounds/engine\"; string layers = ";
    Define("voice", "KeywordTable { string type = lipstream; string wave = \"vo/line\"; }");
    // The same voice appears twice to give two separate instances, so the test can tell which of
    // them answers.
    Define("speech", head + "beep, voice, voice; }");
    Define("scene", head + "low, speech; }");
    LogCapture quiet; // the line has no lip-sync data, which a voice may lack

    std::unique_ptr<ScriptedSoundInst> speech = Instance("speech");
    ASSERT_NE(speech, nullptr);
    const vyk::Array<vyk::SoundInst*>& layers = speech->Layers()->Layers();
    ASSERT_EQ(layers.Count(), 3);
    // The definitions above fix the type of each layer by its position, so these casts hold only
    // as long as the order of the layers stays the same.
    vyk::LipStreamInst* first = static_cast<vyk::LipStreamInst*>(layers[1]);
    vyk::LipStreamInst* second = static_cast<vyk::LipStreamInst*>(layers[2]);
    EXPECT_EQ(layers[0]->GetLipStream(), nullptr) << "an effect speaks no line";
    EXPECT_EQ(layers[1]->GetLipStream(), first) << "a lip stream speaks its own, playing or not";
    speech->Start();
    EXPECT_EQ(speech->GetLipStream(), nullptr) << "no layer plays";

    // Layer 1 is left silent on purpose: the search has to pass an effect that plays without a
    // line and a voice that does not play.
    layers[0]->Start();
    layers[2]->Start();
    ASSERT_TRUE(layers[0]->IsPlaying());
    ASSERT_TRUE(layers[2]->IsPlaying());
    EXPECT_EQ(speech->GetLipStream(), second) << "past the playing effect and the silent first voice";
    layers[1]->Start();
    EXPECT_EQ(speech->GetLipStream(), first) << "in layer order";
    layers[1]->Stop();
    EXPECT_EQ(speech->GetLipStream(), second);
    layers[2]->Stop();
    EXPECT_EQ(speech->GetLipStream(), nullptr) << "only the effect plays";

    // Nested: the inner scripted sound answers through its own layers, and only while it plays.
    std::unique_ptr<ScriptedSoundInst> scene = Instance("scene");
    ASSERT_NE(scene, nullptr);
    const vyk::Array<vyk::SoundInst*>& outer = scene->Layers()->Layers();
    ASSERT_EQ(outer.Count(), 2);
    auto* inner = static_cast<ScriptedSoundInst*>(outer[1]);
    // The outer sound and the voice are both started while the inner sound is not, to show that
    // every level on the way down must be playing.
    scene->Start();
    outer[0]->Start();
    inner->Layers()->Layers()[2]->Start();
    EXPECT_EQ(scene->GetLipStream(), nullptr) << "the inner sound does not play";
    // Starting the inner sound leaves its already playing voice alone, so that voice answers at
    // once.
    inner->Start();
    EXPECT_EQ(scene->GetLipStream(), inner->Layers()->Layers()[2]);
    inner->Stop();
    EXPECT_EQ(scene->GetLipStream(), nullptr) << "stopping the inner sound stops its voice";
    scene->Stop();
}

TEST_F(ScriptedSoundTest, AVolumeRampMovesTheSourceInEvenStepsAndLandsOnItsEnd)
{
    // The owner is declared after the source and so is destroyed before it: ramps still running at
    // the end of the test finish while the object they drive exists.
    TestInst source(nullptr, false);
    SoundRampOwner owner;
    SoundRampSequence* ramp = StartSoundRamp(SoundRampValue::Volume, &source, 2.0f, 0.0f, &owner);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(owner.Count(), 1);
    // The time step goes to Update as the bit pattern of a float widened to an integer, not as a
    // number.
    const uintptr_t half = std::bit_cast<uint32_t>(0.5f);
    // From 1 to 0 over 2 s, a step of half a second moves the volume by 0.25. After three steps
    // the ramp is still running.
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        ramp->Update(half);
        EXPECT_FLOAT_EQ(source.Volume(), expected);
        EXPECT_TRUE(ramp->IsRunning());
    }
    ramp->Update(half);
    // The end value is compared exactly, where the steps before allow for rounding.
    EXPECT_EQ(source.Volume(), 0.0f);
    EXPECT_FALSE(ramp->IsRunning());
    // Once stopped, the ramp is no longer counted by its owner.
    ramp->Stop();
    EXPECT_EQ(owner.Count(), 0);

    // The others drive their own value from the source's own; no duration sets it at once.
    source.SetPitch(2.0f);
    // Made without an owner, so the test holds it itself. Half of its one second takes the pitch
    // from 2 halfway to 4.
    std::unique_ptr<SoundRampSequence> pitch(new PitchSequence(&source, 1.0f, 4.0f, nullptr));
    pitch->Update(half);
    EXPECT_FLOAT_EQ(source.Pitch(), 3.0f);
    // Zero, negative, not-a-number and infinite durations: none can be divided into steps, so the
    // end value is set at once and no ramp is made.
    for (float duration : {0.0f, -1.0f, std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0x7F800000u)}) {
        EXPECT_EQ(StartSoundRamp(SoundRampValue::Pan, &source, duration, 0.5f, &owner), nullptr);
        EXPECT_EQ(source.Pan(), 0.5f);
        // Puts the pan back, so that the next duration has to set it again for the check to pass.
        source.SetPan(0.0f);
    }
    // The owner may be null.
    EXPECT_EQ(StartSoundRamp(SoundRampValue::MaxDistance, &source, 0.0f, 77.0f, nullptr), nullptr);
    EXPECT_EQ(source.MaxDistance(), 77.0f);
    // Ramps still running end with their owner.
    StartSoundRamp(SoundRampValue::Volume, &source, 5.0f, 1.0f, &owner);
    StartSoundRamp(SoundRampValue::Pan, &source, 5.0f, 1.0f, &owner);
    EXPECT_EQ(owner.Count(), 2);
}

} // namespace
