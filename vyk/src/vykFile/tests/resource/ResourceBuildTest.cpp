/*
 * Checks that payload bytes written into a build's output load back as notes, either straight from
 * the build or out of a big file being recorded. WriteNotePayload supplies the bytes, and a
 * ResourceBuild ties them to a name and a loader. While a big file is begun the build also has a
 * record, which outlives it, so the recording tests close the build's scope first and look at the
 * record afterwards.
 */
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"

#include "vykFile/tests/ToyLoaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::ChunkOutput;
using vyk::RefCount;
using vyk::RefCountPtr;
using vyk::ResourceBuild;
using vyk::String;

using ResourceBuildTest = LoaderTest;

// The payload of a note that needs the notes named.
void WriteNotePayload(ChunkOutput& out, const char* text, std::initializer_list<const char*> needs = {})
{
    out.WriteString(String::FromText(text));
    out.WriteInt32(0);
    // The count goes ahead of the symbols it counts, so a note without needs ends with a zero
    // here.
    out.WriteInt32(int32_t(needs.size()));
    for (const char* needed : needs)
        out.WriteSymbol(vyk::Symbol::FromText(needed));
}

TEST_F(ResourceBuildTest, WhatIsWrittenLoadsBackThroughTheLoader)
{
    NoteLoader loader;
    ResourceBuild build(Sym("a"), &loader);
    // Nothing has been written yet, so there is nothing to load and the result is null.
    EXPECT_EQ(build.LoadBuilt(), nullptr);
    // Asking for the output a second time starts it afresh: only the second payload, with its need
    // of "b", reaches the loaded note.
    WriteNotePayload(*build.GetOutput(), "dropped");
    WriteNotePayload(*build.GetOutput(), "written", {"b"});
    RefCountPtr<RefCount> a(build.LoadBuilt());
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(AsNote(a.Get())->text, "written");
    EXPECT_EQ(AsNote(a.Get())->needs, std::vector<std::string>{"b"});
    EXPECT_EQ(build.GetRecord(), nullptr);
}

TEST_F(ResourceBuildTest, WhileRecordingTheWrittenBytesBecomeTheRecordedDefaultVariant)
{
    NoteLoader loader;
    Manager().BeginBigFile(String::FromText("level.big"));
    // Declared outside the scopes because the records are examined after the builds that made them
    // are gone.
    vyk::StreamLoader::ResourceRecord* level;
    vyk::StreamLoader::ResourceRecord* file;
    {
        ResourceBuild outer(Sym("level"), &loader);
        level = outer.GetRecord();
        {
            ResourceBuild inner(Sym("file"), &loader);
            file = inner.GetRecord();
            WriteNotePayload(*inner.GetOutput(), "file bytes");
        }
        {
            // Read but not written: nothing to record.
            ResourceBuild unwritten(Sym("cached"), &loader);
        }
        WriteNotePayload(*outer.GetOutput(), "level bytes", {"file"});
    }
    ASSERT_NE(level, nullptr);
    ASSERT_NE(file, nullptr);
    // The inner build was opened while the outer one was still open, so its record hangs below
    // "level" instead of becoming a second root. "cached" wrote nothing and shows up in neither
    // count.
    ASSERT_EQ(Streams().CurrentBigFile()->Roots().Count(), 1);
    EXPECT_EQ(Streams().CurrentBigFile()->Roots()[0], level);
    ASSERT_EQ(level->Dependencies().Count(), 1);
    EXPECT_EQ(level->Dependencies()[0], file);
    EXPECT_TRUE(file->HoldsData());
    EXPECT_TRUE(Streams().BuildStack().IsEmpty());

    // The recorded bytes are what a later load reads.
    RefCountPtr<RefCount> loaded(Streams().BuildResource(level));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(AsNote(loaded.Get())->text, "level bytes");
    EXPECT_EQ(AsNote(loaded.Get())->needs, std::vector<std::string>{"file"});
    // The note came from recorded bytes, so the loader was never asked to build anything.
    EXPECT_TRUE(loader.builds.empty());
}

TEST_F(ResourceBuildTest, AnOutputNumbersItsSymbolsAfterThoseOfTheTableItCopies)
{
    NoteLoader loader;
    Manager().BeginBigFile(String::FromText("level.big"));
    vyk::SymbolTable given;
    given.IndexOf(Sym("x"));
    given.IndexOf(Sym("y"));
    vyk::StreamLoader::ResourceRecord* record;
    {
        ResourceBuild build(Sym("a"), &loader);
        record = build.GetRecord();
        // "x" is already in the copied table at 0, so only "z" is new and takes 2, after "y" at 1.
        // The copy grows to three symbols while the caller's table keeps its two.
        WriteNotePayload(*build.GetOutput(&given), "text", {"z", "x"});
    }
    const vyk::SymbolTable& recorded = record->Variants()[0].symbols;
    ASSERT_EQ(recorded.Count(), 3);
    EXPECT_STREQ(recorded.SymbolAt(2).CText(), "z");
    EXPECT_EQ(given.Count(), 2);
}

} // namespace
