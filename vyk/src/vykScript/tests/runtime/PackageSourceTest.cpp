/*
 * Tests the source side of a package: a set of referenced package ids, the scripts it owns, and an
 * unchanged flag that edits may clear. A reference is only an id, so a lookup that leaves one
 * source needs the target to be registered as a Package that carries its own source. For that
 * reason the lookup tests build their graph through AddPackage first and add the references
 * afterwards. Tests that stay inside one source make a bare PackageSource with no Package around
 * it.
 */
#include "vykScript/source/PackageSource.h"

#include "vykScript/runtime/Package.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ScriptTestSupport.h"

#include <vector>

using namespace vyk;

namespace {

class PackageSourceTest : public ScriptTest {
protected:
    // A registered package with a source that holds scripts of the given names.
    PackageSource* AddPackage(const char* name, std::vector<const char*> scripts)
    {
        // Making the Package registers its name, and attaching the source is what lets a reference
        // by id lead to these scripts.
        Package* package = new Package(Id(name));
        packages.push_back(package);
        PackageSource* source = new PackageSource(Id(name));
        package->SetSource(source);
        for (const char* script : scripts)
            source->CreateScript(Name(script));
        return source;
    }

    // Keeps the packages alive for the whole test. A package is found by name only while it lives,
    // and the raw source pointers from AddPackage rely on it too.
    std::vector<RefCountPtr<Package>> packages;
};

TEST_F(PackageSourceTest, ReferencesAreASetAndChangesClearUnchanged)
{
    RefCountPtr<PackageSource> package = new PackageSource(Id("ai"));
    EXPECT_TRUE(package->Unchanged());
    // File indices start at 0, so -1 can't be mistaken for a registered manifest.
    EXPECT_EQ(package->ManifestFile(), -1);
    package->AddReference(300);
    EXPECT_FALSE(package->Unchanged());
    package->SetUnchanged(true);
    package->AddReference(300);
    package->RemoveReference(400);
    // Adding 300 a second time and removing 400, which was never there, leave the set as it was,
    // so the flag set by hand survives.
    EXPECT_TRUE(package->Unchanged());
    package->AddReference(200);
    EXPECT_EQ(package->References().Count(), 2);
    // 200 comes first although it was added after 300: iteration doesn't follow the order of
    // insertion.
    EXPECT_EQ(*package->References().begin(), 200);
    package->SetUnchanged(true);
    package->RemoveReference(200);
    EXPECT_FALSE(package->Unchanged());
}

TEST_F(PackageSourceTest, AScriptThatLeavesThePackageLosesItsOwner)
{
    RefCountPtr<PackageSource> package = new PackageSource(Id("ai"));
    RefCountPtr<ScriptSource> first = package->CreateScript(Name("Guard"));
    EXPECT_EQ(first->Owner(), package.Get());
    EXPECT_FALSE(package->Unchanged());

    // Replaced by a script of the same name in another spelling.
    RefCountPtr<ScriptSource> second = package->CreateScript(Name("GUARD"));
    EXPECT_EQ(first->Owner(), nullptr);
    // The one count left is the test's own pointer, so the package gave up its reference when the
    // script was replaced.
    EXPECT_EQ(first->GetRefCount(), 1);
    // Lookup goes by the canonical id, which "Guard", "GUARD" and "guard" share.
    EXPECT_EQ(package->FindScript(Name("guard").canonical), second.Get());

    RefCountPtr<ScriptSource> third = new ScriptSource(Name("guard"));
    package->AddScript(third.Get());
    EXPECT_EQ(second->Owner(), nullptr);
    EXPECT_EQ(third->Owner(), package.Get());
    package->AddScript(third.Get());
    // Adding the script that is already held must not run the replacement steps on it, or it would
    // end up with no owner.
    EXPECT_EQ(third->Owner(), package.Get());

    package->SetUnchanged(true);
    package->RemoveScript(Name("nobody").canonical);
    package->RemoveScript(Name("guard").canonical);
    EXPECT_EQ(third->Owner(), nullptr);
    EXPECT_EQ(package->Scripts().Count(), 0);
    // Removing a script leaves the flag alone, unlike removing a reference or creating a script.
    EXPECT_TRUE(package->Unchanged());

    RefCountPtr<ScriptSource> survivor = package->CreateScript(Name("Archer"));
    package.Release();
    // The script outlives its package here, so its plain owner pointer has to be cleared when the
    // package goes, or it would dangle.
    EXPECT_EQ(survivor->Owner(), nullptr);
}

TEST_F(PackageSourceTest, FindScriptSearchesReferencedPackagesBreadthFirst)
{
    // main -> a -> c, main -> b; "x" in b and in c, "deep" only in c, "mine" in main.
    PackageSource* main = AddPackage("main", {"Mine"});
    PackageSource* a = AddPackage("a", {});
    PackageSource* b = AddPackage("b", {"X"});
    PackageSource* c = AddPackage("c", {"x", "Deep"});
    main->AddReference(Id("a"));
    main->AddReference(Id("b"));
    // No package has this name. The search must pass over it and still go on to the others.
    main->AddReference(Id("unregistered"));
    a->AddReference(Id("c"));

    EXPECT_EQ(main->FindScript(Name("mine").canonical)->Owner(), main);
    // The visiting order is main, a, b, c. A depth-first search would reach c through a before
    // trying b and return the wrong "x".
    EXPECT_EQ(main->FindScript(Name("x").canonical)->Owner(), b);
    EXPECT_EQ(main->FindScript(Name("deep").canonical)->Owner(), c);
    EXPECT_EQ(main->FindScript(Name("nowhere").canonical), nullptr);
    EXPECT_EQ(a->FindScript(Name("x").canonical)->Owner(), c);
    // References lead one way only: b has none, so c is out of its reach although c is registered.
    EXPECT_EQ(b->FindScript(Name("deep").canonical), nullptr);
}

TEST_F(PackageSourceTest, MakeScriptMakesOnlyWhatThePackageItselfLacks)
{
    PackageSource* main = AddPackage("main", {"Mine"});
    PackageSource* other = AddPackage("other", {"Theirs"});
    main->AddReference(Id("other"));
    ScriptSource* mine = main->FindScript(Name("mine").canonical);

    EXPECT_EQ(main->MakeScript(Name("MINE")), mine) << "found whatever its spelling";
    ScriptSource* made = main->MakeScript(Name("Theirs"));
    EXPECT_EQ(made->Owner(), main) << "a script of a referenced package is not the package's own";
    EXPECT_NE(made, other->FindScript(Name("theirs").canonical));
    // The two are "Mine" and the new "Theirs"; asking for "MINE" added nothing.
    EXPECT_EQ(main->Scripts().Count(), 2);
}

TEST_F(PackageSourceTest, FindScriptEndsWhenPackagesReferToEachOther)
{
    PackageSource* a = AddPackage("a", {"Left"});
    PackageSource* b = AddPackage("b", {"Right"});
    a->AddReference(Id("b"));
    b->AddReference(Id("a"));
    // A package that refers to itself is the shortest cycle.
    a->AddReference(Id("a"));
    EXPECT_EQ(a->FindScript(Name("right").canonical)->Owner(), b);
    EXPECT_EQ(b->FindScript(Name("left").canonical)->Owner(), a);
    // A missing name is the hard case: no hit ends the walk early, so it stops only if packages
    // already visited are not searched again.
    EXPECT_EQ(a->FindScript(Name("neither").canonical), nullptr);
}

TEST_F(PackageSourceTest, MemSizeAddsTheScripts)
{
    RefCountPtr<PackageSource> package = new PackageSource(Id("ai"));
    const int32_t bare = package->MemSize();
    ScriptSource* script = package->CreateScript(Name("Guard"));
    // The total grows by exactly the script's own size; nothing is added for the place that holds
    // it.
    EXPECT_EQ(package->MemSize(), bare + script->MemSize());
}

} // namespace
