/*
 * These tests follow a creature's script from the name in its creation record to the moment the
 * creature lets go of it. The fixture builds a small set of script types in two packages, and a
 * factory turns the creature ones into recording scripts. Those recordings show when a script is
 * started, resumed and stopped, and whom it acts for. The tests separate a script the creature
 * made for itself, which it resumes and stops, from one assigned from outside. The last test
 * drives a script with no creature at all, to see which method the end of an animation calls.
 */
#include "vykScene/creature/CreatureScript.h"

#include "tests/support/ScriptTypeBuilder.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptType.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using creaturetest::Log;
using creaturetest::RecordingBehavior;
using creaturetest::TestCreatureScript;
using vyk::RefCountPtr;
using vyk::String;

// The objects whose native method was called, in order.
std::vector<void*> g_endedCalls;

// A native method body that notes its receiver and returns zero, so a test can tell how often the
// method ran and on which object.
vyk::ScriptWord CountEnded(void* receiver, int32_t, const vyk::ScriptWord*, void*)
{
    g_endedCalls.push_back(receiver);
    return 0;
}

// Makes the creature scripts of the classes it serves, as the script classes' engine side will.
class TestScriptFactory final : public vyk::ScriptFactory {
public:
    // The objects made here are TestCreatureScripts, and the casts in ScriptOf and in the tests
    // rely on that. Only types given this factory are made this way.
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new TestCreatureScript(type); }
};

// The package "creatures" with the creature script class, a script of it ("guardscript") and a script of
// another class ("plainscript"); the region package "level1" with "doorscript", a creature script whose
// member "lever" refers to the creature of that name.
class CreatureScriptTest : public creaturetest::CreatureFixture {
protected:
    // The manager has to come first, because Id interns names in its table and the packages are
    // named through Id. The base type is built before the types that derive from it.
    CreatureScriptTest()
    {
        scripts = vyk::ScriptManager::Create();
        factory = RefCountPtr<TestScriptFactory>(new TestScriptFactory);
        creatures = RefCountPtr<vyk::Package>(new vyk::Package(Id("creatures")));
        level = RefCountPtr<vyk::Package>(new vyk::Package(Id("level1")));
        base = ScriptTypeBuilder(CreatureScript::kBaseClassName).Build();
        guard = ScriptTypeBuilder("guardscript", base.Get()).Build();
        plain = ScriptTypeBuilder("plainscript").Build();
        vyk::ScriptTypeDesc reference;
        // The member type is a reference to a script of the base class, given by name. "lever" and
        // "nobody" share it, so any difference between them after the start comes from the
        // creatures they name.
        reference.SetScriptReference(ScriptTypeBuilder::Name(CreatureScript::kBaseClassName));
        door = ScriptTypeBuilder("doorscript", base.Get()).Member("lever", reference).Member("nobody", reference).Build();
        // "plainscript" is left out: it does not derive from the base class and gets no factory,
        // while it is still added to the package so that its name can be found.
        for (vyk::ScriptType* type : {base.Get(), guard.Get(), door.Get()})
            type->SetFactory(factory.Get());
        for (vyk::ScriptType* type : {base.Get(), guard.Get(), plain.Get()})
            creatures->AddType(type);
        level->AddType(door.Get());
        // The region's package completes a script name that has none: "doorscript" in this region
        // becomes "level1/doorscript".
        region.packageNameId = uint32_t(Id("level1"));
    }
    ~CreatureScriptTest() override
    {
        // The creatures go while the types and the manager behind their scripts still exist. The
        // references held here are dropped next, and the manager is destroyed last.
        Tick().ClearAllCreatures();
        creatures = RefCountPtr<vyk::Package>();
        level = RefCountPtr<vyk::Package>();
        base = guard = plain = door = RefCountPtr<vyk::ScriptType>();
        factory = RefCountPtr<TestScriptFactory>();
        vyk::ScriptManager::Destroy();
    }

    int32_t Id(const char* name) { return scripts->Names().Intern(String::FromText(name)); }
    // The creation record holds only a pointer to the script name, so the name has to live until
    // Make returns, which it does as a local of this method.
    Creature* Scripted(const char* script, const char* name = "scripted", RegionDBase* home = nullptr)
    {
        const String scriptName = String::FromText(script);
        CreatureCreateInfo info;
        info.scriptName = &scriptName;
        info.region = home;
        return Make(info, name);
    }
    // Gives null for a creature without a script as well, since a dynamic_cast of null is null.
    // The first test uses that to skip its checks on the script.
    static TestCreatureScript* ScriptOf(const Creature* creature)
    {
        return dynamic_cast<TestCreatureScript*>(creature->Script());
    }

    vyk::ScriptManager* scripts = nullptr;
    RefCountPtr<TestScriptFactory> factory;
    RefCountPtr<vyk::Package> creatures;
    RefCountPtr<vyk::Package> level;
    RefCountPtr<vyk::ScriptType> base;
    RefCountPtr<vyk::ScriptType> guard;
    RefCountPtr<vyk::ScriptType> plain;
    RefCountPtr<vyk::ScriptType> door;
    RegionDBase region;
};

TEST_F(CreatureScriptTest, AScriptNameBecomesTheCreaturesOwnScriptWhenItNamesACreatureScript)
{
    // The third column is the name the creature reports afterwards. It is kept even if no script
    // comes of it, as for "creatures/missing", and a package already in the name wins over the
    // region's. Without a region, "guardscript" stays as it is and finds nothing.
    const struct {
        const char* script;
        bool inRegion;
        const char* name;
        bool ownScript;
    } cases[] = {
        {"creatures/guardscript", false, "creatures/guardscript", true},
        {"doorscript", true, "level1/doorscript", true},
        {"creatures/guardscript", true, "creatures/guardscript", true},
        {"guardscript", false, "guardscript", false},
        {"creatures/plainscript", false, "creatures/plainscript", false},
        {"creatures/missing", false, "creatures/missing", false},
        {"", true, "", false},
    };
    for (const auto& test : cases) {
        Creature* creature = Scripted(test.script, "scripted", test.inRegion ? &region : nullptr);
        EXPECT_STREQ(creature->ScriptName().CText(), test.name) << test.script;
        EXPECT_EQ(creature->HasOwnScript(), test.ownScript) << test.script;
        EXPECT_EQ(creature->Script() != nullptr, test.ownScript) << test.script;
        if (TestCreatureScript* script = ScriptOf(creature)) {
            EXPECT_EQ(script->owner, creature);
            EXPECT_EQ(script->starts, 1) << "activation started it";
        }
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureScriptTest, StartingResolvesTheScriptsCreatureReferencesByName)
{
    // The lever has to be there before the door, because the door's script starts within Make and
    // looks its references up at that moment.
    Creature* lever = Scripted("creatures/guardscript", "lever", &region);
    Make({}, "nobody");
    Creature* door = Scripted("doorscript", "door", &region);
    uint8_t* data = door->Script()->Data();
    const vyk::ScriptVariable* toLever = ScriptTypeBuilder::FindMember(this->door.Get(), "lever");
    const vyk::ScriptVariable* toNobody = ScriptTypeBuilder::FindMember(this->door.Get(), "nobody");
    // What is stored is the handle of the lever's script, not the address of the creature or of
    // the script object.
    EXPECT_EQ(vyk::LoadScriptWord(data + toLever->offset), reinterpret_cast<vyk::ScriptWord>(lever->Script()->GetHandle()));
    EXPECT_EQ(vyk::LoadScriptWord(data + toNobody->offset), 0u) << "a creature without a script leaves it";
}

TEST_F(CreatureScriptTest, OnlyTheOwnScriptIsResumedAndSeesMessagesEvenWhenABehaviourHandledThem)
{
    Creature* creature = Scripted("creatures/guardscript");
    TestCreatureScript* own = ScriptOf(creature);
    // Kept, to be looked at once the creature lets go of it.
    RefCountPtr<vyk::ScriptObject> ownHeld(own);
    // This behaviour answers what it gets, so the chain counts the message as handled. It writes
    // to a different log than the script's behaviour, which keeps the two passes apart.
    auto* top = new RecordingBehavior("top", &log);
    top->answers = true;
    creature->SetTopBehavior(top);
    top->SetCreature(creature);
    Log scriptLog;
    auto* started = new RecordingBehavior("started", &scriptLog);
    own->started.push_back(started);

    vyk::ProcessMsg step(0.25f, 1.0f);
    EXPECT_TRUE(creature->HandleMsg(step));
    EXPECT_EQ(log, Log{"top"});
    EXPECT_EQ(scriptLog, Log{"started"}) << "the script's pass saw it though the chain handled it";
    ASSERT_EQ(own->resumed.size(), 1u);
    float resumed;
    // The word carries the bits of the step's float, so they are copied and not converted: 0.25f
    // is 0x3E800000, which a conversion would turn into 1048576000.
    const uint32_t bits = uint32_t(own->resumed[0]);
    std::memcpy(&resumed, &bits, sizeof resumed);
    EXPECT_FLOAT_EQ(resumed, 0.25f);
    // The script's list is emptied before the behaviour is deleted, so that the script is not left
    // pointing at it.
    own->started.clear();
    vyk::Behavior* chain = started;
    vyk::DeleteBehaviorChain(chain);

    // An assigned script cancels the own one and acts for the creature, but gets nothing from it.
    RefCountPtr<vyk::ScriptObject> assigned(scripts->CreateObject(String::FromText("creatures/guardscript")));
    creature->AssignScript(assigned.Get());
    // The message is a report and not a refusal: the assignment goes through, as the checks after
    // it show.
    EXPECT_TRUE(messages.Has({"Attempt to assign a script to the creature 'scripted'", "'creatures/guardscript'"}));
    EXPECT_EQ(own->stops, 1);
    EXPECT_EQ(own->owner, creature) << "released, not detached";
    EXPECT_FALSE(creature->HasOwnScript());
    EXPECT_EQ(creature->Script(), assigned.Get());
    EXPECT_EQ(ScriptOf(creature)->owner, creature);
    ++FrameNumber;
    vyk::ProcessMsg next(0.25f, 1.0f);
    creature->HandleMsg(next);
    EXPECT_TRUE(ScriptOf(creature)->resumed.empty());

    // Deleting the behaviours leaves a script the creature does not own running.
    vyk::DeleteBehaviorsMsg deletion;
    EXPECT_TRUE(creature->HandleMsg(deletion));
    EXPECT_EQ(creature->TopBehavior(), nullptr);
    EXPECT_EQ(ScriptOf(creature)->stops, 0);
    EXPECT_EQ(creature->Script(), assigned.Get());
    // Detaching clears both ends, the script's owner and the creature's script. The object itself
    // lives on through the reference held here and can be assigned again below.
    creature->DetachScript();
    EXPECT_EQ(static_cast<TestCreatureScript*>(assigned.Get())->owner, nullptr);
    EXPECT_EQ(creature->Script(), nullptr);

    // A creature that goes lets go of the script assigned to it: the script acts for nobody.
    creature->AssignScript(assigned.Get());
    Tick().ClearAllCreatures();
    EXPECT_EQ(static_cast<TestCreatureScript*>(assigned.Get())->owner, nullptr);
}

TEST_F(CreatureScriptTest, DeletingTheBehavioursStopsAndDropsTheOwnScript)
{
    Creature* creature = Scripted("creatures/guardscript");
    // The reference keeps the object alive after the creature has dropped it, so that its count of
    // stops can still be read.
    RefCountPtr<vyk::ScriptObject> kept(creature->Script());
    vyk::DeleteBehaviorsMsg deletion;
    EXPECT_TRUE(creature->HandleMsg(deletion));
    EXPECT_EQ(static_cast<TestCreatureScript*>(kept.Get())->stops, 1);
    EXPECT_EQ(creature->Script(), nullptr);
    EXPECT_FALSE(creature->HasOwnScript());
}

TEST_F(CreatureScriptTest, AnAnimationsEndCallsTheMethodOfDispatchIndexThirteenInTheCurrentState)
{
    ScriptTypeBuilder ender("enderscript", base.Get());
    // "start" takes dispatch index 0, so the loop gives m1 index 1 and so on up to m13 with index
    // 13. A function added before or between them would shift the numbers, which the assertion on
    // m13 would catch.
    ender.State("busy").Function("start");
    for (int32_t i = 1; i <= CreatureScript::kAnimationEndedMethod; ++i)
        ender.Function(Cat("m", i));
    // Only the state "busy" gets a body for m13, so whether the call arrives depends on the state
    // the script is in.
    ender.NativeBody("m13", "busy", CountEnded);
    RefCountPtr<vyk::ScriptType> type = ender.Build();
    ASSERT_TRUE(type) << ender.Error();
    ASSERT_EQ(ScriptTypeBuilder::FindDeclaration(type.Get(), "m13")->dispatch, CreatureScript::kAnimationEndedMethod);
    RefCountPtr<TestCreatureScript> script(new TestCreatureScript(type.Get()));
    RefCountPtr<TestCreatureScript> plainScript(new TestCreatureScript(guard.Get()));
    // The list is global and would keep the receivers of an earlier run of this test in the same
    // process.
    g_endedCalls.clear();

    script->AnimationEnded();
    EXPECT_TRUE(g_endedCalls.empty()) << "the default state has no body";
    script->GotoState(ScriptTypeBuilder::FindState(type.Get(), "busy"));
    script->AnimationEnded();
    // The type of this script has no method at that index. The call must pass without effect,
    // which leaves the count at the one call made in "busy".
    plainScript->AnimationEnded();
    EXPECT_EQ(g_endedCalls.size(), 1u);
    EXPECT_FALSE(script->AnimSwitchSet(CreatureScript::kApplyRootMotion));
    EXPECT_FALSE(script->AnimationPlaying());
    script->SetAnimationPlaying(true);
    EXPECT_TRUE(script->AnimationPlaying());
}

} // namespace
