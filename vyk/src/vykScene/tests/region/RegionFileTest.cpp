/*
 * Pins down the region file byte by byte and then the code that loads, saves and backs it up.
 * Regions are written into memory as nested chunks whose names are int16 indices into a symbol
 * table, so the reader must be given the table that belongs to the file. Files the writer makes
 * are compared and read back, while HandFile builds old and damaged ones for the reader alone. The
 * remaining tests cover loading in time slices, the limits on counts and names, the paths a save
 * may use, the switch that suppresses saving, and the planning file that lies beside the region's.
 */
#include "vykScene/region/RegionFile.h"

#include "tests/support/CommandLineOptions.h"
#include "tests/support/SteppingClocks.h"
#include "tests/support/TestText.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/tests/region/RegionFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykSys/time/Timer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace regionfiletest {

using regiontest::RegionFixture;
using vyk::ActorData;
using vyk::ActorRecord;
using vyk::String;
using vyk::Vec3;

using Bytes = std::vector<uint8_t>;

String Add(RegionDBase& region, const char* type, const char* name, Vec3 position = {})
{
    ActorRecord record{std::make_unique<ActorData>(), S(type), S(name)};
    record.data->position = position;
    return region.AddActor(std::move(record));
}

// The file as Save writes it: the region's own table numbers every symbol.
Bytes WriteFile(RegionDBase& region, bool binary = false)
{
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region);
    {
        // The output must be gone before the bytes are taken, so the inner scope closes it first.
        vyk::ResourceOutput output(&memory, &region.Symbols());
        region.Write(output, binary);
    }
    return BytesOf(memory.Written());
}

void ReadFile(RegionDBase& region, const Bytes& bytes)
{
    // The input reads from the caller's bytes, so they have to last until ReadAll is done. The
    // table is set before reading because names in the chunks are only indices into it.
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    input.SetSymbolTableShared(&region.Symbols());
    region.ReadAll(input);
}

// The offset of the first chunk header of the id at or after from; npos when none.
size_t FindChunk(const Bytes& bytes, const char* id, size_t from = 0)
{
    // Ids fill eight bytes with zeros behind them. Comparing all eight keeps "region" from
    // matching a longer id that begins the same; an id may have at most eight characters.
    char padded[8] = {};
    std::memcpy(padded, id, std::strlen(id));
    // Chunks begin at multiples of four, so from must be one too. The scan goes through payloads
    // as well as headers and stops where a 16-byte header would no longer fit.
    for (size_t at = from; at + 16 <= bytes.size(); at += 4) {
        if (std::memcmp(bytes.data() + at, padded, 8) == 0)
            return at;
    }
    return std::string::npos;
}

Bytes Slice(const Bytes& bytes, size_t at, size_t count)
{
    // The end is cut to the size of the file, so a file that is too short fails the comparison and
    // is not read past its end. The start is not cut: at must lie within the bytes.
    return Bytes(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + count)));
}

Bytes ChunkId(const char* id)
{
    // Gives the eight zero-padded bytes of an id, for comparing with a header or for building one
    // by hand.
    Bytes out(8, 0);
    std::memcpy(out.data(), id, std::strlen(id));
    return out;
}

// With the package loaders of a game, so that package bodies are written and read.
class RegionFileTest : public RegionFixture {
protected:
    RegionFileTest()
    {
        // Both loaders look below the fixture's root. The flag in the packages chunk tells whether
        // a body is source or binary, and the tests use each kind.
        scripts->AddSourcePackageLoader(new vyk::PackageSourceLoader(S(root.c_str())));
        scripts->AddBinaryPackageLoader(new vyk::PackageBinaryLoader(S(root.c_str())));
    }
};

TEST_F(RegionFileTest, EntityPayloadsPadTheirNamesToTheNextMultipleOfFour)
{
    // The type is listed first, but in the payload the name comes before it.
    struct Case {
        const char* type;
        const char* name;
        Bytes text; // the names, their NULs and the zero padding
    };
    const Case cases[] = {
        {"b", "a", {'a', 0, 'b', 0}},                              // 4 bytes: no padding, position at 4
        {"c", "ab", {'a', 'b', 0, 'c', 0, 0, 0, 0}},               // 5 bytes and three zeros: position at 8
        {"cd", "ab", {'a', 'b', 0, 'c', 'd', 0, 0, 0}},            // 6 and two
        {"cde", "abc", {'a', 'b', 'c', 0, 'c', 'd', 'e', 0}},      // 8 exactly
        {"cdef", "abc", {'a', 'b', 'c', 0, 'c', 'd', 'e', 'f', 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RegionDBase region;
        region.SetName(S("r"));
        Add(region, c.type, c.name, {1.0f, 2.0f, 3.0f});
        const Bytes file = WriteFile(region);
        const size_t entity = FindChunk(file, "entity");
        ASSERT_NE(entity, std::string::npos) << c.name;
        // 1.0, 2.0 and 3.0 as little-endian IEEE floats, which must follow straight after the
        // padded names.
        const Bytes position = Concat({Le32(0x3F800000), Le32(0x40000000), Le32(0x40400000)});
        // The payload begins 16 bytes after the start of the header. For "ab" and "c" the text
        // takes 5 bytes and is padded to 8, so the position starts at byte 24 of the chunk.
        EXPECT_EQ(Slice(file, entity + 16, c.text.size() + 12), Concat({c.text, position})) << c.name;
        EXPECT_EQ(Slice(file, entity + 12, 4), Le32(0)) << c.name;
    }
}

TEST_F(RegionFileTest, TheFileOpensWithTheSymbolsAndTheRegionRecordAndPadsTheFirstPackageBody)
{
    RegionDBase region;
    region.InitNew(S("Docks"));
    const Bytes file = WriteFile(region);

    // "vykfile" 0 holds the whole file; "symlist" follows at once.
    EXPECT_EQ(Slice(file, 0, 8), ChunkId("vykfile"));
    // A header is eight bytes of id, then the size at 8 and the version at 12. The size counts the
    // header itself, so that of the outermost chunk equals the size of the whole file.
    EXPECT_EQ(Slice(file, 8, 4), Le32(uint32_t(file.size())));
    EXPECT_EQ(Slice(file, 12, 4), Le32(0));
    EXPECT_EQ(Slice(file, 16, 8), ChunkId("symlist"));

    const size_t region0 = FindChunk(file, "region");
    ASSERT_NE(region0, std::string::npos);
    EXPECT_EQ(Slice(file, region0 + 12, 4), Le32(1));
    // Symbols are stored as little-endian int16 indices, so the number alone says nothing; the
    // region's table turns it back into "Docks".
    const int16_t name = int16_t(file[region0 + 16] | file[region0 + 17] << 8);
    EXPECT_EQ(region.Symbols().SymbolAt(name), Sym("Docks"));
    EXPECT_EQ(Slice(file, region0 + 18, 2), Bytes({0, 0}));

    // packages 4: the count, the name, the flag, two pad bytes, then the body's "default" 0.
    const size_t packages = region0 + 20;
    EXPECT_EQ(Slice(file, packages, 8), ChunkId("packages"));
    EXPECT_EQ(Slice(file, packages + 12, 4), Le32(4));
    // One package. Its symbol takes the two bytes at 18 and the flag those at 20; two bytes of
    // 0xFF then bring the body to 24, a multiple of four.
    EXPECT_EQ(Slice(file, packages + 16, 2), Bytes({1, 0}));
    EXPECT_EQ(Slice(file, packages + 20, 4), Bytes({0, 0, 0xFF, 0xFF})) << "source flag, then padding";
    EXPECT_EQ(Slice(file, packages + 24, 8), ChunkId("default"));
    EXPECT_EQ(Slice(file, packages + 36, 4), Le32(0));

    // No actors: no "entities"; the cell group list holds the region's own group.
    EXPECT_EQ(FindChunk(file, "entities"), std::string::npos);
    const size_t cells = FindChunk(file, "cellgrup");
    ASSERT_NE(cells, std::string::npos);
    // 16 bytes of header, two for the count and two for the one symbol make 20.
    EXPECT_EQ(Slice(file, cells + 8, 8), Concat({Le32(20), Le32(0)}));
    EXPECT_EQ(Slice(file, cells + 16, 2), Bytes({1, 0}));
    EXPECT_EQ(region.Symbols().SymbolAt(file[cells + 18] | file[cells + 19] << 8), Sym("Docks"));
    // Searching from the cell groups on shows that these two chunks come after them.
    EXPECT_NE(FindChunk(file, "demodata", cells), std::string::npos);
    EXPECT_NE(FindChunk(file, "orgnmrkr", cells), std::string::npos);
}

TEST_F(RegionFileTest, EveryChunkReadsBackAsWrittenWithNamesLowerCase)
{
    Bytes file;
    {
        RegionDBase region;
        region.InitNew(S("Docks"));
        // The second group beside the one InitNew gave the region; its capital letter shows the
        // change to lower case on reading.
        region.cellGroups.Add({S("Pier"), nullptr});
        Add(region, "gate", "North_Gate", {1, 2, 3});
        Add(region, "gate", "b", {4, 5, 6});
        Add(region, "rock", "stone", {7, 8, 9});
        region.FindActorData(S("stone"))->values[vyk::Symbol::FromText("rockintro.mass")] =
            vyk::TemplateValue(S("7"), 2);
        region.DemoData().flag = true;
        region.DemoData().names[2] = S("camera");
        region.FindOrAddOrigin(S("anchor"));
        file = WriteFile(region);
        // Two types give two "entities" chunks. Starting four bytes past the first keeps the
        // search from finding the same header again.
        EXPECT_NE(FindChunk(file, "entities", FindChunk(file, "entities") + 4), std::string::npos)
            << "one chunk per type";
    }
    // The first region and its package are gone: the package is read from the file.
    RegionDBase back;
    // A fresh region takes everything from the bytes, its symbol table included.
    ReadFile(back, file);
    EXPECT_EQ(back.Name(), S("docks"));
    EXPECT_EQ(back.PackageName(), S("docks"));
    ASSERT_EQ(back.packages.Count(), 1) << log.All();
    ASSERT_NE(back.PackageSource(), nullptr);
    // The region's own group and the pier, in the order they were written.
    EXPECT_EQ(back.CellGroupNames().Count(), 2);
    EXPECT_EQ(back.CellGroupNames()[1], S("pier"));
    ASSERT_NE(back.FindActorData(S("gate"), S("north_gate")), nullptr) << "actor names come back lower case";
    EXPECT_EQ(back.FindActorData(S("gate"), S("north_gate"))->position.z, 3.0f);
    EXPECT_EQ(back.FindActorData(S("rock"), S("stone"))->position.x, 7.0f);
    EXPECT_TRUE(back.FindActorData(S("stone"))->values.Contains(vyk::Symbol::FromText("rockintro.mass")));
    EXPECT_TRUE(back.DemoData().flag);
    EXPECT_EQ(back.DemoData().names[2], S("camera"));
    EXPECT_TRUE(back.Origins().Contains(S("anchor")));

    // Once lower case, a file reads and writes back to the same bytes.
    back.Symbols().Clear();
    // With its table emptied just before, the region numbers its symbols anew in the order it
    // writes them. The third region keeps the numbers it has read, and both ways must lead to the
    // same bytes.
    const Bytes again = WriteFile(back);
    // Lets go of the package before the third region reads, so that one has to come from the file
    // again.
    back.packages.Clear();
    RegionDBase third;
    ReadFile(third, again);
    EXPECT_EQ(WriteFile(third), again);
}

TEST_F(RegionFileTest, BinaryPackageBodiesNameThroughTheInputsTableAsInABigfile)
{
    // One table for writer and reader, separate from that of either region, as several resources
    // in a bigfile would share it.
    vyk::SymbolTable bigfileSymbols;
    Bytes file;
    {
        RegionDBase region;
        region.InitNew(S("Vault"));
        Add(region, "rock", "r1");
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region);
        {
            vyk::ResourceOutput output(&memory, &bigfileSymbols);
            region.Write(output, true);
        }
        file = BytesOf(memory.Written());
        const size_t packages = FindChunk(file, "packages");
        // The same place that holds 0 for a source body holds 1 here; the padding is unchanged.
        EXPECT_EQ(Slice(file, packages + 20, 4), Bytes({1, 0, 0xFF, 0xFF})) << "the binary flag";
    }
    RegionDBase back;
    vyk::MemResourceInput input(file.data(), int32_t(file.size()));
    // The indices in this file mean something only with the table it was written through; the
    // table of the new region is still empty.
    input.SetSymbolTableShared(&bigfileSymbols);
    back.ReadAll(input);
    EXPECT_EQ(back.Name(), S("vault"));
    EXPECT_EQ(back.packages.Count(), 1) << log.All();
    EXPECT_EQ(back.PackageName(), S("vault"));
    EXPECT_NE(back.FindActorData(S("r1")), nullptr);
}

// A region file put together by hand, for what the writer never writes.
class HandFile {
public:
    explicit HandFile(std::vector<const char*> names)
    {
        // Symbols are numbered in the order of the names, from 0. The first name is therefore the
        // region's, and at least one must be given.
        for (const char* name : names)
            symbols.IndexOf(Sym(name));
        output.BeginChunk("vykfile", 0);
        symbols.Write(output);
        // Both chunks stay open, so whatever a test adds next lands inside the region chunk, after
        // its name and a second value of 0.
        output.BeginChunk("region", 1);
        output.WriteInt16(0);
        output.WriteInt16(0);
    }
    Bytes Finish()
    {
        // Closes the chunks still open, which settles their sizes; nothing may be added
        // afterwards.
        output.CloseAll();
        return BytesOf(output.Written());
    }
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput output{vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region};
};

TEST_F(RegionFileTest, PackageChunksBeforeVersionThreeNameThePackageOnly)
{
    HandFile hand({"old", "oldpkg"});
    // Version 2 holds a count and one symbol per package, with no flag and no body. Index 1 is
    // "oldpkg", the second name given.
    hand.output.BeginChunk("packages", 2);
    hand.output.WriteInt16(1);
    hand.output.WriteInt16(1);
    hand.output.EndChunk();
    RegionDBase region;
    const Bytes file = hand.Finish();
    vyk::MemResourceInput in(file.data(), int32_t(file.size()));
    in.SetSymbolTableShared(&region.Symbols());
    region.ReadAll(in);
    EXPECT_EQ(region.Name(), S("old"));
    EXPECT_EQ(region.PackageName(), S("oldpkg"));
    EXPECT_TRUE(region.packages.IsEmpty()) << "no body is read";
    // The old version is a known one, so reading it must not leave a message.
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(RegionFileTest, ADamagedFileIsReportedByNameAndReadAsFarAsItIsSound)
{
    // Each case adds one bad chunk to an otherwise good file and says what must survive. A null
    // message means that the log has to stay empty.
    struct Case {
        const char* what;
        void (*build)(HandFile&);
        const char* message;
        int actors;
        int cellGroups;
    };
    const Case cases[] = {
        {"count beyond the chunks",
         [](HandFile& f) {
             // The count says three but only one entity follows. That one is kept and the
             // difference reported.
             f.output.BeginChunk("entities", 0);
             f.output.WriteInt16(0);
             f.output.WriteInt16(3);
             f.output.BeginChunk("entity", 0);
             const vyk::Array<uint8_t> payload =
                 vyk::WriteActorRecord({std::make_unique<ActorData>(), S("rock"), S("a")});
             f.output.WriteBytes(payload.begin(), payload.Count());
             f.output.EndChunk();
             f.output.EndChunk();
         },
         "counts 3 actors but holds 1", 1, 0},
        {"names without their NUL",
         [](HandFile& f) {
             f.output.BeginChunk("entities", 0);
             f.output.WriteInt16(0);
             f.output.WriteInt16(1);
             f.output.BeginChunk("entity", 0);
             // Four letters and no zero byte: the search for the end of the name has to stop where
             // the chunk ends, and no actor comes of it.
             f.output.WriteBytes("abcd", 4);
             f.output.EndChunk();
             f.output.EndChunk();
         },
         "", 0, 0},
        {"a foreign chunk among the entities",
         [](HandFile& f) {
             f.output.BeginChunk("entities", 0);
             f.output.WriteInt16(0);
             f.output.WriteInt16(1);
             f.output.BeginChunk("bogus", 0);
             // The bytes begin like a proper pair of names, "a" and "b", so it is the chunk's id
             // that keeps them from becoming an actor.
             f.output.WriteBytes("a\0b\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
             f.output.EndChunk();
             f.output.EndChunk();
         },
         "\"bogus\"", 0, 0},
        {"a cell group outside the table",
         [](HandFile& f) {
             f.output.BeginChunk("cellgrup", 0);
             // The table has one name, so index 0 is good and 9 is beyond it. The good group
             // stays, which leaves one.
             f.output.WriteInt16(2);
             f.output.WriteInt16(0);
             f.output.WriteInt16(9);
             f.output.EndChunk();
         },
         "symbol 9", 0, 1},
        {"a cell group count beyond the chunk",
         [](HandFile& f) {
             f.output.BeginChunk("cellgrup", 0);
             // 400 groups would need 800 bytes, but the chunk ends right after the count. None is
             // read.
             f.output.WriteInt16(400);
             f.output.EndChunk();
         },
         "counts 400 cell groups", 0, 0},
        {"a later version of a known chunk",
         [](HandFile& f) {
             // The content would be a valid list with one group; the version alone makes the
             // reader skip it.
             f.output.BeginChunk("cellgrup", 7);
             f.output.WriteInt16(1);
             f.output.WriteInt16(0);
             f.output.EndChunk();
         },
         "version 7 skipped", 0, 0},
        {"a package outside the table",
         [](HandFile& f) {
             f.output.BeginChunk("packages", 4);
             f.output.WriteInt16(1);
             // Index 77 has no name in a table of one, so the symbol is reported and the rest of
             // the file is left as it was.
             f.output.WriteInt16(77);
             f.output.EndChunk();
         },
         "symbol 77", 0, 0},
        {"an unknown chunk is skipped quietly",
         [](HandFile& f) {
             // Unlike a known chunk of a later version, an id the reader does not know is passed
             // over without a message.
             f.output.BeginChunk("future", 0);
             f.output.WriteInt32(5);
             f.output.EndChunk();
         },
         nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // The log belongs to the fixture and is shared by the cases, so an earlier message could
        // otherwise pass for this one's.
        log.lines.clear();
        HandFile hand({"broken"});
        c.build(hand);
        RegionDBase region;
        region.fileName = S("levels/broken.rgn");
        ReadFile(region, hand.Finish());
        // The name stands before the damage, so it must come through in every case.
        EXPECT_EQ(region.Name(), S("broken")) << c.what;
        EXPECT_EQ(int(region.AllActorNames().Count()), c.actors) << c.what;
        EXPECT_EQ(int(region.cellGroups.Count()), c.cellGroups) << c.what;
        if (c.message) {
            EXPECT_TRUE(log.Has({"levels/broken.rgn", c.message})) << c.what << "\n" << log.All();
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.what << "\n" << log.All();
        }
    }
}

TEST_F(RegionFileTest, AFileThatIsNoRegionFileGivesAnEmptyRegionAndAMessage)
{
    // In turn: no bytes at all; a size of 8, less than the 16 bytes of the header itself; version
    // 3 where the writer puts 0; and a region chunk with no "vykfile" around it.
    const std::vector<Bytes> files = {
        {},
        Concat({ChunkId("vykfile"), Le32(8), Le32(0)}),
        Concat({ChunkId("vykfile"), Le32(16), Le32(3)}),
        Concat({ChunkId("region"), Le32(20), Le32(1), Le32(0)}),
    };
    for (const Bytes& file : files) {
        log.lines.clear();
        RegionDBase region;
        region.fileName = S("x.rgn");
        ReadFile(region, file);
        EXPECT_TRUE(region.Name().IsEmpty());
        EXPECT_TRUE(log.Has({"x.rgn"})) << file.size();
    }
}

using vyktest::SteppingClock;

TEST_F(RegionFileTest, TheLoaderContextReadsInOneMillisecondSlicesAndRegistersTheRegion)
{
    RegionDBase region;
    region.SetName(S("slice"));
    // Named g0 to g5, so that the count of 6 at the end shows the list was read whole.
    for (int group = 0; group < 6; ++group)
        region.cellGroups.Add({S(Cat("g", group)), nullptr});
    const Bytes file = WriteFile(region);
    // Where the first two chunks after the region record start; the expected stopping places are
    // given relative to them.
    const size_t firstSubChunk = FindChunk(file, "packages");
    const size_t secondSubChunk = FindChunk(file, "cellgrup");

    // Stamp, then a check before every step: at 333 µs a step three checks pass (333, 666, 999); at 334 two.
    const std::pair<uint64_t, size_t> cases[] = {{333, secondSubChunk}, {334, firstSubChunk}};
    // At 334 a step the third check reads 1002, over the millisecond, so reading stops just inside
    // the packages chunk, 16 bytes past its start. At 333 one more step fits and reading gets as
    // far as the cell groups.
    for (const auto& [step, expectedPosition] : cases) {
        RegionDBaseLoader loader;
        vyk::MemResourceInput input(file.data(), int32_t(file.size()));
        std::unique_ptr<vyk::ResourceLoaderContext> context(loader.CreateContext(input, Sym("slice")));
        EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kMoreWork); // not registered yet
        EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kMoreWork); // the whole file is there
        EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kMoreWork); // the region made
        {
            // The stepping clock is in place for this one step only; the steps before and after it
            // run on the usual clock.
            SteppingClock clock(step);
            vyk::ScopedClock scoped(clock);
            EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kMoreWork);
        }
        // The packages chunk is read in steps of its own; the first step enters it.
        EXPECT_EQ((input.Position() + 3) & ~3u, expectedPosition + (step == 333 ? 0 : 16)) << step;
        // A loader that never finishes fails after 100 turns and does not hang the test.
        int32_t result = 0;
        for (int turn = 0; turn < 100 && result != vyk::ResourceLoaderContext::kDone; ++turn)
            result = context->Step();
        EXPECT_EQ(result, vyk::ResourceLoaderContext::kDone);
        // The context hands nothing back itself: the finished region is registered with the
        // loader, and Take gives it to the caller along with its ownership.
        EXPECT_EQ(context->GetResult(), nullptr);
        std::unique_ptr<RegionDBase> taken(loader.Take(S("slice")));
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->CellGroupNames().Count(), 6);
        EXPECT_EQ(loader.Take(S("slice")), nullptr) << "taken once";
    }
}

TEST_F(RegionFileTest, ALoaderContextForARegionHeldAlreadyIsDoneAtOnce)
{
    RegionDBaseLoader loader;
    // Registered under the same name that the context is created for, which is what makes the
    // first step the last.
    loader.Put(S("held"), std::make_unique<RegionDBase>());
    const Bytes nothing;
    vyk::MemResourceInput input(nothing.data(), 0);
    std::unique_ptr<vyk::ResourceLoaderContext> context(loader.CreateContext(input, Sym("held")));
    // The input is empty, so being done without a fault shows that it is not read at all.
    EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kDone);
    EXPECT_EQ(loader.Count(), 1);
}

// Each count of the file is an int16: 32768 actors of a type were written as -32768 and read as none.
TEST_F(RegionFileTest, ATypeOfMoreActorsThanACountHoldsGoesOnInAFurtherChunk)
{
    // One actor more than a chunk's count may hold, which must lead to a second chunk with a count
    // of 1.
    const int32_t actors = regionfile::kMaxCountWritten + 1;
    Bytes file;
    {
        // One region at a time: two would hold each rotation's name more often than a name counts.
        RegionDBase region;
        region.SetName(S("r"));
        char name[16];
        for (int32_t i = 0; i < actors; ++i) {
            std::snprintf(name, sizeof name, "a%d", int(i));
            Add(region, "rock", name);
        }
        file = WriteFile(region);
    }
    std::vector<int> counts;
    // The count is the second int16 of the payload, at byte 18 of the chunk, and is read with its
    // sign so that an overflow would show as a negative number. Each search goes on behind the
    // header just found.
    for (size_t at = FindChunk(file, "entities"); at != std::string::npos; at = FindChunk(file, "entities", at + 16))
        counts.push_back(int16_t(file[at + 18] | file[at + 19] << 8));
    EXPECT_EQ(counts, (std::vector<int>{regionfile::kMaxCountWritten, 1}));

    RegionDBase back;
    ReadFile(back, file);
    const auto rocks = back.Types().Find(S("rock"));
    ASSERT_NE(rocks, back.Types().end());
    // Both chunks name the same type, so their actors have to come together under it with none
    // lost.
    EXPECT_EQ(rocks->second->Count(), actors);
    EXPECT_FALSE(log.Has({"Region file"})) << log.All();
}

TEST_F(RegionFileTest, ARegionOfMoreNamesThanTheFileHoldsIsRefusedAndItsFileKept)
{
    RegionDBase region;
    region.InitNew(S("quay"));
    const std::string path = root + "quay.rgn";
    // A good save first, to have a file that the failing saves could spoil.
    region.Save(S(path));
    ASSERT_TRUE(memory.backEnd->files.count(path));
    // A copy, so that it still holds the old content if the stored file changes.
    const std::string saved = memory.backEnd->files[path];

    char name[16];
    // Each group adds a new symbol. Together with the region's own name that is at least one more
    // than the table may write.
    for (int32_t i = 0; i < vyk::SymbolTable::kMaxWritten; ++i) {
        std::snprintf(name, sizeof name, "hall%d", int(i));
        region.cellGroups.Add({S(name), nullptr});
    }
    vyk::MemChunkOutput written(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region);
    {
        vyk::ResourceOutput output(&written, &region.Symbols());
        EXPECT_FALSE(region.Write(output, false));
    }
    // Not even the first header is written: the names are counted before any output.
    EXPECT_EQ(written.Written().Size(), 0u);
    EXPECT_TRUE(log.Has({"region 'quay' has ", " names, more than a region file holds"})) << log.All();

    EXPECT_FALSE(region.Save(S(path)));
    EXPECT_EQ(memory.backEnd->files[path], saved) << "the file on disc stays as it was";
    // Its own file's save fails the same way, and the region stays marked for the next save.
    region.modified = true;
    // The flag is cleared only by a save that succeeded. Cleared after a failure, it would let the
    // changes be lost unnoticed.
    SaveRegionDatabase(region);
    EXPECT_TRUE(region.modified) << "a region whose save failed is not reported saved";
}

TEST_F(RegionFileTest, BackupsGoBesideTheRegionFileAndStayThere)
{
    RegionDBase region;
    region.InitNew(S("docks"));
    // Static so that the lambdas, which capture nothing, can still write to them.
    static std::string seenDirectory, seenPath;
    // The callback is given the backup directory and the path, and may change the path before the
    // file is saved.
    region.Backup([](const String& directory, String& path) {
        seenDirectory = Std(directory);
        seenPath = Std(path);
    }, S(".bak1"));
    const std::string expected = root + "assets/levels/docks/region_backups/";
    // Only the end of the directory is compared, whatever stands in front of it.
    EXPECT_EQ(seenDirectory.substr(seenDirectory.size() - std::string("docks/region_backups/").size()),
              "docks/region_backups/");
    // The path is the directory, the region's file name and then the suffix as given.
    EXPECT_EQ(seenPath, seenDirectory + "docks.rgn.bak1");
    EXPECT_TRUE(memory.backEnd->files.count(seenPath)) << "saved there";

    log.lines.clear();
    seenPath.clear();
    // A suffix that holds path parts is refused before the callback is called, so seenPath stays
    // empty.
    region.Backup([](const String&, String& path) { seenPath = Std(path); }, S("/../../escape"));
    EXPECT_TRUE(seenPath.empty());
    EXPECT_TRUE(log.Has({"refused suffix"}));
    // Here the suffix is good and the callback alters the path, so the path has to be checked
    // again once the callback returns.
    region.Backup([](const String&, String& path) { path += S("/../../escape"); }, S(".bak"));
    EXPECT_TRUE(log.Has({"refused backup path"}));

    RegionDBase outside;
    // The region's name is part of its path, and this one would lead out of the levels directory.
    // The save must refuse it and leave no file behind.
    outside.InitNew(S("../../etc/x"));
    log.lines.clear();
    SaveRegionDatabase(outside);
    EXPECT_TRUE(log.Has({"climbs out"})) << log.All();
    for (const auto& file : memory.backEnd->files)
        EXPECT_EQ(file.first.find("etc/x"), std::string::npos) << file.first;
}

TEST_F(RegionFileTest, NoRegionFileIsWrittenWhileSavingIsSuppressed)
{
    RegionDBase region;
    region.InitNew(S("quay"));
    region.modified = true;
    // Counted before the two attempts, so any new file shows, whatever its name.
    const size_t files = memory.backEnd->files.size();
    {
        ScopedCommandLineOptions options;
        options.words.push_back(S("-noregion"));
        EXPECT_TRUE(RegionSavingSuppressed());
        // Both ways of saving must heed the switch: the save to the region's own file and the one
        // to a path given by the caller.
        SaveRegionDatabase(region);
        region.Save(S(root + "direct.rgn"));
    }
    EXPECT_EQ(memory.backEnd->files.size(), files);
    // The region still counts as changed, so a later save without the switch will write it.
    EXPECT_TRUE(region.modified);
    EXPECT_FALSE(RegionSavingSuppressed());
}

TEST_F(RegionFileTest, ASavedRegionReadsBackFromItsFile)
{
    RegionDBase region;
    region.InitNew(S("quay"));
    Add(region, "gate", "g1", {1, 1, 1});
    region.modified = true;
    EXPECT_TRUE(region.NeedsSave());
    SaveRegionDatabase(region);
    EXPECT_FALSE(region.modified);
    // The plan file and the region file share a directory and base name, so changing the last four
    // characters, ".pln" to ".rgn", gives the path just saved to.
    const String path = PlanFileName(S("quay"));
    EXPECT_EQ(Std(path).substr(Std(path).size() - 9), "/quay.pln");
    std::string rgn = Std(path);
    rgn.replace(rgn.size() - 4, 4, ".rgn");
    std::unique_ptr<vyk::MemResourceInput> input = OpenFileAsInput(S(rgn));
    ASSERT_NE(input, nullptr);
    RegionDBase back;
    // The table must be in place before ReadAll, as for the inputs in memory.
    input->SetSymbolTableShared(&back.Symbols());
    back.ReadAll(*input);
    EXPECT_NE(back.FindActorData(S("g1")), nullptr);
    // A missing file gives null, so callers have to check before reading.
    EXPECT_EQ(OpenFileAsInput(S(root + "missing.rgn")), nullptr);
}

// Records that remember what they read.
class Record : public PlanRecord {
public:
    // Validity is settled by the reader that makes the record, and PlanFile asks for it
    // afterwards.
    explicit Record(bool valid) : m_valid(valid) {}
    bool Valid() const override { return m_valid; }

private:
    bool m_valid;
};

// Takes the first int32 of each chunk as the record's validity, 1 for valid, and counts the calls
// so that a test can tell a refused record from one that was not read.
class FakeGraph : public PlanReaders {
public:
    std::unique_ptr<PlanRecord> ReadNodes(vyk::ResourceInput& input, uint32_t) override
    {
        ++nodesRead;
        return std::make_unique<Record>(input.ReadInt32() == 1);
    }
    std::unique_ptr<PlanRecord> ReadBlocks(vyk::ResourceInput& input, uint32_t) override
    {
        ++blocksRead;
        return std::make_unique<Record>(input.ReadInt32() == 1);
    }
    int nodesRead = 0;
    int blocksRead = 0;
};

TEST_F(RegionFileTest, APlanningFileFillsTheSlotsOfItsValidRecords)
{
    // Builds a plan file of the given version. The unknown chunk in front shows that the reader
    // goes past what it does not know to reach the nodes and blocks.
    const auto planFile = [](uint32_t version, int32_t nodesValid, int32_t blocksValid) {
        vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Region);
        output.BeginChunk("planinfo", version);
        output.BeginChunk("other", 0);
        output.WriteInt32(5);
        output.EndChunk();
        output.BeginChunk("plannode", 0);
        output.WriteInt32(nodesValid);
        output.EndChunk();
        output.BeginChunk("planblok", 0);
        output.WriteInt32(blocksValid);
        output.EndChunk();
        output.EndChunk();
        return output.Written();
    };
    {
        FakeGraph graph;
        vyk::MemResourceInput input(planFile(32, 1, 0));
        // The blocks slot starts out filled, so that an invalid record is seen to empty it and not
        // just to leave it alone.
        std::unique_ptr<PlanRecord> nodes, blocks = std::make_unique<Record>(true);
        PlanFile::Read(graph, input, nodes, blocks);
        EXPECT_NE(nodes, nullptr);
        EXPECT_EQ(blocks, nullptr) << "an invalid record empties its slot";
        EXPECT_EQ(graph.nodesRead + graph.blocksRead, 2);
    }
    {
        FakeGraph graph;
        // One version lower with both records valid, so only the version can be the reason that
        // neither reader is called.
        vyk::MemResourceInput input(planFile(31, 1, 1));
        std::unique_ptr<PlanRecord> nodes, blocks;
        PlanFile::Read(graph, input, nodes, blocks);
        EXPECT_EQ(nodes, nullptr);
        EXPECT_EQ(graph.nodesRead + graph.blocksRead, 0) << "another version is not read";
    }
}

} // namespace regionfiletest
