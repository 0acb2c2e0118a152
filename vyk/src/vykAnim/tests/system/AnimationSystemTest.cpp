#include "vykAnim/anim/Anim.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykAnim/tests/StreamTestSupport.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace {

using reeltest::S;
using vyk::AnimReel;
using vyk::Animation;
using vyk::AnimationSystem;
using vyk::RefCountPtr;

// A standard animation as the compiler would make it: a number, written after the version and kind.
class NumberAnimation : public Animation {
public:
    explicit NumberAnimation(int32_t number) : number(number) { ++made; }
    ~NumberAnimation() override { ++destroyed; }

    void ResolveReferences() override { ++resolved; }
    bool Write(vyk::ChunkOutput& out) const override
    {
        WriteHeader(out, kKindStandard);
        out.WriteInt32(number);
        return false;
    }
    static Animation* Read(vyk::ResourceInput& input, int32_t version)
    {
        if (version != kFormatVersion)
            return nullptr;
        return new NumberAnimation(input.ReadInt32());
    }

    int32_t number;
    static inline int32_t resolved = 0;
    static inline int32_t made = 0;
    static inline int32_t destroyed = 0;
};

// The compiler's stand-in: the script's path, and a number from the reel count; "broken" does not compile.
struct Compiles {
    static inline int32_t count = 0;
    static inline std::string lastPath;
    static Animation* Compile(const vyk::String& path, const AnimationSystem::ReelList& reels, const vyk::Skeleton*,
                              vyk::EventFuncNameMap*)
    {
        ++count;
        lastPath = path.CText();
        if (lastPath.find("broken") != std::string::npos)
            return nullptr;
        return new NumberAnimation(100 + reels.Count());
    }
};

// The system over a memory file system below "c:/game/data/", as the game makes it.
class AnimationSystemTest : public reeltest::ReelTest {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        services = {EngineService::Resources, EngineService::Animation};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        ReelTest::SetUp();
        system = AnimationSystem::Instance();
        NumberAnimation::made = NumberAnimation::destroyed = NumberAnimation::resolved = 0;
        Compiles::count = 0;
    }

    std::string& File(vyk::ResourceType type, const char* name)
    {
        const vyk::String path = vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name));
        return files.backEnd->files[path.CText()];
    }
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    // A reel file without a stored name: the reel takes the name it is asked for.
    void WriteReel(const char* name, float value, int32_t frames = 3)
    {
        auto chunk = reeltest::SourceChunk({{1, 1, 0, std::vector<float>(size_t(frames), value)}}, frames);
        File(vyk::kResourceAnimation, name) = Text(reeltest::ReelFileBytes(*chunk));
    }
    // A reel file of the oldest header, which stores the reel's own name.
    void WriteNamedReel(const char* fileName, const char* storedName)
    {
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        vyk::ResourceOutput out(&body, &symbols);
        out.BeginChunk("animreel", 1);
        out.WriteSymbol(S(storedName));
        out.WriteUInt16(1);
        out.BeginChunk("chan_unc", 0);
        out.WriteInt32(0);
        out.WriteFloat(1.0f / 30.0f);
        out.WriteInt32(2);
        out.WriteFloat(4.0f);
        out.WriteFloat(4.0f);
        out.EndChunk();
        out.WriteInt32(1);
        out.WriteUInt16(1);
        out.WriteUInt8(1);
        out.WriteUInt8(0);
        out.WriteInt32(-1);
        out.EndChunk();
        body.CloseAll();
        vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        file.BeginChunk(vyk::StreamLoader::kChunkFileId, vyk::StreamLoader::kPlainFileVersion);
        symbols.Write(file);
        body.WriteTo(file);
        file.EndChunk();
        vyk::DataBuffer bytes = file.Written();
        File(vyk::kResourceAnimation, fileName) = std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }
    AnimationSystem::ReelList Reels(std::initializer_list<const char*> names)
    {
        AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
        for (const char* name : names)
            reels.Add(system->GetReel(S(name)));
        return reels;
    }

    ScopedMemoryFileSystem files;
    AnimationSystem* system = nullptr;
};

TEST_F(AnimationSystemTest, ReelsAreServedByCanonicalNameAndReadOncePerLife)
{
    WriteReel("hero/walk/fast", 2.0f);
    RefCountPtr<AnimReel> reel = system->GetReel(S("Hero.Walk\\Fast"));
    ASSERT_TRUE(reel);
    EXPECT_STREQ(reel->GetName().CText(), "hero/walk/fast");
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, 0.0f, nullptr), 2.0f, 1e-3f);

    // Held: the second request is served from the registry, even with the file gone.
    files.backEnd->files.clear();
    EXPECT_EQ(system->GetReel(S("hero.walk/fast.ani")), reel);
    EXPECT_EQ(system->FindReel(S("hero/walk/fast")), reel);

    // Released: the next request reads the file again, and finds it missing now.
    reel = RefCountPtr<AnimReel>();
    EXPECT_EQ(system->GetReelCount(), 0);
    LogCapture log;
    EXPECT_FALSE(system->GetReel(S("hero.walk/fast")));
    EXPECT_TRUE(log.Has({"hero/walk/fast"})) << log.All();
    WriteReel("hero/walk/fast", 3.0f);
    reel = system->GetReel(S("hero.walk/fast"));
    ASSERT_TRUE(reel);
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, 0.0f, nullptr), 3.0f, 1e-3f);
}

TEST_F(AnimationSystemTest, LoadReelTakesTheNameAsItIs)
{
    WriteReel("a/b/c", 1.0f);
    LogCapture log;
    EXPECT_FALSE(system->LoadReel(S("a.b/c")));
    RefCountPtr<AnimReel> reel = system->LoadReel(S("a/b/c"));
    ASSERT_TRUE(reel);
    EXPECT_EQ(system->GetReel(S("A.B/C")), reel);
}

TEST_F(AnimationSystemTest, DamagedReelFilesAreReportedByName)
{
    File(vyk::kResourceAnimation, "bad") = "not a reel file at all";
    LogCapture log;
    EXPECT_FALSE(system->GetReel(S("bad")));
    EXPECT_TRUE(log.Has({"bad.ani"})) << log.All();
}

// A reel whose file stores another name keeps that name and is also known by its file's name, so that
// the next request does not read the file again.
TEST_F(AnimationSystemTest, AReelStoredUnderAnotherNameIsKeptUnderItsFileNameToo)
{
    WriteNamedReel("cine/jump", "jump_v2");
    LogCapture log;
    RefCountPtr<AnimReel> reel = system->GetReel(S("cine/jump"));
    ASSERT_TRUE(reel);
    EXPECT_STREQ(reel->GetName().CText(), "jump_v2");
    EXPECT_TRUE(log.Has({"Name in .ani", "jump_v2", "cine/jump"})) << log.All();
    EXPECT_EQ(system->FindReel(S("jump_v2")), reel);

    files.backEnd->files.clear();
    EXPECT_EQ(system->GetReel(S("cine/jump")), reel) << "served without the file";
    reel = RefCountPtr<AnimReel>();
    EXPECT_EQ(system->GetReelCount(), 0) << "both entries go with the reel";
}

TEST_F(AnimationSystemTest, CompiledAnimationsAreWrittenReadBackAndRegistered)
{
    system->SetAnimationCompiler(Compiles::Compile);
    system->SetAnimationReader(NumberAnimation::Read);
    WriteReel("idle", 1.0f);
    AnimationSystem::ReelList reels = Reels({"idle"});

    RefCountPtr<Animation> animation = system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"),
                                                            S("box"), nullptr);
    ASSERT_TRUE(animation);
    EXPECT_EQ(Compiles::count, 1);
    EXPECT_EQ(Compiles::lastPath, std::string(kRoot) + "assets/etypes/creatures/box.aniscr");
    // What plays is the copy read back; the compiled one is gone.
    EXPECT_EQ(NumberAnimation::made, 2);
    EXPECT_EQ(NumberAnimation::destroyed, 1);
    EXPECT_EQ(NumberAnimation::resolved, 1) << "the compiled one, after writing it";
    EXPECT_EQ(static_cast<NumberAnimation*>(animation.Get())->number, 101);
    EXPECT_EQ(system->FindAnimation(S("box")), animation.Get());

    // Registered: not compiled again.
    EXPECT_EQ(system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"), S("box"), nullptr), animation);
    EXPECT_EQ(Compiles::count, 1);

    // An animation leaves the registry when it dies.
    animation = RefCountPtr<Animation>();
    EXPECT_EQ(system->FindAnimation(S("box")), nullptr);
}

TEST_F(AnimationSystemTest, TheBoxCreaturesScriptCompilesAndPlaysFromItsWrittenForm)
{
    // The game's own files, where the resource manager finds them.
    auto read = [](const char* path) {
        std::ifstream in(std::string(VYK_DATA_DIR "/") + path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    File(vyk::kResourceAnimationScript, "creatures/box") = read("assets/etypes/creatures/box.aniscr");
    File(vyk::kResourceAnimation, "box_walk") = read("resources/animations/box_walk/box_walk.anc");
    system->SetAnimationCompiler(vyk::Anim::Compile);
    system->SetAnimationReader(vyk::Anim::ReadStandard);
    AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
    reels.Add(system->LoadReel(S("box_walk")));
    ASSERT_TRUE(reels[0]);

    LogCapture log;
    RefCountPtr<Animation> animation =
        system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"), S("box"), nullptr);
    ASSERT_TRUE(animation) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    const vyk::Anim& anim = static_cast<const vyk::Anim&>(*animation);
    ASSERT_TRUE(anim.IsResolved());
    const vyk::AnimTransData& data = *anim.GetData();
    EXPECT_EQ(data.reels[0], reels[0]);
    ASSERT_EQ(data.stateDefs.Count(), 2);
    EXPECT_STREQ(data.stateDefs[0].name, "st_idle");
    // Idle: walk off (blending, playing the walk, going to st_walk) or stand on.
    const vyk::AnimStateDef& idle = data.stateDefs[0];
    ASSERT_EQ(idle.transitions.Count(), 2);
    EXPECT_EQ(idle.transitions[0].test, vyk::AnimFuncLookup::And);
    ASSERT_EQ(idle.transitions[0].targets.Count(), 2);
    const vyk::AnimStateEntry& walkOff = idle.transitions[0].targets[0];
    EXPECT_EQ(walkOff.kind, vyk::AnimStateEntry::kPlaySequence);
    EXPECT_STREQ(data.sequences[walkOff.index].name, "sq_walk");
    ASSERT_NE(walkOff.transition, nullptr);
    EXPECT_FLOAT_EQ(walkOff.transition->blendTime, 0.3f);
    EXPECT_EQ(idle.transitions[0].targets[1].kind, vyk::AnimStateEntry::kGoToState);
    EXPECT_EQ(idle.transitions[0].targets[1].index, 1);
    // The standing clip is the reel's first frame; the walk runs the whole reel.
    ASSERT_EQ(data.clips.Count(), 2);
    EXPECT_STREQ(data.clips[1].name, "cl_idle");
    EXPECT_FLOAT_EQ(data.clips[1].out, 1.0f / 30.0f);
    EXPECT_EQ(data.clips[0].out, reels[0]->GetDuration());
    EXPECT_EQ(data.sequences[0].first, &data.sequenceEntries[0]);
    EXPECT_EQ(data.stateIDMap.Count(), 3);

    // The compiled tables and the ones read back hold the same records, table by table.
    std::unique_ptr<vyk::Anim> compiled(static_cast<vyk::Anim*>(vyk::Anim::Compile(
        vyk::String::FromText((std::string(kRoot) + "assets/etypes/creatures/box.aniscr").c_str()), reels, nullptr,
        nullptr)));
    ASSERT_TRUE(compiled);
    const vyk::AnimTransData& c = *compiled->GetData();
    EXPECT_EQ(std::vector<int32_t>({c.stateDefs.Count(), c.tests.Count(), c.sequences.Count(),
                                    c.sequenceEntries.Count(), c.clips.Count(), c.reels.Count(),
                                    c.priorities.Count(), c.priorityBytes.Count(), c.funcStates.Count(),
                                    c.stateIDMap.Count(), c.structData.Count(), c.stringPool.Count(),
                                    c.uniqueReels.Count(), c.userData.Count(), c.transitions.Count(),
                                    c.motions.Count(), c.events.Count(), c.args.Count(), c.numBones, c.startState}),
              std::vector<int32_t>({data.stateDefs.Count(), data.tests.Count(), data.sequences.Count(),
                                    data.sequenceEntries.Count(), data.clips.Count(), data.reels.Count(),
                                    data.priorities.Count(), data.priorityBytes.Count(), data.funcStates.Count(),
                                    data.stateIDMap.Count(), data.structData.Count(), data.stringPool.Count(),
                                    data.uniqueReels.Count(), data.userData.Count(), data.transitions.Count(),
                                    data.motions.Count(), data.events.Count(), data.args.Count(), data.numBones,
                                    data.startState}));
    EXPECT_EQ(std::memcmp(c.stringPool.begin(), data.stringPool.begin(), size_t(c.stringPool.Count())), 0);
    for (int32_t i = 0; i < c.args.Count(); ++i) {
        EXPECT_EQ(c.args[i].type, data.args[i].type) << i;
        if (c.args[i].type == vyk::ArgData::kFloat || c.args[i].type == vyk::ArgData::kInteger) {
            EXPECT_EQ(c.args[i].value.integer, data.args[i].value.integer) << i;
        }
    }
    for (int32_t i = 0; i < c.clips.Count(); ++i)
        EXPECT_EQ(c.clips[i].reel, data.clips[i].reel) << i;
}

TEST_F(AnimationSystemTest, DamagedCompiledAnimationsAreRefused)
{
    files.backEnd->files[std::string(kRoot) + "assets/etypes/two.aniscr"] =
        "animations an_idle\nstates st_a, st_b\nstatefncs fncdef \"always\"()\nst_a always() st_b;\n"
        "sq_b cl_idle; sq_a cl_idle;\n";
    WriteReel("idle", 1.0f);
    system->SetAnimationReader(vyk::Anim::ReadStandard);
    AnimationSystem::ReelList reels = Reels({"idle"});
    std::unique_ptr<vyk::Anim> anim(static_cast<vyk::Anim*>(
        vyk::Anim::Compile(vyk::String::FromText((std::string(kRoot) + "assets/etypes/two.aniscr").c_str()), reels, nullptr, nullptr)));
    ASSERT_TRUE(anim);
    reeltest::Written written;
    ASSERT_FALSE(anim->Write(written.Out()));
    std::vector<uint8_t> bytes = written.Bytes();
    // Every cut of the written form is refused, never read past.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        LogCapture log;
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        EXPECT_EQ(system->GetAnimationLoader().Load(*written.Input(cut), S("two")), nullptr) << size;
    }
    std::unique_ptr<Animation> whole(system->ReadAnimation(*written.Input(bytes), "two"));
    ASSERT_TRUE(dynamic_cast<vyk::Anim*>(whole.get()));
    EXPECT_EQ(static_cast<vyk::Anim&>(*whole).GetData()->stateDefs[0].transitions[0].targets[0].index, 1);
    // A reference beyond its records is refused as well: the start state's number, just before the first
    // level-of-detail distance (the largest float).
    const uint8_t far[] = {0xff, 0xff, 0x7f, 0x7f};
    const auto lod = std::search(bytes.begin(), bytes.end(), std::begin(far), std::end(far));
    ASSERT_NE(lod, bytes.end());
    *(lod - 4) = 9;
    LogCapture log;
    EXPECT_EQ(system->GetAnimationLoader().Load(*written.Input(bytes), S("two")), nullptr);
    EXPECT_TRUE(log.Has({"Anim::Read", "points outside"}));
    EXPECT_TRUE(log.Has({"AnimationLoader::Load", "two"}));
}

TEST_F(AnimationSystemTest, AnimationsThatCannotBeMadeAreNull)
{
    AnimationSystem::ReelList none(vyk::AllocKind::Animation);
    {
        LogCapture log;
        EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("box"), S("box"), nullptr));
        EXPECT_TRUE(log.Has({"no animation-script compiler", "box"}));
    }
    system->SetAnimationCompiler(Compiles::Compile);
    EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("broken"), S("broken"), nullptr));
    EXPECT_EQ(system->FindAnimation(S("broken")), nullptr);
    {
        // Compiled, but the standard form cannot be read without its reader.
        LogCapture log;
        EXPECT_FALSE(system->GetAnimation(none, nullptr, vyk::String::FromText("box"), S("box"), nullptr));
        EXPECT_TRUE(log.Has({"AnimationLoader::Load", "box"}));
        EXPECT_EQ(NumberAnimation::destroyed, NumberAnimation::made);
    }
}

TEST_F(AnimationSystemTest, AnEmptyScriptGivesAnAnimationOfTheReelsAlone)
{
    WriteReel("walk", 1.0f);
    WriteReel("run", 2.0f);
    AnimationSystem::ReelList reels = Reels({"walk", "run"});
    RefCountPtr<Animation> created = system->CreateAnimation(reels, nullptr, vyk::String(), nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(system->FindAnimation(S("crate")), nullptr) << "CreateAnimation registers nothing";

    RefCountPtr<Animation> animation = system->GetAnimation(reels, nullptr, vyk::String(), S("crate"), nullptr);
    auto* lite = dynamic_cast<vyk::AnimLite*>(animation.Get());
    ASSERT_NE(lite, nullptr);
    EXPECT_NE(animation.Get(), created.Get());
    ASSERT_EQ(lite->GetReels().Count(), 2);
    EXPECT_EQ(lite->GetReels()[0], reels[0]);
    EXPECT_EQ(lite->GetReels()[1], reels[1]);
    EXPECT_EQ(system->FindAnimation(S("crate")), animation.Get());
    EXPECT_EQ(reels[0]->GetRefCount(), 3) << "the list, the created animation and the registered one";
}

// The written light form read back from damaged bytes: another version or kind reads nothing further;
// a count past the data is reported with the animation's name.
TEST_F(AnimationSystemTest, DamagedLightFormsAreRefused)
{
    const struct {
        const char* what;
        int32_t version;
        int32_t kind;
        int32_t count;
        const char* message;
    } cases[] = {{"other version", 1, 1, 0, nullptr},
                 {"other kind", 0, 2, 0, nullptr},
                 {"count beyond the data", 0, 1, 1000, "AnimLite::Read"}};
    for (const auto& entry : cases) {
        reeltest::Written written;
        written.Out().WriteInt32(entry.version).WriteInt32(entry.kind).WriteInt32(entry.count);
        std::vector<uint8_t> bytes = written.Bytes();
        LogCapture log;
        vyk::MemResourceInput* input = written.Input(bytes);
        EXPECT_EQ(system->GetAnimationLoader().Load(*input, S("lite")), nullptr) << entry.what;
        EXPECT_TRUE(log.Has({"AnimationLoader::Load", "lite"})) << entry.what;
        if (entry.message)
            EXPECT_TRUE(log.Has({entry.message, "lite"})) << entry.what;
        else
            EXPECT_EQ(input->BytesLeft(), entry.version == 0 ? 4u : 8u) << entry.what << ": read no further";
    }
}

TEST_F(AnimationSystemTest, StreamsAreOpenedByNameAdvancedEachFrameAndClosed)
{
    streamtest::SanFile file(4);
    file.Raw(0, 1.0f);
    for (int32_t frame = 1; frame <= 10; ++frame)
        file.Record().Float(0, 1.0f + float(frame));
    File(vyk::kResourceStreamedAnimation, "cine/intro") = Text(file.Bytes());

    vyk::AnimStream* stream = system->OpenStream(S("cine/intro"));
    ASSERT_TRUE(stream->IsOpen());
    EXPECT_EQ(system->OpenStream(S("cine/intro")), stream);
    FakeAnimationInst instance;
    stream->SetInstanceTime(&instance, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
        system->Update(1.0f / 30.0f);
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 4.0f, 1e-2f);

    LogCapture log;
    vyk::AnimStream* missing = system->OpenStream(S("cine/none"));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_TRUE(log.Has({"Unable to open AnimStream", "cine/none.san"})) << log.All();
    EXPECT_EQ(system->FindStream(S("cine/none")), missing) << "registered all the same";
    system->Update(1.0f / 30.0f);

    system->CloseStream(stream);
    EXPECT_EQ(system->FindStream(S("cine/intro")), nullptr);
    ASSERT_EQ(instance.requests.size(), 1u);

    // A stream still open when the system goes is closed with it.
    FakeAnimationInst late;
    missing->AddInstance(&late);
    AnimationSystem::Destroy();
    EXPECT_EQ(AnimationSystem::Instance(), nullptr);
    EXPECT_EQ(late.requests.size(), 1u);
}

TEST_F(AnimationSystemTest, TheFunctionLookupIsForwarded)
{
    EXPECT_EQ(system->GetTest(1025), vyk::AnimFuncLookup::Or);
    EXPECT_EQ(system->GetAction(0), system->GetLookup().GetAction(0));
    EXPECT_NE(system->GetFuncStateFactory(3), nullptr);
    EXPECT_EQ(system->GetUserDataFunc(0)(nullptr, 0, nullptr), nullptr);
    const struct {
        const void* function;
        int32_t kind;
        int32_t expected;
    } cases[] = {
        {reinterpret_cast<const void*>(system->GetAction(3)), 0, 3},
        {system->GetFuncStateFactory(8), 1, 8},
        {reinterpret_cast<const void*>(system->GetTest(1026)), 3, 1026},
        {reinterpret_cast<const void*>(system->GetTest(6)), 3, 6},
        {reinterpret_cast<const void*>(system->GetUserDataReader(0)), 5, 0},
        {reinterpret_cast<const void*>(system->GetTest(6)), 6, -1},
        {reinterpret_cast<const void*>(system->GetTest(6)), -1, -1},
        {nullptr, 2, -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(system->FuncIndex(entry.function, entry.kind), entry.expected) << "kind " << entry.kind;
}

TEST(AnimationSystemLookupTest, TheSystemOwnsTheLookupItIsGiven)
{
    struct CountingLookup : vyk::AnimFuncLookup {
        explicit CountingLookup(bool* gone) : gone(gone) {}
        ~CountingLookup() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    {
        AnimationSystem system(new CountingLookup(&gone));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

TEST_F(AnimationSystemTest, TheAnimReelsTableListsEveryRegisteredReel)
{
    vyk::DebugManager::Startup();
    AnimationSystem::Destroy();
    system = AnimationSystem::Create(nullptr);
    WriteReel("walk", 1.0f, 4);
    RefCountPtr<AnimReel> walk = system->GetReel(S("walk"));
    vyk::Debug::Table* table = nullptr;
    for (int32_t slot = 0; slot < vyk::DebugManager::Instance()->TableSlots(); ++slot) {
        vyk::Debug::Table* candidate = vyk::DebugManager::Instance()->TableAt(slot);
        if (candidate && std::string(candidate->Name()) == "AnimReels")
            table = candidate;
    }
    ASSERT_NE(table, nullptr);
    const std::string text = vyk::DebugManager::FormatTable(*table).CText();
    EXPECT_NE(text.find("Name\tNum Channels\tNum Frames\tSize"), std::string::npos) << text;
    // One channel of four frames: 1 * (4 + 3) * 4 + 16 bytes.
    EXPECT_NE(text.find("walk\t1\t4\t44"), std::string::npos) << text;
    walk = RefCountPtr<AnimReel>();
    AnimationSystem::Destroy();
    system = nullptr;
    vyk::DebugManager::Shutdown();
}

} // namespace
