/*
 * Checks what is recorded while a bigfile is being made: which records appear, how they are linked
 * to each other and to the bigfile's roots, and when a source is cooked or its recorded bytes are
 * used again. A test writes note sources, where a line such as "@b" names another note that is
 * needed, begins a bigfile and demand-loads by name. It then compares the records and roots with
 * the loader's own list of builds. Records stay with the manager from one bigfile to the next,
 * while the loaded notes live as long as something holds a reference to them.
 */
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/ToyLoaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::RefCount;
using vyk::RefCountPtr;
using vyk::String;
using ResourceRecord = vyk::StreamLoader::ResourceRecord;

// Recording into a bigfile: the records of what was cooked and how they hang together.
class StreamLoaderTest : public LoaderTest {
protected:
    void BeginRecording(const char* fileName = "level.big") { Manager().BeginBigFile(String::FromText(fileName)); }
    // Compares the loader as well as the name, since two loaders may each have a record of the
    // same name. Gives null when there is no such record.
    static ResourceRecord* RecordOf(const char* name, vyk::ResourceLoader* loader)
    {
        for (ResourceRecord* record : Streams().Records()) {
            if (record->Name() == Sym(name) && record->Loader() == loader)
                return record;
        }
        return nullptr;
    }
    // Keeps the order of the array, so the comparisons below check order as well as content.
    static std::vector<std::string> NamesOf(const vyk::Array<ResourceRecord*>& records)
    {
        std::vector<std::string> names;
        for (const ResourceRecord* record : records)
            names.emplace_back(record->Name().CText());
        return names;
    }
    // Reads the bigfile in progress, so it may be used only between BeginRecording and
    // TakeBigFile.
    static std::vector<std::string> Roots() { return NamesOf(Streams().CurrentBigFile()->Roots()); }
    static std::vector<std::string> VariantsOf(const ResourceRecord* record)
    {
        std::vector<std::string> names;
        for (const vyk::StreamLoader::RecordVariant& variant : record->Variants())
            names.emplace_back(variant.variantName.CText());
        return names;
    }
};

TEST_F(StreamLoaderTest, EveryResourceCookedIsRecordedBelowTheOneThatNeededIt)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha\n@b");
    WriteFile("notes/b.txt", "beta\n@c");
    WriteFile("notes/c.txt", "gamma");
    BeginRecording();

    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(AsNote(a.Get())->text, "alpha");
    // A record is made when its resource is demanded, before those it needs, hence a, b, c from
    // the top down.
    EXPECT_EQ(NamesOf(Streams().Records()), (std::vector<std::string>{"a", "b", "c"}));
    // Just a is a root: b and c were demanded while another record was on the build stack, and so
    // became dependencies of that one.
    EXPECT_EQ(Roots(), std::vector<std::string>{"a"});
    EXPECT_EQ(NamesOf(RecordOf("a", &loader)->Dependencies()), std::vector<std::string>{"b"});
    EXPECT_EQ(NamesOf(RecordOf("b", &loader)->Dependencies()), std::vector<std::string>{"c"});
    for (const ResourceRecord* record : Streams().Records()) {
        EXPECT_TRUE(record->HoldsData()) << record->Name().CText();
        EXPECT_EQ(VariantsOf(record), std::vector<std::string>{"default"});
    }
    // An empty stack shows that each push during the nested loads was matched by a pop.
    EXPECT_TRUE(Streams().BuildStack().IsEmpty());
}

TEST_F(StreamLoaderTest, AResourceAlreadyLoadedIsNotCookedAndItsRecordIsUnlinked)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha\n@b");
    WriteFile("notes/b.txt", "beta");
    // This load comes before recording starts, so b is in memory but no bytes of it were recorded.
    RefCountPtr<RefCount> b(Manager().DemandLoad(Sym("b"), &loader));
    BeginRecording();

    EXPECT_EQ(Manager().DemandLoad(Sym("b"), &loader), b.Get());
    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
    ASSERT_NE(a.Get(), nullptr);
    // The one build of b is the one made before recording. The numbers in a build call are the
    // locale and the target platform.
    EXPECT_EQ(loader.builds, (std::vector<NoteLoader::BuildCall>{{"b", 0, 0}, {"a", 0, 0}}));
    EXPECT_EQ(Roots(), std::vector<std::string>{"a"});
    // The link from a to b is gone for the same reason that b is no root: a record without data
    // has nothing to put in the bigfile.
    EXPECT_TRUE(RecordOf("a", &loader)->Dependencies().IsEmpty());
    EXPECT_FALSE(RecordOf("b", &loader)->HoldsData());
    EXPECT_TRUE(RecordOf("b", &loader)->IsPlaceholder());
}

TEST_F(StreamLoaderTest, AResourceIsCookedOncePerLoaderAndLoadedAgainFromItsRecord)
{
    NoteLoader notes;
    NoteLoader memos("memo");
    WriteFile("notes/a.txt", "alpha");
    BeginRecording();

    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &notes));
    // Drops the last reference, so the loader forgets the note and the next demand cannot be met
    // from memory.
    a.Release();
    ASSERT_EQ(notes.Find(Sym("a")), nullptr);
    a = Manager().DemandLoad(Sym("a"), &notes);
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(AsNote(a.Get())->text, "alpha");
    EXPECT_EQ(notes.builds.size(), 1u);
    // Two loads against one build: the second note was read from the bytes already recorded.
    EXPECT_EQ(notes.loads, 2);

    // The other loader has its own idea of what "a" is, so it cooks the same source for itself and
    // gets a second record.
    RefCountPtr<RefCount> memo(Manager().DemandLoad(Sym("a"), &memos));
    EXPECT_EQ(memos.builds.size(), 1u);
    EXPECT_EQ(Streams().Records().Count(), 2);
    EXPECT_NE(RecordOf("a", &notes), RecordOf("a", &memos));
}

TEST_F(StreamLoaderTest, RecordsOutliveTheirBigfileAndAreLinkedIntoTheNextWithoutCooking)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha");
    BeginRecording("one.big");
    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
    // Taking the bigfile ends the recording and hands it over; its roots stay readable through
    // this pointer.
    RefCountPtr<vyk::BigFileOut> one = Streams().TakeBigFile();
    EXPECT_FALSE(Streams().IsRecording());
    EXPECT_EQ(NamesOf(one->Roots()), std::vector<std::string>{"a"});

    BeginRecording("two.big");
    // The note is in memory, as b was in the test of an already loaded resource, but its record
    // holds data, so it is linked as a root and needs no new build.
    EXPECT_EQ(Manager().DemandLoad(Sym("a"), &loader), a.Get());
    EXPECT_STREQ(Streams().CurrentBigFile()->FileName().CText(), "two.big");
    EXPECT_EQ(Roots(), std::vector<std::string>{"a"});
    EXPECT_EQ(loader.builds.size(), 1u);
}

TEST_F(StreamLoaderTest, ALinkThatWouldCloseACycleIsRefusedAndTheRecordPushedAllTheSame)
{
    LogCapture log;
    NoteLoader loader;
    BeginRecording();
    ResourceRecord* b = Manager().GetRecord(Sym("b"), &loader);
    ResourceRecord* a = Manager().GetRecord(Sym("a"), &loader);
    // Asking again for the same name and loader gives the existing record.
    EXPECT_EQ(Manager().GetRecord(Sym("b"), &loader), b);

    Manager().PushRecord(b);
    Manager().PushRecord(a);
    // The stack now holds b, a, b. The push of a linked it below b; linking b below a as well
    // would close the circle, so that link alone is left out.
    Manager().PushRecord(b);
    EXPECT_TRUE(log.Has({"Adding b to a would create a circular dependancy"}));
    // The refused record is on the stack all the same, so callers can pop once for each push
    // without asking whether the link was made.
    EXPECT_EQ(Streams().BuildStack().Count(), 3);
    EXPECT_EQ(NamesOf(b->Dependencies()), std::vector<std::string>{"a"});
    EXPECT_TRUE(a->Dependencies().IsEmpty());
    for (int i = 0; i < 3; ++i)
        Manager().PopRecord();
    // Nothing was cooked, so nothing stays linked.
    EXPECT_TRUE(b->Dependencies().IsEmpty());
    EXPECT_TRUE(Roots().empty());
}

TEST_F(StreamLoaderTest, LocaleVariantsAreCookedBeforeTheDefaultAndTheFirstIsLoaded)
{
    vyk::CreateResourceManager(nullptr);
    vyk::ResourceManager::Instance()->AddLocale(Sym("english"));
    // Locales are numbered in the order they are added: english is 1 and french is 2, with 0 for
    // the default.
    vyk::ResourceManager::Instance()->AddLocale(Sym("french"));
    {
        // The block makes the note and its loader go before the resource manager is destroyed.
        NoteLoader loader;
        loader.variants["a"] = {"french", "english"};
        WriteFile("notes/a.txt", "hello");
        WriteFile("notes/french/a.txt", "bonjour");
        BeginRecording();

        RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
        ASSERT_NE(a.Get(), nullptr);
        EXPECT_EQ(AsNote(a.Get())->text, "bonjour");
        // English has no source of its own, so it is left out.
        EXPECT_EQ(loader.builds, (std::vector<NoteLoader::BuildCall>{{"a", 2, 0}, {"a", 1, 0}, {"a", 0, 0}}));
        EXPECT_EQ(VariantsOf(RecordOf("a", &loader)), (std::vector<std::string>{"french", "default"}));
    }
    vyk::DestroyResourceManager();
}

TEST_F(StreamLoaderTest, BytesRecordedForAnotherPlatformAreCookedAgainWhenTheLoaderNeedsItsOwn)
{
    NoteLoader portable("note");
    NoteLoader native("native");
    native.needsNativeBuild = true;
    WriteFile("notes/a.txt", "alpha");
    Manager().SetTargetPlatform(vyk::kPlatformPs2);
    BeginRecording();
    for (NoteLoader* loader : {&portable, &native}) {
        SCOPED_TRACE(loader->TypeId());
        RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), loader));
        ASSERT_NE(a.Get(), nullptr);
        EXPECT_EQ(AsNote(a.Get())->platform, loader->needsNativeBuild ? 0 : vyk::kPlatformPs2);
        // Both loaders cook once for the target platform, for the record. The portable one loads
        // those same bytes; the native one cannot, so it cooks again for platform 0 and loads that
        // result.
        std::vector<NoteLoader::BuildCall> expected{{"a", 0, vyk::kPlatformPs2}};
        if (loader->needsNativeBuild)
            expected.push_back({"a", 0, 0});
        EXPECT_EQ(loader->builds, expected);
    }
}

TEST_F(StreamLoaderTest, AFailedCookRecordsNothingAndTheDemandLoadGivesNull)
{
    NoteLoader loader;
    BeginRecording();
    EXPECT_EQ(Manager().DemandLoad(Sym("missing"), &loader), nullptr);
    // The record is made before the cooking is tried, so it remains after the failure, but without
    // data it does not become a root.
    ASSERT_NE(RecordOf("missing", &loader), nullptr);
    EXPECT_FALSE(RecordOf("missing", &loader)->HoldsData());
    EXPECT_TRUE(Roots().empty());
}

} // namespace
