/*
 * Tests packages at run time: how a type is found by canonical name id through the imports, and
 * what happens to types and their objects when a type or the whole package goes. A package shares
 * ownership of its types, so a type can outlive its place in the package, and the tests hold their
 * own pointers to look at it afterwards. Leaving through RemoveType or the package's destruction
 * unloads the type, which also takes the data away from its living objects. Being replaced by a
 * type of the same name does not unload it.
 */
#include "vykScript/runtime/Package.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/tests/ScriptVmTestSupport.h"

using namespace vyk;

namespace {

class PackageTest : public ScriptVmTest {
protected:
    RefCountPtr<Package> Make(const char* name) { return RefCountPtr<Package>(new Package(Id(name))); }
    // A compiled type of that name, held by the package.
    RefCountPtr<ScriptType> Add(Package& package, const char* name)
    {
        // The type is held twice from here on, by the package and by the returned pointer, so a
        // test can still examine it once the package lets go.
        RefCountPtr<ScriptType> type = Build(ScriptTypeBuilder(name));
        package.AddType(type.Get());
        return type;
    }
    // Types are looked up by canonical id, so "inP" and "INP" would give the same key.
    static uint16_t Key(const char* name) { return ScriptTypeBuilder::Name(name).canonical; }
};

TEST_F(PackageTest, FindTypeSearchesThePackageThenItsImportsLevelByLevel)
{
    // P imports A and B; A imports C. Each holds a type named after it, and "shared" lives in B and C.
    RefCountPtr<Package> p = Make("p"), a = Make("a"), b = Make("b"), c = Make("c");
    p->AddImport(a.Get());
    p->AddImport(b.Get());
    a->AddImport(c.Get());
    RefCountPtr<ScriptType> inP = Add(*p, "inP"), inA = Add(*a, "inA"), inB = Add(*b, "inB"), inC = Add(*c, "inC");
    // C receives its "shared" before B does, so the result below can't come from the order in
    // which the types were added.
    RefCountPtr<ScriptType> sharedC = Add(*c, "shared");
    RefCountPtr<ScriptType> sharedB = Add(*b, "shared");
    EXPECT_EQ(p->FindType(Key("inP")), inP.Get());
    EXPECT_EQ(p->FindType(Key("inA")), inA.Get());
    EXPECT_EQ(p->FindType(Key("inC")), inC.Get());
    // B is searched before C, which is only reached through A.
    EXPECT_EQ(p->FindType(Key("shared")), sharedB.Get());
    // From A the import C is one step away and B can't be reached at all, so the same name gives
    // another type.
    EXPECT_EQ(a->FindType(Key("shared")), sharedC.Get());
    // Imports are followed from importer to imported only; C imports nothing.
    EXPECT_EQ(c->FindType(Key("inP")), nullptr);

    // A name held by A and B is found in A, imported first.
    RefCountPtr<ScriptType> twiceA = Add(*a, "twice");
    RefCountPtr<ScriptType> twiceB = Add(*b, "twice");
    EXPECT_EQ(p->FindType(Key("twice")), twiceA.Get());
}

TEST_F(PackageTest, ACycleOfImportsEndsTheSearchForAMissingName)
{
    RefCountPtr<Package> a = Make("a"), b = Make("b"), c = Make("c");
    a->AddImport(b.Get());
    b->AddImport(c.Get());
    c->AddImport(a.Get());
    // C now lies on two cycles, the long one through a and b and the short one to itself.
    c->AddImport(c.Get());
    RefCountPtr<ScriptType> inC = Add(*c, "inC");
    // The name is nowhere, so the search has to visit all three packages and then stop instead of
    // entering a again from c.
    EXPECT_EQ(a->FindType(Key("missing")), nullptr);
    EXPECT_EQ(b->FindType(Key("inC")), inC.Get());
    // The cycle holds its packages; breaking it lets them go.
    c->RemoveImport(a.Get());
    c->RemoveImport(c.Get());
    // The second removal finds nothing to remove and must do no harm.
    c->RemoveImport(c.Get());
    EXPECT_EQ(c->Imports().Count(), 0);
}

TEST_F(PackageTest, RemoveTypeUnloadsOnlyTheTypeHeldUnderItsName)
{
    RefCountPtr<Package> package = Make("creatures");
    RefCountPtr<ScriptType> guard = Add(*package, "guard");
    RefCountPtr<ScriptType> impostor = Build(ScriptTypeBuilder("guard"));
    package->RemoveType(impostor.Get());
    // Sharing the name is not enough: RemoveType acts only if the type passed is the very one
    // held, so guard stays and the impostor is not unloaded either.
    EXPECT_EQ(package->FindType(Key("guard")), guard.Get());
    EXPECT_TRUE(impostor->IsCompiled());

    ScriptObject object(guard.Get());
    package->RemoveType(guard.Get());
    EXPECT_EQ(package->TypeCount(), 0);
    EXPECT_FALSE(guard->IsCompiled());
    EXPECT_EQ(guard->GetPackage(), nullptr);
    // The object still exists but has lost its data block, so code that may run after an unload
    // has to expect null here.
    EXPECT_EQ(object.Data(), nullptr);

    // A type added under a name already held replaces the other, which keeps its state and package.
    RefCountPtr<ScriptType> first = Add(*package, "door");
    RefCountPtr<ScriptType> second = Add(*package, "door");
    EXPECT_EQ(package->FindType(Key("door")), second.Get());
    EXPECT_TRUE(first->IsCompiled());
    EXPECT_EQ(first->GetPackage(), package.Get());
    // Only the test's pointer is left. The package dropped its reference although first still
    // names it as its package.
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(PackageTest, ADestroyedPackageUnloadsAndDetachesTypesThatOthersStillHold)
{
    RefCountPtr<Package> package = Make("creatures");
    RefCountPtr<ScriptType> guard = Add(*package, "guard");
    ScriptObject object(guard.Get());
    package.Release();
    EXPECT_EQ(manager->FindPackage(Id("creatures")), nullptr);
    EXPECT_FALSE(guard->IsCompiled());
    EXPECT_EQ(guard->GetPackage(), nullptr);
    // The test's pointer kept the type itself alive, yet the package unloaded it on the way out,
    // and the object lost its data with it.
    EXPECT_EQ(object.Data(), nullptr);
}

TEST_F(PackageTest, MemSizeAddsTheTypesToThePackagesOwnBytes)
{
    RefCountPtr<Package> package = Make("creatures");
    const int32_t empty = package->OwnMemSize();
    EXPECT_EQ(package->MemSize(), empty);
    RefCountPtr<ScriptType> guard = Add(*package, "guard");
    RefCountPtr<ScriptType> door = Add(*package, "door");
    // Holding types costs the package bytes of its own, apart from the size of the types.
    EXPECT_GT(package->OwnMemSize(), empty);
    // The full size is the package's own bytes plus the total of each type, here guard and door.
    EXPECT_EQ(package->MemSize(), package->OwnMemSize() + guard->GetMemoryTotal() + door->GetMemoryTotal());

    Array<Debug::TableColumn> columns;
    Package::GetTableColumns(columns);
    // Asserted, not expected, because the lines below index up to columns[3].
    ASSERT_EQ(columns.Count(), 4);
    // The two trailing spaces bring the title to 11 characters, the length of "Mem.Package".
    EXPECT_STREQ(columns[2].title.CText(), "Mem.Total  ");
    EXPECT_STREQ(columns[3].title.CText(), "Mem.Package");
    Array<Debug::TableCell> row;
    package->GetTableRow(row);
    EXPECT_STREQ(row[0].Text().CText(), "creatures");
    EXPECT_STREQ(row[1].Text().CText(), "2");
    // The cells must keep the order of the titles: the full size in column 2, the package's own
    // bytes in column 3.
    EXPECT_EQ(row[2].Text(), String::FromText(std::to_string(package->MemSize()).c_str()));
    EXPECT_EQ(row[3].Text(), String::FromText(std::to_string(package->OwnMemSize()).c_str()));
}

} // namespace
