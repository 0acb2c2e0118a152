/*
 * Checks loading script packages from source: a manifest names imports and script files,
 * PackageSourceLoader reads and compiles them, and the package can be built or written into a
 * payload and loaded from it again. The fixture gives each test a scratch folder of packages and
 * registers the loader with the manager, so an import named in a manifest reaches the same loader.
 * Messages collect until TakeMessages, so tests take them right after the step that should cause
 * them. A package lives as long as something holds it, and tests that reload a name release it
 * first.
 */
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykSys/text/Symbol.h"
#include "tests/support/TestText.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using vyk::RefCountPtr;
using vyk::String;

class PackageLoaderTest : public ScriptFileTest {
protected:
    void SetUp() override
    {
        ScriptFileTest::SetUp();
        // The loader looks for packages below this folder, and the manager uses it for imports and
        // for LoadPackage, so both ways end at the files that WritePackage makes.
        loader = new vyk::PackageSourceLoader(String::FromText(DataPath("scripts/").c_str()));
        manager->AddSourcePackageLoader(loader.Get());
    }
    void TearDown() override
    {
        packages.clear();
        loader.Release();
        ScriptFileTest::TearDown();
    }

    // A package folder below the root: the manifest and the script files, by name.
    void WritePackage(const std::string& name, const std::string& manifest,
                      const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        // For a package zoo this is data/scripts/zoo/zoo.pkg, the folder and name that
        // ManifestPath forms; under another name the loader would not find the manifest.
        scratch.Write("data/scripts/" + name + "/" + name + ".pkg", manifest);
        for (const auto& file : files)
            scratch.Write("data/scripts/" + name + "/" + file.first, file.second);
    }

    // The payload bytes written by fill, with the symbols it used, read back by the loader as name.
    vyk::Package* LoadPayload(const std::string& name, const std::function<void(vyk::ChunkOutput&)>& fill)
    {
        // `fill` writes through a ResourceOutput that ends before the memory is closed; the memory
        // and the symbols stay alive until Load has returned.
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::VykFile);
        vyk::SymbolTable symbols;
        {
            vyk::ResourceOutput output(&memory, &symbols);
            fill(output);
        }
        memory.CloseAll();
        vyk::MemResourceInput input(memory.Written());
        input.SetSymbolTableShared(&symbols);
        vyk::Package* package = loader->Load(input, vyk::Symbol::FromText(name.c_str()));
        if (package)
            packages.emplace_back(package);
        return package;
    }

    std::string ScriptNames(const vyk::Package* package)
    {
        std::string out;
        for (const auto& entry : package->Types())
            out += Cat(out.empty() ? "" : " ", Text(entry.first));
        return out;
    }

    SymbolScope symbols;
    RefCountPtr<vyk::PackageSourceLoader> loader;
    std::vector<RefCountPtr<vyk::Package>> packages;
};

// One manifest text with what reading it should give. `scripts` is relative to the scripts folder,
// and empty `messages` also means that the parse must succeed.
struct ManifestCase {
    const char* text;
    int32_t flags;
    std::vector<std::string> packages;
    std::vector<std::string> scripts;
    const char* messages;
};

TEST_F(PackageLoaderTest, ManifestsReadTheirLinesAndReportWhatDoesNotFit)
{
    // The flags add up: noedit is 1 and sourcecontrol 2, together 3. What belongs to a word must
    // stand on its line, so a package line without a name is reported and the name on the next
    // line is read as an unknown word. Several entries may share a line, and a file named twice is
    // listed twice. Paths are joined to the manifest's folder and their dots resolved, as
    // sub/../a.vys becomes pack/a.vys.
    const ManifestCase cases[] = {
        {"flags noedit sourcecontrol\n", 3, {}, {}, ""},
        {"flags\nnoedit\n", 0, {}, {}, "2: Unknown manifest word 'noedit'.\n"},
        {"flags loud\n", 0, {}, {}, "1: Invalid flag 'loud'.\n"},
        {"package\nbase\n", 0, {}, {}, "1: Package name expected.\n2: Unknown manifest word 'base'.\n"},
        {"package Base // the base\npackage other\n", 0, {"Base", "other"}, {}, ""},
        {"script /* file: */ a.vys\nscript\n", 0, {}, {"pack/a.vys"}, "2: Script file name expected.\n"},
        {"script sub/../a.vys script ./b.vys\nscript a.vys\n", 0, {}, {"pack/a.vys", "pack/b.vys", "pack/a.vys"}, ""},
        {"script ../../../outside.vys\n", 0, {}, {}, "1: Script file '../../../outside.vys' lies outside the data folder.\n"},
        {"package a b\n", 0, {"a"}, {}, "1: Unknown manifest word 'b'.\n"},
        {"", 0, {}, {}, ""},
    };
    // Only the path matters here, since the text comes from the case: the reader takes the folder
    // for the script files from it.
    const int32_t manifestFile = manager->RegisterFile(String::FromText(DataPath("scripts/pack/pack.pkg").c_str()));
    for (const ManifestCase& c : cases) {
        vyk::TextIn reader(c.text, manifestFile, 1);
        reader.SetPathIndex(manifestFile);
        vyk::PackageManifest manifest;
        EXPECT_EQ(reader.ParseManifest(manifest), c.messages[0] == '\0') << c.text;
        EXPECT_EQ(manifest.flags, c.flags) << c.text;
        std::vector<std::string> names;
        for (int32_t id : manifest.packages)
            names.push_back(Text(id));
        EXPECT_EQ(names, c.packages) << c.text;
        std::vector<std::string> files;
        for (int32_t file : manifest.scripts)
            files.push_back(manager->GetFilePath(file).CText());
        std::vector<std::string> expected;
        for (const std::string& file : c.scripts)
            expected.push_back(DataPath("scripts/" + file));
        EXPECT_EQ(files, expected) << c.text;
        EXPECT_EQ(TakeMessages(), c.messages) << c.text;
    }
    // A reader that has no path has no folder to take files from.
    vyk::TextIn pathless("script a.vys\n", -1, 1);
    vyk::PackageManifest manifest;
    EXPECT_FALSE(pathless.ParseManifest(manifest));
    EXPECT_EQ(manifest.scripts.Count(), 0);
}

TEST_F(PackageLoaderTest, LoadSourceCompilesTheImportsFirstAndAnswersAHeldPackage)
{
    WritePackage("base", "script base.vys\n", {{"base.vys", "script Animal { data int legs = 4; }\n"}});
    WritePackage("zoo", "package base\nscript dog.vys\nscript cat.vys\n",
                 {{"dog.vys", "script Dog : Animal { data int barks; }\n"},
                  {"cat.vys", "script Cat : Animal {}\nscript Lion : Cat {}\n"}});
    RefCountPtr<vyk::Package> zoo(loader->LoadSource(Id("zoo")));
    ASSERT_TRUE(zoo);
    EXPECT_EQ(TakeMessages(), "");
    // Types are listed in the order of the manifest's files and then of the scripts in each file.
    EXPECT_EQ(ScriptNames(zoo.Get()), "dog cat lion");
    ASSERT_EQ(zoo->Imports().Count(), 1);
    EXPECT_EQ(zoo->Imports()[0]->Name(), Id("base"));
    vyk::ScriptType* dog = zoo->FindType(Name("Dog").canonical);
    ASSERT_TRUE(dog);
    EXPECT_TRUE(dog->IsCompiled());
    // zoo is still held, and it holds base, so both calls answer the packages already in memory.
    EXPECT_EQ(loader->LoadSource(Id("zoo")), zoo.Get());
    EXPECT_EQ(manager->LoadPackage(Id("base")).Get(), zoo->Imports()[0].Get());
    // A package that has no manifest is made empty, with the reader's message.
    RefCountPtr<vyk::Package> lost(loader->LoadSource(Id("lost")));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->TypeCount(), 0);
    EXPECT_NE(TakeMessages().find("Could not open file"), std::string::npos);
}

// An import that would load a package again while its own imports load is reported and left out: a
// package importing itself, and three importing each other in a ring.
TEST_F(PackageLoaderTest, ImportCyclesAreReportedAndLeftOut)
{
    WritePackage("self", "package self\nscript s.vys\n", {{"s.vys", "script Alone {}\n"}});
    RefCountPtr<vyk::Package> self(loader->LoadSource(Id("self")));
    ASSERT_TRUE(self);
    EXPECT_EQ(TakeMessages(), "0: Script package 'self' imports itself.\n");
    EXPECT_EQ(self->Imports().Count(), 0);
    EXPECT_TRUE(self->FindType(Name("Alone").canonical)->IsCompiled());

    WritePackage("sounds", "package creatures\nscript cue.vys\n", {{"cue.vys", "script Cue {}\n"}});
    WritePackage("creatures", "package self\npackage doors\nscript ghoul.vys\n", {{"ghoul.vys", "script Ghoul {}\n"}});
    WritePackage("doors", "package sounds\nscript door.vys\n", {{"door.vys", "script Door {}\n"}});
    // Loading sounds asks for creatures, creatures for doors, and doors for sounds again, which is
    // still loading. Only that last import is left out, so doors ends with none, sounds keeps
    // creatures, and creatures keeps two: self, made above, and doors.
    RefCountPtr<vyk::Package> sounds(manager->LoadPackage(Id("sounds")));
    ASSERT_TRUE(sounds);
    EXPECT_EQ(TakeMessages(), "0: Script packages import each other in a cycle: sounds -> creatures -> doors -> sounds.\n");
    vyk::Package* doors = manager->FindPackage(Id("doors"));
    ASSERT_TRUE(doors);
    EXPECT_EQ(doors->Imports().Count(), 0);
    ASSERT_EQ(sounds->Imports().Count(), 1);
    EXPECT_EQ(sounds->Imports()[0]->Imports().Count(), 2);
    // Each package of the ring is made and compiled all the same.
    for (const auto& [package, type] : {std::pair{"sounds", "Cue"}, {"creatures", "Ghoul"}, {"doors", "Door"}}) {
        const vyk::ScriptType* found = manager->FindTypeInPackage(Name(type).canonical, Id(package));
        EXPECT_TRUE(found && found->IsCompiled()) << type;
    }
}

TEST_F(PackageLoaderTest, BuiltPayloadsLoadBackAndAnEmptyFileKeepsTheOthersInStep)
{
    // Three files are named: one empty, one that does not exist and one with a script. The script
    // only comes back if the first two do not shift it from its place.
    WritePackage("base", "flags noedit\nscript empty.vys\nscript missing.vys\nscript a.vys\n",
                 {{"empty.vys", ""}, {"a.vys", "script Animal { data int legs = 4; }\n"}});
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::VykFile);
    vyk::SymbolTable symbols;
    {
        vyk::ResourceOutput output(&memory, &symbols);
        ASSERT_TRUE(loader->Build(vyk::Symbol::FromText("base"), output));
    }
    // The missing file is reported when the payload is built; loading that payload later must add
    // no message of its own.
    EXPECT_EQ(TakeMessages(), "0: Could not load script file \"" + DataPath("scripts/base/missing.vys") + "\".\n");
    memory.CloseAll();
    vyk::MemResourceInput input(memory.Written());
    input.SetSymbolTableShared(&symbols);
    RefCountPtr<vyk::Package> base(loader->Load(input, vyk::Symbol::FromText("base")));
    ASSERT_TRUE(base);
    EXPECT_EQ(TakeMessages(), "");
    EXPECT_EQ(ScriptNames(base.Get()), "animal");
    EXPECT_TRUE(base->FindType(Name("Animal").canonical)->IsCompiled());
    ASSERT_TRUE(base->GetSource());
    EXPECT_EQ(base->GetSource()->Flags(), 1);
    // The manifest path is carried in the payload, so the loaded package still knows where its
    // manifest lies.
    EXPECT_EQ(manager->GetFilePath(base->GetSource()->ManifestFile()).CText(), DataPath("scripts/base/base.pkg"));
}

TEST_F(PackageLoaderTest, PayloadVersionsAndCountsAreChecked)
{
    // Writes the fields in their order: version, import count 0, file count 1, flags 2, manifest
    // path, then path and text of the one file. Version 0 has one more 16-bit word after the
    // version, which the loader has to pass over; read as a count, it would ask for 77 imports.
    const auto payload = [](int16_t version) {
        return [version](vyk::ChunkOutput& out) {
            out.WriteInt16(version);
            if (version == 0)
                out.WriteInt16(77);
            out.WriteInt16(0).WriteInt16(1).WriteInt32(2).WriteCString("");
            out.WriteCString("").WriteCString("script A { data int i = 3; }");
        };
    };
    vyk::Package* zero = LoadPayload("zero", payload(0));
    ASSERT_TRUE(zero);
    EXPECT_EQ(ScriptNames(zero), "a");
    EXPECT_EQ(zero->GetSource()->ManifestFile(), -1);
    vyk::Package* one = LoadPayload("one", payload(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(ScriptNames(one), "a");
    EXPECT_EQ(one->GetSource()->Flags(), 2);
    EXPECT_FALSE(LoadPayload("two", payload(2)));
    EXPECT_FALSE(manager->FindPackage(Id("two")));
    // A held name is answered without reading: the payload's version 2 is never seen.
    EXPECT_EQ(LoadPayload("one", payload(2)), one);
    // Counts that the bytes left cannot hold, and a file cut short.
    EXPECT_FALSE(LoadPayload("big", [](vyk::ChunkOutput& out) {
        out.WriteInt16(1).WriteInt16(-1).WriteInt16(-1).WriteInt32(0).WriteCString("");
    }));
    // The header promises two files, but only one follows.
    EXPECT_FALSE(LoadPayload("cut", [](vyk::ChunkOutput& out) {
        out.WriteInt16(1).WriteInt16(0).WriteInt16(2).WriteInt32(0).WriteCString("");
        out.WriteCString("").WriteCString("script A {}");
    }));
    // With no bytes at all, not even the version can be read.
    EXPECT_FALSE(LoadPayload("nothing", [](vyk::ChunkOutput&) {}));
    EXPECT_FALSE(manager->FindPackage(Id("cut")));
}

TEST_F(PackageLoaderTest, WrittenPackagesReadBackAndAPackageWithoutSourceIsEmpty)
{
    WritePackage("base", "script base.vys\n", {{"base.vys", "script Animal { data int legs = 4; }\n"}});
    WritePackage("zoo", "flags sourcecontrol\npackage base\nscript dog.vys\n",
                 {{"dog.vys", "script Dog : Animal { data int barks = 2; event Bark() { set barks = barks + 1; } }\n"}});
    RefCountPtr<vyk::Package> zoo(loader->LoadSource(Id("zoo")));
    ASSERT_TRUE(zoo && zoo->GetSource());
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::VykFile);
    vyk::SymbolTable symbols;
    {
        vyk::ResourceOutput output(&memory, &symbols);
        loader->Write(zoo.Get(), output);
    }
    memory.CloseAll();
    // This must be the last reference to zoo: were the package still held, Load would answer it
    // again and the payload would go unread.
    zoo.Release();
    EXPECT_FALSE(manager->FindPackage(Id("zoo")));
    vyk::MemResourceInput input(memory.Written());
    input.SetSymbolTableShared(&symbols);
    RefCountPtr<vyk::Package> again(loader->Load(input, vyk::Symbol::FromText("zoo")));
    ASSERT_TRUE(again);
    EXPECT_EQ(TakeMessages(), "");
    EXPECT_EQ(again->GetSource()->Flags(), 2);
    EXPECT_EQ(again->Imports().Count(), 1);
    vyk::ScriptType* dog = again->FindType(Name("Dog").canonical);
    ASSERT_TRUE(dog && dog->IsCompiled());

    RefCountPtr<vyk::Package> bare(new vyk::Package(Id("bare")));
    vyk::MemChunkOutput bareMemory(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::VykFile);
    {
        vyk::ResourceOutput output(&bareMemory, &symbols);
        loader->Write(bare.Get(), output);
    }
    bareMemory.CloseAll();
    const vyk::DataBuffer bytes = bareMemory.Written();
    // Version 1, no imports, no files, padding, flags 0 and the empty manifest path.
    const uint8_t expected[] = {1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    // Three 16-bit words end at 6, padding takes them to 8, the 32-bit flags end at 12 and the
    // path's closing byte makes 13. The size is checked first, so that memcmp stays inside both
    // arrays.
    ASSERT_EQ(bytes.Size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.Data(), expected, sizeof expected), 0);
    // As with zoo, the package goes before its payload is read under the same name.
    bare.Release();
    vyk::MemResourceInput bareInput(bytes);
    RefCountPtr<vyk::Package> empty(loader->Load(bareInput, vyk::Symbol::FromText("bare")));
    ASSERT_TRUE(empty && empty->GetSource());
    EXPECT_EQ(empty->TypeCount(), 0);
}

TEST_F(PackageLoaderTest, SaveSourceWritesTheManifestAndReportsOneItCannotWrite)
{
    WritePackage("base", "script base.vys\n", {{"base.vys", "script Animal { data int legs = 4; }\n"}});
    manager->SetOptions(vyk::ScriptManager::kKeepSources);
    RefCountPtr<vyk::Package> base(loader->LoadSource(Id("base")));
    ASSERT_TRUE(base && base->GetSource());
    // The manifest on disk has no flags line, so finding one there afterwards shows that
    // SaveSource wrote the file anew.
    base->GetSource()->SetFlags(1);
    loader->SaveSource(base.Get());
    const std::string manifest = ScratchFolder::Read(DataPath("scripts/base/base.pkg"));
    EXPECT_NE(manifest.find("flags noedit"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("base.vys"), std::string::npos) << manifest;

    // Nothing has made this folder, so the manifest cannot be written there, and the failure is
    // looked for in the log.
    base->GetSource()->SetManifestFile(manager->RegisterFile(String::FromText(DataPath("no/such/dir/x.pkg").c_str())));
    LogCapture log;
    loader->SaveSource(base.Get());
    EXPECT_TRUE(log.Has({"could not write its manifest", "x.pkg"})) << log.All();
}

TEST_F(PackageLoaderTest, ThePackageLoadersAreOnePerTypeId)
{
    vyk::ScriptManager::PackageResLoader* first = manager->SourcePackageLoader();
    ASSERT_TRUE(first);
    RefCountPtr<vyk::PackageSourceLoader> other(new vyk::PackageSourceLoader);
    // Both loaders have the same type id, so the second is not taken and the call answers the
    // entry made in SetUp, which still leads to the first loader.
    EXPECT_EQ(manager->AddPackageLoader(other.Get()), first);
    EXPECT_EQ(first->GetLoader(), loader.Get());
    EXPECT_TRUE(first->TypeIdEquals("spackage"));
    EXPECT_EQ(manager->SourcePackageLoader(), first);
    EXPECT_EQ(loader->ManifestPath(String::FromText("zoo")), String::FromText((DataPath("scripts/") + "zoo/zoo.pkg").c_str()));

    WritePackage("base", "script base.vys\n", {{"base.vys", "script Animal {}\n"}});
    RefCountPtr<vyk::Package> base = manager->LoadPackage(Id("base"));
    ASSERT_TRUE(base);
    EXPECT_EQ(manager->LoadPackage(Id("base")), base);
    // LoadPackage makes an empty package for a name without a manifest, which is why the result
    // can be asked for its types here.
    EXPECT_FALSE(manager->LoadPackage(Id("absent"))->TypeCount());
}

TEST_F(PackageLoaderTest, DestroyingAPackageDetachesATypeAnObjectStillHolds)
{
    WritePackage("base", "script base.vys\n", {{"base.vys", "script Animal { data int legs = 4; }\n"}});
    RefCountPtr<vyk::Package> base(loader->LoadSource(Id("base")));
    ASSERT_TRUE(base);
    RefCountPtr<vyk::ScriptObject> animal(manager->CreateObject(Name("Animal").canonical, Id("base")));
    ASSERT_TRUE(animal);
    // A plain pointer is enough, because the object keeps its type alive after the package is
    // gone.
    vyk::ScriptType* type = animal->Type();
    // Drops the last reference to the package, which destroys it while the object still lives.
    base.Release();
    EXPECT_FALSE(manager->FindPackage(Id("base")));
    EXPECT_EQ(type->GetPackage(), nullptr);
    // Unloaded: the object is stopped and its data freed, but it and its type live on for their holder.
    EXPECT_FALSE(type->IsCompiled());
    EXPECT_EQ(animal->Type(), type);
    EXPECT_EQ(animal->Data(), nullptr);
    EXPECT_EQ(animal->CurrentState(), 0);
}

} // namespace
