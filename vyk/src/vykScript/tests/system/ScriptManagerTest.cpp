/*
 * Tests the script manager as the registry of names, files, packages, factories and native types,
 * as the maker of objects from a path, and as the driver of running sequences. Most tests use the
 * manager that the fixture holds in its manager pointer. The last two destroy it and must store a
 * new one there before they return. Sequences are raw pointers that are deleted when stopped, so
 * those tests keep track of who has to stop each one, and do it exactly once.
 */
#include "vykScript/core/ScriptManager.h"

#include "tests/support/DebugTables.h"
#include "tests/support/TestText.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/tests/ScriptVmTestSupport.h"

#include "vykSys/debug/DebugManager.h"
#include "vykSys/time/TimeDatabase.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <functional>

using namespace vyk;

namespace {

using ScriptManagerTest = ScriptTest;

TEST_F(ScriptManagerTest, KeywordsHoldTheIdsOfTheirCodesAndNewTextsFollow)
{
    // 0x99 is 153. The ids are written as plain numbers as well as by constant, so that
    // renumbering the tokens is noticed here.
    EXPECT_EQ(Id("if"), 0x99);
    EXPECT_EQ(kFirstFreeNameId, 173);
    EXPECT_EQ(Id("if"), kTokenIf);
    EXPECT_EQ(Id("void"), 129);
    EXPECT_EQ(Id("protected"), 172);
    for (int32_t id = 0; id < kFirstKeyword; ++id)
        EXPECT_TRUE(manager->GetName(id).IsEmpty()) << id;
    // The last keyword, protected, has id 172, so the first new text gets 173 and gets it again
    // when asked twice. Letter case counts: "If" is not the keyword but a new text, with id 174.
    EXPECT_EQ(Id("guard"), kFirstFreeNameId);
    EXPECT_EQ(Id("guard"), kFirstFreeNameId);
    EXPECT_EQ(Id("If"), kFirstFreeNameId + 1);
}

TEST_F(ScriptManagerTest, FilesAreRegisteredOnceByTheirAbsolutePath)
{
    // Ids are handed out from 0 in order of registration. Backslashes are turned into slashes, so
    // the later "C:/data/a.vys" is the same file and gets id 0 again.
    const int32_t a = manager->RegisterFile(String::FromText("C:\\data\\a.vys"));
    const int32_t b = manager->RegisterFile(String::FromText("/data/b.vys"));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(manager->RegisterFile(String::FromText("C:/data/a.vys")), a);
    EXPECT_STREQ(manager->GetFilePath(a).CText(), "C:/data/a.vys");

    // A relative path stands for the file seen from the current directory.
    PathName here = PathName::CurrentDirectory();
    // The "." is dropped and ".." cancels "sub", which leaves c.vys in the current directory.
    // Registering that full path directly must find the same id.
    const int32_t relative = manager->RegisterFile(String::FromText("sub/./../c.vys"));
    EXPECT_EQ(manager->GetFilePath(relative), here.GetFullPath() + "c.vys");
    EXPECT_FALSE(manager->GetFile(relative).IsRelative());
    EXPECT_EQ(manager->RegisterFile(here.GetFullPath() + "c.vys"), relative);

    // Five registrations have named three files. Ids 3 and -1 lie just outside the valid range 0
    // to 2 and give an empty path.
    EXPECT_EQ(manager->FileCount(), 3);
    EXPECT_TRUE(manager->GetFilePath(3).IsEmpty());
    EXPECT_TRUE(manager->GetFilePath(-1).IsEmpty());
}

TEST_F(ScriptManagerTest, PackagesAreFoundByNameWhileTheyLive)
{
    const int32_t name = Id("creatures");
    // Constructing the package is enough to make it known under its name; there is no separate
    // call to register it.
    RefCountPtr<Package> package = new Package(name);
    EXPECT_EQ(manager->FindPackage(name), package.Get());
    // A package without a source is still found by FindPackage, while FindPackageSource gives null
    // before SetSource and after ReleaseSource.
    EXPECT_EQ(manager->FindPackageSource(name), nullptr);
    package->SetSource(new PackageSource(name));
    EXPECT_EQ(manager->FindPackageSource(name), package->GetSource());
    package->ReleaseSource();
    EXPECT_EQ(manager->FindPackageSource(name), nullptr);

    // A package of the same name made later takes the name; the older one leaving does not remove it.
    RefCountPtr<Package> newer = new Package(name);
    package.Release();
    EXPECT_EQ(manager->FindPackage(name), newer.Get());
    // With its last reference gone the package leaves the manager, and nothing is found under the
    // name, not even the older package that held it before.
    newer.Release();
    EXPECT_EQ(manager->FindPackage(name), nullptr);
}

// A factory of one class key that counts what it makes and knows when it is gone.
class CountingFactory : public ScriptFactory {
public:
    CountingFactory(int32_t key, int32_t* gone) : m_key(key), m_gone(gone) {}
    // The count lives outside the factory, because it is read after the factory has been
    // destroyed.
    ~CountingFactory() override { ++*m_gone; }
    int32_t ClassIndex() override { return m_key; }
    // Counts the call and leaves the making to the base class, so the objects are ordinary ones.
    ScriptObject* CreateInstance(ScriptType* type) override
    {
        ++made;
        return ScriptFactory::CreateInstance(type);
    }
    int32_t made = 0;

private:
    int32_t m_key;
    int32_t* m_gone;
};

using ScriptRegistryTest = ScriptVmTest;

TEST_F(ScriptRegistryTest, ALaterFactoryOrNativeTypeOfAKeyReplacesAndReleasesTheEarlier)
{
    // The second factory is released with the manager, after this body returns: its count must outlive
    // the body's frame.
    static int32_t gone;
    gone = 0;
    const int32_t key = Id("gamecamera");
    // The test holds no reference on either factory. The manager's is the only one, so registering
    // the second destroys the first and gone becomes 1.
    auto* first = new CountingFactory(key, &gone);
    manager->RegisterFactory(first);
    EXPECT_EQ(manager->FindFactory(key), first);
    auto* second = new CountingFactory(key, &gone);
    manager->RegisterFactory(second);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(manager->FindFactory(key), second);
    // A key without a factory gives null; the default factory is not returned in its place.
    EXPECT_EQ(manager->FindFactory(Id("other")), nullptr);

    RefCountPtr<NativeType> timer(new CountingNativeType("Timer"));
    manager->RegisterNativeType(timer.Get());
    // Native types are kept under the canonical id of their name. The id of the spelling "Timer"
    // is a different one, since names differ by case, and finds nothing.
    EXPECT_EQ(manager->FindNativeType(timer->Name().canonical), timer.Get());
    EXPECT_EQ(manager->FindNativeType(timer->Name().spelled), nullptr);
    // "timer" has the same canonical id as "Timer", so it takes the entry over. The earlier type
    // is then held by the test's pointer alone, which gives the count of 1.
    RefCountPtr<NativeType> later(new CountingNativeType("timer"));
    manager->RegisterNativeType(later.Get());
    EXPECT_EQ(manager->FindNativeType(timer->Name().canonical), later.Get());
    EXPECT_EQ(timer->GetRefCount(), 1);

    EXPECT_NE(manager->GetDefaultFactory(), nullptr);
    EXPECT_EQ(manager->GetDefaultFactory()->ClassIndex(), 0);
    EXPECT_EQ(manager->Options(), uint32_t(ScriptManager::kKeepSources));
    manager->SetOptions(0);
    EXPECT_EQ(manager->Options(), 0u);
}

TEST_F(ScriptRegistryTest, CreateObjectTakesExactlyOnePackageAndOneCompiledTypeName)
{
    // Declared before the factory and its holders, so it is still there when the factory's
    // destructor adds to it.
    int32_t gone = 0;
    RefCountPtr<Package> native(new Package(Id("native")));
    RefCountPtr<Package> base(new Package(Id("base")));
    // The import works in one direction: torch can be reached through native, but guard cannot be
    // reached through base.
    native->AddImport(base.Get());
    RefCountPtr<ScriptType> guard = Build(ScriptTypeBuilder("guard"));
    RefCountPtr<ScriptType> door = Build(ScriptTypeBuilder("door"));
    RefCountPtr<ScriptType> torch = Build(ScriptTypeBuilder("torch"));
    RefCountPtr<CountingFactory> factory(new CountingFactory(guard->Name().canonical, &gone));
    guard->SetFactory(factory.Get());
    native->AddType(guard.Get());
    native->AddType(door.Get());
    base->AddType(torch.Get());
    // An invalidated type stays in its package, yet no object can be made of it, which is why
    // native/door fails.
    door->Invalidate();

    const struct {
        const char* path;
        bool made;
    } cases[] = {
        {"native/guard", true}, {"native/torch", true}, {"native/door", false},  {"native/Guard", false},
        {"guard", false},       {"native/guard/", false}, {"native//guard", false}, {"/guard", false},
        {"native/", false},     {"base/guard", false},   {"nowhere/guard", false}, {"", false},
    };
    // The path must be one package name, one slash and one type name, each matched exactly:
    // "native/Guard" fails on its capital letter, and "native/guard/" on its trailing slash. The
    // name count must stay the same, so that looking up an unknown name such as nowhere does not
    // add it to the table.
    for (const auto& test : cases) {
        const int32_t names = manager->Names().Count();
        RefCountPtr<ScriptObject> object(manager->CreateObject(S(test.path)));
        EXPECT_EQ(object.Get() != nullptr, test.made) << test.path;
        EXPECT_EQ(manager->Names().Count(), names) << test.path;
    }
    // Of the two paths that succeed, native/guard alone goes through the counting factory, as
    // torch was given none.
    EXPECT_EQ(factory->made, 1);
    EXPECT_EQ(manager->FindTypeInPackage(torch->Name().canonical, Id("native")), torch.Get());
    EXPECT_EQ(manager->FindTypeInPackage(guard->Name().canonical, Id("base")), nullptr);
    // The form that takes ids skips the parsing of a path but reaches the same type and factory,
    // so the count rises to 2.
    RefCountPtr<ScriptObject> made(manager->CreateObject(guard->Name().canonical, Id("native")));
    EXPECT_EQ(made->Type(), guard.Get());
    EXPECT_EQ(factory->made, 2);
}

TEST_F(ScriptRegistryTest, BindNativeRefusesIndicesOutsideTheMethodsAndScriptMethods)
{
    // The type has two methods: index 0 is native and has no function yet, index 1 has a script
    // body.
    ScriptTypeBuilder builder("Lamp");
    builder.Function("on", ScriptTypeDesc(), {}, false)
        .Function("off", ScriptTypeDesc(), {}, false)
        .NativeBody("on", "", static_cast<ScriptNativeFunction>(nullptr))
        .Body("off", "", "END");
    RefCountPtr<ScriptType> type = Build(builder);
    auto function = [](void*, int32_t, const ScriptWord*, void*) -> ScriptWord { return 0; };
    // Count() is 2, one past the last index, and -1 lies below the first. Index 1 exists but is
    // refused because its body is script, so 0 is the one index that can be bound.
    EXPECT_FALSE(type->BindNative(type->Methods().Count(), function));
    EXPECT_FALSE(type->BindNative(-1, function));
    EXPECT_FALSE(type->BindNative(1, function));
    EXPECT_TRUE(type->BindNative(0, function));
}

// A sequence that, when updated, does what its test tells it to the manager's sequences.
class ActingSequence : public FakeSequence {
public:
    using FakeSequence::FakeSequence;
    // The action comes last because it may stop, and so delete, this very sequence; no member may
    // be touched after it.
    void Update(ScriptWord argument) override
    {
        lastArgument = argument;
        FakeSequence::Update(argument);
        if (action)
            action(this);
    }
    // The hook runs before the base class stops the sequence, while the object still exists.
    void Stop() override
    {
        if (onStop)
            onStop();
        FakeSequence::Stop();
    }
    // An empty action leaves a sequence that just counts its updates. The pointer passed in lets
    // one shared action know which sequence is running.
    std::function<void(ActingSequence*)> action;
    std::function<void()> onStop;
    ScriptWord lastArgument = 0;
};

TEST_F(ScriptRegistryTest, UpdateRunsEachSequenceOnceAndStopsThoseThatEnd)
{
    std::vector<std::string> journal;
    auto* twice = new ActingSequence(5, &journal, "twice");
    auto* brief = new ActingSequence(1, &journal, "brief");
    // Adding a sequence a second time changes nothing and null is ignored, so four calls leave two
    // sequences. Were twice listed two times, one Update would count 2 for it.
    manager->AddSequence(twice);
    manager->AddSequence(twice);
    manager->AddSequence(brief);
    manager->AddSequence(nullptr);
    EXPECT_EQ(manager->SequenceCount(), 2);
    manager->Update(0.5f);
    EXPECT_EQ(twice->updates, 1);
    uint32_t bits;
    // The elapsed time reaches a sequence as the bit pattern of the float, not as a converted
    // number, so the bits are copied out for the comparison.
    memcpy(&bits, &(const float&)0.5f, sizeof bits);
    EXPECT_EQ(twice->lastArgument, ScriptWord(bits));
    // The sequence ended with its first update and has been stopped by the manager. Its pointer
    // may be compared but no longer followed.
    EXPECT_FALSE(manager->HasSequence(brief));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "brief stop"), 1);
    // RemoveSequence takes the sequence off the list without stopping it, which leaves that to the
    // test. Stop has to come while the journal still exists.
    manager->RemoveSequence(twice);
    EXPECT_EQ(manager->SequenceCount(), 0);
    twice->Stop();
}

TEST_F(ScriptRegistryTest, UpdateSurvivesSequencesThatRemoveOrAddSequencesWhileItRuns)
{
    std::vector<std::string> journal;
    std::vector<ActingSequence*> all;
    for (const char* name : {"a", "b", "c", "d"})
        all.push_back(new ActingSequence(10, &journal, name));
    // The first one updated removes and stops itself and another, hands a third back to the test
    // (removed, not stopped) and adds a new one. Stopped sequences are deleted: the sanitizer catches any
    // later touch.
    ActingSequence* added = nullptr;
    ActingSequence* handedBack = nullptr;
    std::vector<ActingSequence*> stopped;
    for (ActingSequence* sequence : all) {
        // All four sequences share this action, but it does its work once: from then on added is
        // set and the action returns at once. It picks its victims relative to the running
        // sequence, so the test does not depend on the order of the updates.
        sequence->action = [&](ActingSequence* self) {
            if (added)
                return;
            std::vector<ActingSequence*> others;
            for (ActingSequence* other : all) {
                if (other != self)
                    others.push_back(other);
            }
            // Removal comes before Stop, because Stop deletes the sequence and the manager must
            // not be left with a pointer to it.
            manager->RemoveSequence(others[0]);
            stopped.push_back(others[0]);
            others[0]->Stop();
            handedBack = others[1];
            manager->RemoveSequence(handedBack);
            added = new ActingSequence(10, &journal, "new");
            manager->AddSequence(added);
            manager->RemoveSequence(self);
            stopped.push_back(self);
            // The running sequence is stopped last, since it is gone after this call and nothing
            // may use it.
            self->Stop();
        };
        manager->AddSequence(sequence);
    }
    manager->Update(0.1f);
    ASSERT_NE(added, nullptr);
    // A sequence added during an update has to wait for the next one.
    EXPECT_EQ(added->updates, 0);
    // Of the four sequences three were removed and one was added, which leaves 2.
    EXPECT_EQ(manager->SequenceCount(), 2);
    EXPECT_FALSE(manager->HasSequence(handedBack));
    // The count is noted so that the next Update can show that the sequence handed back is no
    // longer run.
    const int32_t handedBackUpdates = handedBack->updates;
    EXPECT_LE(handedBackUpdates, 1);
    manager->Update(0.1f);
    EXPECT_EQ(added->updates, 1);
    EXPECT_EQ(handedBack->updates, handedBackUpdates);
    // The rest are stopped here, while the journal they write to lives, each once. The stopped ones are
    // gone: the new sequence may have been given the address of one of them, so asking the manager about
    // them would find it a second time.
    std::vector<ActingSequence*> left{handedBack, added};
    for (ActingSequence* sequence : all) {
        // The order of the conditions matters: a stopped sequence is ruled out by the first one,
        // so the manager is not asked about an address that may have been reused.
        if (std::find(stopped.begin(), stopped.end(), sequence) == stopped.end() &&
            std::find(left.begin(), left.end(), sequence) == left.end() && manager->HasSequence(sequence))
            left.push_back(sequence);
    }
    for (ActingSequence* sequence : left) {
        // For the sequence handed back this does nothing, as the manager no longer holds it; for
        // the others it must come before Stop.
        manager->RemoveSequence(sequence);
        sequence->Stop();
    }
    EXPECT_EQ(manager->SequenceCount(), 0);
}

TEST_F(ScriptRegistryTest, DestroyStopsTheSequencesAndWhatOutlivesTheManagerLeavesItAlone)
{
    // The hooks below capture this pointer by reference, so it has to live as long as they can
    // run.
    ScriptManager* other = manager;
    std::vector<std::string> journal;
    auto* first = new ActingSequence(10, &journal, "first");
    auto* second = new ActingSequence(10, &journal, "second");
    other->AddSequence(first);
    other->AddSequence(second);
    // Whichever stops first removes the other, which is then no longer the manager's to stop.
    first->onStop = [&]() { other->RemoveSequence(second); };
    second->onStop = [&]() { other->RemoveSequence(first); };
    // The package, the type and the object are made while the manager exists and are held past its
    // end, to be released when there is none.
    RefCountPtr<Package> package(new Package(other->Names().Intern(S("leftover"))));
    RefCountPtr<ScriptType> type = Build(ScriptTypeBuilder("Lasting"));
    RefCountPtr<ScriptObject> object(new ScriptObject(type.Get()));
    {
        // Destroy must log nothing: sequences that remove each other while it runs are no error.
        LogCapture log;
        ScriptManager::Destroy();
        EXPECT_EQ(log.All(), "");
    }
    EXPECT_EQ(ScriptManager::Instance(), nullptr);
    // One entry means one stop. The sequence removed by the other's hook was not stopped as well.
    EXPECT_EQ(journal.size(), 1u);
    // The survivor was removed, so the test stops it.
    ActingSequence* survivor = journal[0] == "first stop" ? second : first;
    // The hook would call the destroyed manager, so it is cleared before the survivor is stopped.
    survivor->onStop = nullptr;
    survivor->Stop();
    // There is no manager during these releases, so the destructors must cope without one. Only
    // afterwards does the fixture's pointer get a new manager in place of the destroyed one.
    object.Release();
    package.Release();
    type.Release();
    manager = ScriptManager::Create();
}

TEST_F(ScriptRegistryTest, TheScriptSystemListsItsPackagesObjectsTypesAndSources)
{
    // A manager made while the debug manager exists registers its views.
    ScriptManager::Destroy();
    // The order is needed: the debug manager has to exist before the script manager is created, or
    // no views are registered.
    DebugManager::Startup();
    ScriptManager* system = ScriptManager::Create(500);
    // Declared outside the inner block because it is needed again after Destroy, to check that the
    // group has no tables left.
    uint8_t group = 0;
    {
        ::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance();
        ASSERT_NE(timing, nullptr);
        EXPECT_EQ(timing->LiveInstanceCount(), 1);

        RefCountPtr<Package> package(new Package(system->Names().Intern(S("creatures"))));
        RefCountPtr<PackageSource> source(new PackageSource(package->Name()));
        package->SetSource(source.Get());
        // Gives the package source an entry for Guard, the row expected in the "Script Sources"
        // table.
        source->CreateScript(ScriptTypeBuilder::Name("Guard"));
        RefCountPtr<ScriptType> guard = Build(ScriptTypeBuilder("Guard").State("angry").Member("alert", Int()));
        package->AddType(guard.Get());
        RefCountPtr<ScriptObject> object(new ScriptObject(guard.Get()));
        // State 1 is angry, the state added by the builder. The object table must show the name of
        // the current state.
        object->GotoState(1);

        DebugManager* debug = DebugManager::Instance();
        std::map<std::string, vyk::Debug::Table*> tables;
        // Slots are counted from 1, which lets 0 in group mean that no registration named "Script
        // System" was found. A slot may be empty, so each is tested before use.
        for (int32_t slot = 1; slot < debug->RegistrationSlots(); ++slot) {
            if (debug->RegistrationAt(slot) && std::string(debug->RegistrationAt(slot)->Name()) == "Script System")
                group = uint8_t(slot);
        }
        ASSERT_NE(group, 0);
        // Tables of other groups are left out, so the count of 4 covers those of the script system
        // alone.
        for (int32_t slot = 1; slot < debug->TableSlots(); ++slot) {
            if (vyk::Debug::Table* table = debug->TableAt(slot); table && table->Group() == group)
                tables[table->Name()] = table;
        }
        ASSERT_EQ(tables.size(), 4u);
        const std::string ruler(DebugManager::kRulerLength, '=');
        // Checks the heading and returns the rows between it and the closing ruler. The cut at the
        // end takes the ruler's length plus 1 for its line break.
        auto body = [&](const char* name) {
            const std::string dump = Std(DebugManager::FormatTable(*tables.at(name)));
            const std::string head = ruler + "\nDebug table: " + name + "\n" + ruler + "\n";
            EXPECT_EQ(dump.substr(0, head.size()), head);
            return dump.substr(head.size(), dump.size() - head.size() - ruler.size() - 1);
        };
        // The sizes are asked from the package itself, so the test checks the columns without
        // fixing how much memory a package takes.
        EXPECT_EQ(body("Packages"), "Package\tScripts\tMem.Total  \tMem.Package\ncreatures\t1\t" +
                                        std::to_string(package->MemSize()) + "\t" +
                                        std::to_string(package->OwnMemSize()) + "\n");
        EXPECT_EQ(body("Script Objects"), "Type\tValid\tRunning\tState\tMem.Inst\nGuard\ttrue\tfalse\tangry\t8\n");
        // The 30 characters are the first four column headings with their tabs. The columns after
        // them are left unchecked, as are the figures in the rows searched for below.
        EXPECT_EQ(body("Script Types").substr(0, 30), "Package\tKind\tType\tMem.Total  \t");
        EXPECT_NE(body("Script Types").find("\ncreatures\tScript\tGuard\t"), std::string::npos);
        EXPECT_NE(body("Script Sources").find("\ncreatures\tScript\tGuard\t*none*\t"), std::string::npos);

        // Invalidating the type reaches the object that already exists: it is listed as not valid,
        // falls back from angry to Default and reports an instance size of 0.
        guard->Invalidate();
        EXPECT_EQ(body("Script Objects"), "Type\tValid\tRunning\tState\tMem.Inst\nGuard\tfalse\tfalse\tDefault\t0\n");
    }
    // The inner block has released the package, type and object by now. Destroy must take its
    // tables and its timing instance out of the debug system, which is still running and is shut
    // down after these checks.
    ScriptManager::Destroy();
    EXPECT_EQ(::Debug::TimeDatabase::Instance()->LiveInstanceCount(), 0);
    EXPECT_EQ(vyktest::FindDebugTable("Packages"), nullptr);
    EXPECT_FALSE(DebugManager::Instance()->HasTables(group));
    DebugManager::Shutdown();
    manager = ScriptManager::Create();
}

} // namespace
