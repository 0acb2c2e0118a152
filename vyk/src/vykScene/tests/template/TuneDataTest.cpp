/*
 * Checks the life of a class's tune data, from the bytes of a stored record to the image handed to
 * the game's code. The loader gets it in one of two ways: from records loaded out of a bigfile, or
 * by building an image from the class's tune header and the ".tun" values of its template and that
 * template's parents. In both cases Release hands the image to the caller and replaces the
 * caller's list of references. The tests cover the record format first, then loading and release,
 * and finally a full trip from source into a bigfile and back.
 */
#include "vykScene/template/TuneData.h"

#include "tests/support/TestText.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/behavior/BehaviorManager.h"

#include "vykFile/tests/ChunkBytes.h"
#include "vykScene/tests/BigFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tunedatatest {

using vyk::BigFile;
using vyk::ResourceReferences;
using vyk::TemplateValue;
using vyk::TemplateValues;
using vyk::TuneData;
using vyk::TuneDataLoader;

using Bytes = std::vector<uint8_t>;

// A record of the image bytes, references and fix-ups given.
std::unique_ptr<TuneData> MakeRecord(const Bytes& image, std::vector<vyk::ResourceReference> references = {},
                                     std::vector<vyk::PointerFixup> fixups = {})
{
    // The record gets its own copy of the bytes. An empty image skips the copy, as there is
    // nothing to read from.
    auto record = std::make_unique<TuneData>();
    record->size = uint32_t(image.size());
    record->image = TuneData::AllocateImage(record->size);
    if (!image.empty())
        std::memcpy(record->image.get(), image.data(), image.size());
    for (const vyk::ResourceReference& reference : references)
        record->references.Add(reference);
    for (const vyk::PointerFixup& fixup : fixups)
        record->fixups.Add(fixup);
    return record;
}

Bytes Written(const TuneData& record)
{
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::TqCommon);
    TuneData::Write(output, record);
    return BytesOf(output.Written());
}

// The record read back from bytes; null when the read refused them.
std::unique_ptr<TuneData> ReadBack(const Bytes& bytes)
{
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    // Read fills a record the caller supplies, so on failure the partly filled one is dropped here
    // and the test sees null.
    auto record = std::make_unique<TuneData>();
    return TuneData::Read(input, *record) ? std::move(record) : nullptr;
}

int32_t WordAt(const TuneData& record, int32_t offset)
{
    int32_t word;
    std::memcpy(&word, record.image.get() + offset, 4);
    return word;
}

// The tune layout of the class "guard" and the layout the game's code reads it with.
constexpr char kGuardTune[] = "struct guardTune\n{\nint32 reach; // default=10\nfloat speed; // default=1.5\n"
                              "int32 wounds; // default=3\nchar* cry; // resourcetype=sound\n};";
#pragma pack(push, 1)
// Four 4-byte fields make 16 bytes, with the slot for `cry` at offset 12. The field order must
// match the header text above, since the image is copied straight into this struct.
struct GuardTune {
    int32_t reach;
    float speed;
    int32_t wounds;
    int32_t cry; // offset of the string
};
#pragma pack(pop)

class TuneDataTest : public BigFileFixture {
protected:
    TuneDataLoader& Loader() { return *TuneDataLoader::Instance(); }

    void SetUp() override
    {
        BigFileFixture::SetUp();
        Write("src/etemplates/guardTune.h", kGuardTune);
        Write(Root("assets/etypes/list.txt"),
              "assets/etypes/creatures/guard.etp\nassets/etypes/creatures/soldier.etp\n"
              "assets/etypes/parts/ping.etp\nassets/etypes/parts/pong.etp\n");
        // Each template names the next as its parent, and the loop includes the limit itself. The
        // template at the limit therefore still names a further parent, which is what makes the
        // chain too deep.
        for (int i = 0; i <= TuneDataLoader::kMostParentTunes; ++i)
            Write(Root("assets/etypes/deep/d" + std::to_string(i) + ".etp"),
                  "parenttune deep/d" + std::to_string(i + 1) + "\n");
    }

    // The template's ".tun" file with the values, each given as path, kind and text.
    void Tune(const std::string& path, std::initializer_list<std::tuple<const char*, int32_t, const char*>> entries)
    {
        TemplateValues values;
        for (const auto& [field, kind, text] : entries)
            values[Sym(field)] = TemplateValue(S(text), kind);
        // The bytes come from the loader's own writer, so these tests cover writing and reading
        // the values together and do not pin down the file format.
        const vyk::Array<uint8_t> bytes = TuneDataLoader::WriteValuesFile(values);
        Write(Root(path), std::string(bytes.begin(), bytes.end()));
    }

    // Loads the bytes as the "tunedata" resource of the name.
    void Load(const char* name, const Bytes& payload)
    {
        vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
        // Load returns null for refused records as well as accepted ones, so a test has to look at
        // Count() or the log to tell them apart.
        EXPECT_EQ(Loader().Load(input, Sym(name)), nullptr);
    }

    // Releases the class's tune data and keeps the image.
    GuardTune Release(const char* className, ResourceReferences& references, int32_t* size)
    {
        void* image = Loader().Release(S(className), references, size);
        GuardTune tune{};
        EXPECT_NE(image, nullptr) << className;
        // A smaller image would not fill the struct, so the copy is skipped and the tune stays all
        // zero.
        if (image && *size >= int32_t(sizeof tune))
            std::memcpy(&tune, image, sizeof tune);
        // Release gives up ownership of the image, so it is stored here to be freed with the
        // fixture and to stay readable for Cry.
        released.emplace_back(static_cast<uint8_t*>(image));
        return tune;
    }

    // The cry string of an image released last, read through its pointer slot.
    std::string Cry(const GuardTune& tune, int32_t size) const
    {
        // The slot holds an offset from the image's start. 0 means no string, and an offset at or
        // past the size would read outside the image.
        if (tune.cry <= 0 || tune.cry >= size)
            return "";
        return reinterpret_cast<const char*>(released.back().get() + tune.cry);
    }

    // Cry reads from the last entry, so it has to be called before the next Release adds another
    // image.
    std::vector<TuneData::Image> released;
};

TEST_F(TuneDataTest, ARecordIsAlignedAndPaddedWithFF)
{
    struct Case {
        const char* what;
        std::unique_ptr<TuneData> record;
        Bytes expected;
    };
    const Bytes ff = {0xFF};
    // The order is size, image, reference count, references, fix-up count, fix-ups. The image and
    // each name are filled with FF up to a multiple of 4: 5 bytes take 3 more, and "ab" with its
    // terminator takes 1.
    Case cases[] = {
        {"size 6, nothing else", MakeRecord({1, 2, 3, 4, 5, 6}),
         Concat({Le32(6), {1, 2, 3, 4, 5, 6, 0xFF, 0xFF}, Le32(0), Le32(0)})},
        {"empty", MakeRecord({}), Concat({Le32(0), Le32(0), Le32(0)})},
        {"a reference and a fix-up", MakeRecord({4, 0, 0, 0, 9}, {{2, S("ab")}}, {{0, 4}}),
         Concat({Le32(5), {4, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF}, Le32(1), Le32(2), {'a', 'b', 0}, ff, Le32(1), Le32(0),
               Le32(4)})},
    };
    ASSERT_EQ(cases[0].expected.size(), 20u);
    for (const Case& test : cases) {
        EXPECT_EQ(Written(*test.record), test.expected) << test.what;
        std::unique_ptr<TuneData> back = ReadBack(test.expected);
        ASSERT_NE(back, nullptr) << test.what;
        // Reading applies the fix-ups, yet the bytes still agree: in the third case the word at 0
        // already holds 4, the very target of its fix-up.
        EXPECT_EQ(Written(*back), Written(*test.record)) << test.what;
    }
}

TEST_F(TuneDataTest, FixupsRelocateOnlyWordsAndTargetsInsideTheImage)
{
    struct Case {
        vyk::PointerFixup fixup;
        int32_t wordAt;
        int32_t expected;
    } const cases[] = {
        {{0, 8}, 0, 8},
        {{8, 4}, 8, 4},
        {{9, 0}, 8, 0x07070707},
        {{11, 0}, 8, 0x07070707},
        {{-4, 0}, 0, 0x07070707},
        {{4, 12}, 4, 0x07070707},
        {{4, -1}, 4, 0x07070707},
        {{4, 11}, 4, 11},
    };
    // The image is 12 bytes of 7, so an untouched word reads 0x07070707. A slot needs all 4 of its
    // bytes inside, which allows 8 but not 9, and a target must lie from 0 to 11. An applied word
    // holds the target's offset, not an address.
    for (const Case& test : cases) {
        std::unique_ptr<TuneData> back = ReadBack(Written(*MakeRecord(Bytes(12, 7), {}, {test.fixup})));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(WordAt(*back, test.wordAt), test.expected) << test.fixup.at << " -> " << test.fixup.target;
    }
}

TEST_F(TuneDataTest, ARecordClaimingMoreThanItsChunkIsRefusedNamingTheClass)
{
    // The last 4 bytes are the target of the single fix-up, so cutting them off leaves a record
    // whose count is right but whose final entry is half there.
    const Bytes good = Written(*MakeRecord({1, 2, 3, 4}, {{1, S("x")}}, {{0, 0}}));
    struct Case {
        const char* what;
        Bytes bytes;
    } const cases[] = {
        {"size", Concat({Le32(0x7FFFFFF0), Le32(0), Le32(0)})},
        {"reference count", Concat({Le32(0), Le32(0x10000000), Le32(0)})},
        {"fix-up count", Concat({Le32(0), Le32(0), Le32(0x20000000)})},
        {"name without its end", Concat({Le32(0), Le32(1), Le32(1), {'a', 'b'}})},
        {"cut fix-up", Bytes(good.begin(), good.end() - 4)},
        {"nothing", {}},
    };
    // A fix-up takes 8 bytes, so 0x20000000 of them come to 2^32, which is 0 in 32-bit arithmetic.
    // The check on the counts has to hold for such values too.
    for (const Case& test : cases) {
        // Cleared for each case, because the comparison below is with the whole log and expects
        // exactly one message.
        log.lines.clear();
        Load("guard", test.bytes);
        EXPECT_EQ(Loader().Count(), 0) << test.what;
        EXPECT_EQ(log.All(), "TuneDataLoader::Load: the tune record of 'guard' claims more than its chunk holds\n")
            << test.what;
    }
    // The refused records left nothing behind under this name, so a good one can still be loaded
    // for it.
    Load("guard", good);
    EXPECT_EQ(Loader().Count(), 1);
}

TEST_F(TuneDataTest, LoadingARecordTwiceKeepsTheFirst)
{
    Load("guard", Written(*MakeRecord({1, 1, 1, 1})));
    Load("guard", Written(*MakeRecord({2, 2, 2, 2, 2, 2, 2, 2})));
    Load("soldier", Written(*MakeRecord({3, 3, 3, 3})));
    ASSERT_EQ(Loader().Count(), 2);
    const TuneData* guard = Loader().Record(S("guard"));
    ASSERT_NE(guard, nullptr);
    // Size and first byte both tell the records apart: the second one has 8 bytes of 2. The later
    // record is dropped and not merged.
    EXPECT_EQ(guard->size, 4u);
    EXPECT_EQ(guard->image.get()[0], 1);

    Loader().FreeAll();
    EXPECT_EQ(Loader().Count(), 0);
    EXPECT_EQ(Loader().Record(S("guard")), nullptr);
}

TEST_F(TuneDataTest, FromABigfileEachClassIsHandedOutOnce)
{
    UseBigFile(1);
    // The fix-up writes 4 into the word at 12, which is the slot of `cry`. The other words keep
    // their filler, so reach reads 0x05050505.
    Load("guard", Written(*MakeRecord(Bytes(16, 5), {{2, S("growl")}}, {{12, 4}})));
    ResourceReferences references;
    references.Add({4, S("old")});
    int32_t size = -1;
    const GuardTune tune = Release("guard", references, &size);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(tune.cry, 4);
    EXPECT_EQ(tune.reach, 0x05050505);
    ASSERT_EQ(references.Count(), 1);
    EXPECT_EQ(Std(references[0].name), "growl");
    EXPECT_EQ(Loader().Count(), 0);

    // The first Release took the record out of the loader. A second one gives null and size 0 but
    // leaves the caller's references alone, unlike a failed build from source, which empties them.
    EXPECT_EQ(Loader().Release(S("guard"), references, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(Std(references[0].name), "growl");
    EXPECT_EQ(Loader().Release(S("nobody"), references, &size), nullptr);
}

TEST_F(TuneDataTest, FromSourceTheClassesOwnValuesLieOverItsParentChain)
{
    // The parent's values are stored under guardtune too, because paths follow the struct being
    // built and not the template that holds them.
    Write(Root("assets/etypes/creatures/guard.etp"), "parenttune soldier\n");
    Write(Root("assets/etypes/creatures/soldier.etp"), "model soldier\n");
    Tune("assets/etypes/creatures/soldier.tun",
         {{"guardtune.reach", vyk::kTemplateInt32, "40"}, {"guardtune.wounds", vyk::kTemplateInt32, "7"}});
    Tune("assets/etypes/creatures/guard.tun",
         {{"guardtune.wounds", vyk::kTemplateInt32, "9"}, {"guardtune.cry", vyk::kTemplateString, "growl"}});

    ResourceReferences references;
    references.Add({4, S("old")});
    int32_t size = 0;
    const GuardTune tune = Release("guard", references, &size);
    // The string's block follows the root block unaligned: characters need none.
    EXPECT_EQ(size, int32_t(sizeof(GuardTune)) + 6);
    // Each field shows another source: reach comes from soldier, speed from the header's default,
    // and wounds from guard's own 9, which wins over soldier's 7.
    EXPECT_EQ(tune.reach, 40);
    EXPECT_EQ(tune.speed, 1.5f);
    EXPECT_EQ(tune.wounds, 9);
    EXPECT_EQ(Cry(tune, size), "growl");
    ASSERT_EQ(references.Count(), 1);
    EXPECT_EQ(references[0].kind, 2u);
    EXPECT_EQ(Std(references[0].name), "growl");
    // Nothing is kept: a class built from source is built again when asked again.
    EXPECT_EQ(Loader().Count(), 0);
    EXPECT_EQ(Release("guard", references, &size).wounds, 9);
    EXPECT_EQ(log.All(), "");
}

TEST_F(TuneDataTest, AClassWithoutValuesTakesTheDefaultsAndOneWithoutHeaderHasNoTuneData)
{
    ResourceReferences references;
    int32_t size = 0;
    // No ".etp" or ".tun" file was written for guard in this test, so the header alone is enough
    // to build an image.
    const GuardTune tune = Release("guard", references, &size);
    EXPECT_EQ(tune.reach, 10);
    EXPECT_EQ(tune.wounds, 3);
    EXPECT_EQ(tune.cry, 0);

    references.Add({4, S("old")});
    // soldier is in the template list but has no soldierTune.h. The old reference is cleared all
    // the same, so the caller is not left with another class's list.
    EXPECT_EQ(Loader().Release(S("soldier"), references, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(references.IsEmpty());
}

TEST_F(TuneDataTest, AParentChainEndsAtARepeatedTemplateOrTheDepthLimit)
{
    Write(Root("assets/etypes/parts/ping.etp"), "parenttune pong\n");
    // The name is written in capitals to show that a repeat is recognised whatever its case.
    Write(Root("assets/etypes/parts/pong.etp"), "parenttune PING\n");
    Tune("assets/etypes/parts/pong.tun", {{"guardtune.reach", vyk::kTemplateInt32, "5"}});
    TemplateValues values;
    TuneDataLoader::GatherValues(S("ping"), values);
    // Ending the chain keeps what was gathered up to there: this value comes from pong, the step
    // before the repeat.
    EXPECT_EQ(values.FindQuietly(S("guardtune.reach"))->IntValue(), 5);
    EXPECT_EQ(log.All(), "TuneDataLoader: the parent tunes of 'ping' return to 'ping'; the chain ends there\n");

    log.lines.clear();
    TemplateValues deep;
    TuneDataLoader::GatherValues(S("deep/d0"), deep);
    // From d0 the loader follows 16 parents, d1 to d16. d16 names d17, one more than the limit, so
    // the chain stops before d17 is looked for.
    EXPECT_EQ(log.All(), "TuneDataLoader: the parent tunes of 'deep/d0' go deeper than 16; the chain ends at 'deep/d16'\n");
}

TEST_F(TuneDataTest, ARecordedClassLoadsBackFromTheBigfile)
{
    Write(Root("assets/etypes/creatures/guard.etp"), "model guard\n");
    Tune("assets/etypes/creatures/guard.tun",
         {{"guardtune.reach", vyk::kTemplateInt32, "12"}, {"guardtune.cry", vyk::kTemplateString, "growl"}});
    // In this mode Release still builds from source, but the result is also recorded. It must run
    // between OpenForLoading and Close to end up in Code.big.
    UseBigFile(2);
    BigFile::OpenForLoading(S("Code"));
    ResourceReferences references;
    int32_t builtSize = 0;
    const GuardTune built = Release("guard", references, &builtSize);
    BigFile::Close();
    ASSERT_TRUE(Exists(Root("Code.big")));

    UseBigFile(1);
    BigFile::OpenForLoading(S("Code"));
    // Opening the bigfile has already loaded the record, before anything asked for the class. The
    // record outlives Close, as the Release below shows.
    ASSERT_EQ(Loader().Count(), 1);
    BigFile::Close();
    ResourceReferences loadedReferences;
    int32_t size = 0;
    const GuardTune loaded = Release("guard", loadedReferences, &size);
    EXPECT_EQ(size, builtSize);
    EXPECT_EQ(loaded.reach, 12);
    // These are offsets, so they can be compared between two images at different addresses.
    EXPECT_EQ(loaded.cry, built.cry);
    EXPECT_EQ(Cry(loaded, size), "growl");
    ASSERT_EQ(loadedReferences.Count(), 1);
    EXPECT_EQ(Std(loadedReferences[0].name), "growl");
}

} // namespace tunedatatest
