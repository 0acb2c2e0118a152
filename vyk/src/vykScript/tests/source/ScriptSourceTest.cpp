/*
 * Checks a script source as a container of prototypes, states, data, enums and functions.
 * Functions point at a state and a prototype, and these pointers must stay in step with the
 * script's own lists when it is normalized, cloned, swapped or loses a state. NormalizePrototypes
 * does this for prototypes: it rebuilds the list from the functions and makes them share its
 * entries. The fixture gives each function a private prototype, so a test that relies on shared
 * ones has to normalize first.
 */
#include "vykScript/source/ScriptSource.h"

#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/source/ScriptSourceFixture.h"

#include <string>
#include <vector>

using namespace vyk;

namespace {

class ScriptSourceTest : public ScriptSourceFixture {};

TEST_F(ScriptSourceTest, ANewSourceHasOnlyTheStartSequence)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    ASSERT_EQ(script->Prototypes().Count(), 1);
    PrototypeSrc* start = script->Prototypes()[0].Get();
    EXPECT_EQ(start->Kind(), kPrototypeSequence);
    EXPECT_EQ(start->GetName().canonical, kTokenStart);
    EXPECT_EQ(Text(start->GetName().spelled), "Start");
    EXPECT_TRUE(start->Parameters().IsEmpty());
    // Lookup goes by the canonical name, so "START" finds the prototype spelled "Start".
    EXPECT_EQ(script->FindPrototype(Prototype("START").Get()), start);
    EXPECT_EQ(script->FindPrototype(Prototype("Stop").Get()), nullptr);
    EXPECT_EQ(script->Owner(), nullptr);
    // A file index of -1 means that no source position has been set.
    EXPECT_EQ(script->SrcFile(), -1);
    EXPECT_TRUE(script->States().IsEmpty());
    EXPECT_FALSE(script->Parsed());
    EXPECT_TRUE(script->FromText());

    script->SetParsed(true);
    EXPECT_TRUE(script->Parsed());
    EXPECT_FALSE(script->FromText());
}

TEST_F(ScriptSourceTest, GetOrAddPrototypeAppendsACopySharingTheParameters)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    auto run = Prototype("Run", kPrototypeEvent);
    run->Parameters().Add(new DataSrc);
    run->SetSourcePos(2, 9);
    PrototypeSrc* added = script->GetOrAddPrototype(run.Get());
    // The script keeps a copy, so the caller's prototype stays separate. The parameter objects are
    // not copied: both lists point at the same DataSrc.
    EXPECT_NE(added, run.Get());
    EXPECT_EQ(added->Kind(), kPrototypeEvent);
    EXPECT_EQ(added->SrcLine(), 9);
    EXPECT_EQ(added->Parameters()[0], run->Parameters()[0]);
    // This prototype differs from the stored one in case, in kind and in having no parameters. The
    // name alone decides, so the stored event is returned and nothing is added.
    EXPECT_EQ(script->GetOrAddPrototype(Prototype("run").Get()), added);
    EXPECT_EQ(PrototypeNames(*script), "Start Run ");
}

TEST_F(ScriptSourceTest, NormalizeKeepsStartAndTheDistinctPrototypesOfTheFunctions)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    StateSrc* idle = AddState(*script, "Default");
    StateSrc* alert = AddState(*script, "Alert");
    // No function uses this prototype, so normalizing must drop it.
    script->GetOrAddPrototype(Prototype("Unused").Get());
    FunctionSrc* runIdle = AddFunction(*script, idle, "Run");
    FunctionSrc* runAlert = AddFunction(*script, alert, "Run");
    FunctionSrc* hit = AddFunction(*script, alert, "Hit");
    // Before this call the two Run functions have a prototype each. Afterwards both point at entry
    // 1 and Hit at entry 2, in the order of first use behind Start.
    script->NormalizePrototypes();
    EXPECT_EQ(PrototypeNames(*script), "Start Run Hit ");
    EXPECT_EQ(runIdle->Prototype(), runAlert->Prototype());
    EXPECT_EQ(runIdle->Prototype(), script->Prototypes()[1].Get());
    EXPECT_EQ(hit->Prototype(), script->Prototypes()[2].Get());

    RefCountPtr<ScriptSource> type = new ScriptSource(Name("Vector"));
    // A source with kScriptType has no Start sequence. With no functions either, nothing is left
    // after normalizing.
    type->SetFlags(kScriptType);
    type->GetOrAddPrototype(Prototype("Length").Get());
    type->GetOrAddPrototype(Prototype("Scale").Get());
    type->NormalizePrototypes();
    EXPECT_TRUE(type->Prototypes().IsEmpty());
}

TEST_F(ScriptSourceTest, CloneIsIndependentButSharesStates)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    script->SetFlags(kScriptFinal);
    script->SetSuper(Name("Creature"));
    script->SetSourcePos(1, 5);
    StateSrc* idle = AddState(*script, "Default");
    DataSrc* health = new DataSrc;
    health->SetName(Name("Health"));
    script->Data().Add(health);
    script->Enums().Add(new EnumSrc);
    FunctionSrc* run = AddFunction(*script, idle, "Run");
    // This puts Run's prototype into the list at index 1, where the copy is expected to have its
    // own.
    script->NormalizePrototypes();
    script->SetParsed(true);
    // Giving the source an owner and the parsed flag shows that Clone leaves both behind: the copy
    // belongs to no package and counts as unparsed.
    RefCountPtr<PackageSource> owner = new PackageSource(Id("ai"));
    owner->AddScript(script.Get());

    RefCountPtr<ScriptSource> copy = script->Clone();
    EXPECT_EQ(copy->Owner(), nullptr);
    EXPECT_EQ(copy->Flags(), kScriptFinal);
    EXPECT_EQ(copy->Super().spelled, Name("Creature").spelled);
    EXPECT_EQ(copy->SrcLine(), 5);
    EXPECT_FALSE(copy->Parsed());
    EXPECT_TRUE(copy->FromText());
    ASSERT_EQ(copy->Data().Count(), 1);
    EXPECT_NE(copy->Data()[0].Get(), health);
    EXPECT_EQ(copy->Data()[0]->GetName().spelled, health->GetName().spelled);
    EXPECT_NE(copy->Enums()[0], script->Enums()[0]);
    // States are shared by pointer, which is why the copied function can keep the same state. A
    // change to a state is therefore seen by both scripts.
    EXPECT_EQ(copy->States()[0].Get(), idle);
    ASSERT_EQ(copy->Functions().Count(), 1);
    FunctionSrc* runCopy = copy->Functions()[0].Get();
    EXPECT_NE(runCopy, run);
    EXPECT_EQ(runCopy->State(), idle);
    // The copied function must point into the copy's own prototype list, not at the prototype of
    // the source function.
    EXPECT_EQ(runCopy->Prototype(), copy->Prototypes()[1].Get());
    EXPECT_NE(runCopy->Prototype(), run->Prototype());
    EXPECT_EQ(PrototypeNames(*copy), "Start Run ");
}

TEST_F(ScriptSourceTest, SwapExchangesTheMembersAndRebuildsBothPrototypeLists)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    StateSrc* idle = AddState(*script, "Default");
    AddFunction(*script, idle, "Run");
    script->SetSuper(Name("Creature"));
    script->NormalizePrototypes();

    RefCountPtr<ScriptSource> type = new ScriptSource(Name("Vector"));
    type->SetFlags(kScriptType | kScriptNative);
    // Normalizing with kScriptType set removes the Start that the constructor added.
    type->NormalizePrototypes();
    type->Data().Add(new DataSrc);

    // Flags, super, data and functions change places, but each source keeps its name. Whether a
    // list begins with Start depends on the flags, so both prototype lists must be rebuilt after
    // the exchange.
    script->Swap(*type);
    EXPECT_EQ(script->Flags(), kScriptType | kScriptNative);
    EXPECT_EQ(script->Super().canonical, 0);
    EXPECT_EQ(script->Data().Count(), 1);
    EXPECT_TRUE(script->Prototypes().IsEmpty());
    EXPECT_EQ(Text(script->Name().spelled), "Guard");

    // The former type is a script now: it begins with Start again.
    EXPECT_EQ(type->Flags(), 0);
    EXPECT_EQ(type->Super().spelled, Name("Creature").spelled);
    EXPECT_EQ(PrototypeNames(*type), "Start Run ");
    EXPECT_EQ(type->Functions()[0]->Prototype(), type->Prototypes()[1].Get());
}

TEST_F(ScriptSourceTest, RemoveStateTakesItsFunctionsWithIt)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    StateSrc* idle = AddState(*script, "Default");
    StateSrc* alert = AddState(*script, "Alert");
    // The two functions of alert lie on either side of the one that stays, so removal must neither
    // skip an entry nor stop at the first match.
    AddFunction(*script, alert, "A");
    FunctionSrc* kept = AddFunction(*script, idle, "B");
    AddFunction(*script, alert, "C");
    // The script's list holds the counted reference to this state, so the raw pointer may dangle
    // after the call.
    script->RemoveState(alert);
    ASSERT_EQ(script->Functions().Count(), 1);
    EXPECT_EQ(script->Functions()[0].Get(), kept);
    ASSERT_EQ(script->States().Count(), 1);
    EXPECT_EQ(script->States()[0].Get(), idle);

    RefCountPtr<StateSrc> stranger = new StateSrc(Name("Other"));
    // A state that is not in the script must leave both lists alone.
    script->RemoveState(stranger.Get());
    EXPECT_EQ(script->States().Count(), 1);
    EXPECT_EQ(script->Functions().Count(), 1);
}

TEST_F(ScriptSourceTest, MemSizeAddsTheMembers)
{
    RefCountPtr<ScriptSource> script = new ScriptSource(Name("Guard"));
    const int32_t bare = script->MemSize();
    DataSrc* data = new DataSrc;
    script->Data().Add(data);
    AddState(*script, "Default");
    // The data member counts with its own MemSize and the state with the plain size of its class,
    // on top of what a new source already has.
    EXPECT_EQ(script->MemSize(), bare + data->MemSize() + static_cast<int32_t>(sizeof(StateSrc)));
}

TEST_F(ScriptSourceTest, TheDebugTableRowShowsPackageKindNamesSizeAndCounts)
{
    std::vector<std::string> titles;
    Array<Debug::TableColumn> columns;
    ScriptSource::GetTableColumns(columns);
    for (const Debug::TableColumn& column : columns)
        titles.push_back(column.title.CText());
    EXPECT_EQ(titles, (std::vector<std::string>{"Package", "Kind", "Type", "Super", "Mem.Total", "States", "Data",
                                                "Methods"}));

    RefCountPtr<PackageSource> package = new PackageSource(Id("creatures"));
    RefCountPtr<ScriptSource> guard = new ScriptSource(Name("Guard"));
    guard->SetSuper(Name("Creature"));
    StateSrc* idle = AddState(*guard, "Default");
    AddState(*guard, "Alert");
    guard->Data().Add(new DataSrc);
    AddFunction(*guard, idle, "Idle");
    package->AddScript(guard.Get());
    Array<Debug::TableCell> cells;
    guard->GetTableRow(cells);
    std::vector<std::string> row;
    for (const Debug::TableCell& cell : cells)
        row.push_back(cell.Text().CText());
    // The counts at the end are two states, one data member and one function. The start sequence
    // is a prototype and is not counted as a method.
    EXPECT_EQ(row, (std::vector<std::string>{"creatures", "Script", "Guard", "Creature",
                                             std::to_string(guard->MemSize()), "2", "1", "1"}));

    // A source without a super, and the kind by the flags in their order.
    RefCountPtr<ScriptSource> vector = new ScriptSource(Name("Vector"));
    const struct {
        int32_t flags;
        const char* kind;
    } kinds[] = {{kScriptType | kScriptNative, "Native Type"}, {kScriptNative | kScriptFinal, "Native Script"},
                 {kScriptFinal, "Final Script"}, {kScriptNoEdit, "Script"}};
    for (const auto& kind : kinds) {
        vector->SetFlags(kind.flags);
        // The array is used again for each case, so it is emptied to keep the count of 8 and the
        // indexes below valid.
        cells.Clear();
        vector->GetTableRow(cells);
        ASSERT_EQ(cells.Count(), 8);
        EXPECT_EQ(std::string(cells[1].Text().CText()), kind.kind);
        // A missing super is shown as a marker, while a missing package gives an empty cell.
        EXPECT_EQ(std::string(cells[3].Text().CText()), "*none*");
        EXPECT_EQ(std::string(cells[0].Text().CText()), "");
    }
}

} // namespace
