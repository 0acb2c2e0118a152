/*
 * Checks the registry of creature classes, which a CreatureFactory enters as it is constructed,
 * and the creatures made from those classes. Tests build factories with Class, look them up by
 * name, and make creatures either straight from a factory with Create or by class name with
 * SpawnCreature. The fixture supplies the behaviour and script packages that the factories' names
 * are resolved against, and the captured messages show what was refused. The registry is shared
 * state, so teardown has an order: creatures, factories, script references, then the managers.
 */
#include "vykScene/creature/CreatureFactory.h"

#include "tests/support/CountingNativeType.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "vykRender/effect/EffectManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/tests/EffectNames.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"

#include <gtest/gtest.h>

namespace {

using vyk::RefCountPtr;
using vyk::String;
using vyk::Vec3;
using vyktest::EffectNameType;
using vyktest::NamedEffectType;

// The behaviour registry with "walker" (a recording behaviour), and the script packages "creatures" with
// "guardscript" and "monsters" with "ogrescript". Every factory left is removed when the test ends.
class CreatureFactoryTest : public creaturetest::CreatureFixture {
protected:
    CreatureFactoryTest()
    {
        // Registered before a test calls Class, because a factory looks its behaviour up while it
        // is being constructed, not when it first makes a creature.
        vyk::BehaviorManager::Create()->Register("walker", creaturetest::CreateRecordingBehavior);
        // Id interns names through this manager, so it has to exist before either package is made.
        scripts = vyk::ScriptManager::Create();
        creatures = RefCountPtr<vyk::Package>(new vyk::Package(Id("creatures")));
        monsters = RefCountPtr<vyk::Package>(new vyk::Package(Id("monsters")));
        guard = ScriptTypeBuilder("guardscript").Build();
        ogre = ScriptTypeBuilder("ogrescript").Build();
        creatures->AddType(guard.Get());
        monsters->AddType(ogre.Get());
    }
    ~CreatureFactoryTest() override
    {
        // Creatures go first because each points back to its class through GetClass.
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
        // These references are dropped here by hand: left to the member destructors, they would be
        // released only after both managers were destroyed.
        creatures = monsters = RefCountPtr<vyk::Package>();
        guard = ogre = RefCountPtr<vyk::ScriptType>();
        vyk::ScriptManager::Destroy();
        vyk::BehaviorManager::Destroy();
    }

    int32_t Id(const char* name) { return scripts->Names().Intern(String::FromText(name)); }
    // The factory comes back as a bare pointer with no reference taken. The purge test relies on
    // this, since a class that was never referenced is treated differently from one that was let
    // go.
    static CreatureFactory* Class(const char* name, const char* behavior = "walker", const char* script = "",
                                  const CreatureFactory::ResourceList& resources = {})
    {
        return new CreatureFactory(String::FromText(name), nullptr, nullptr, String::FromText(behavior), nullptr,
                                   String::FromText(script), String(), {}, nullptr, resources);
    }
    // Goes straight to the given factory without a lookup by name. The fixed creature name "made"
    // is what the refusal message in the missing-behaviour test quotes.
    static Creature* Create(CreatureFactory* factory, const char* script = "")
    {
        return factory->CreateCreature({}, {}, {1, 1, 1}, String::FromText("made"), nullptr, String::FromText(script),
                                       nullptr, nullptr, nullptr);
    }

    vyk::ScriptManager* scripts = nullptr;
    RefCountPtr<vyk::Package> creatures;
    RefCountPtr<vyk::Package> monsters;
    RefCountPtr<vyk::ScriptType> guard;
    RefCountPtr<vyk::ScriptType> ogre;
};

TEST_F(CreatureFactoryTest, ClassesAreFoundByTheirExactName)
{
    CreatureFactory* knight = Class("knight");
    EXPECT_EQ(FindCreatureFactory(String::FromText("knight")), knight);
    EXPECT_EQ(FindCreatureFactory(String::FromText("Knight")), nullptr);
    EXPECT_TRUE(HasCreatureFactory(String::FromText("knight")));
    EXPECT_FALSE(HasCreatureFactory(String::FromText("squire")));
    EXPECT_EQ(FindCreatureFactory(String::FromText("squire")), nullptr) << "nothing is built here";
    CreatureFactory* again = Class("knight");
    EXPECT_EQ(FindCreatureFactory(String::FromText("knight")), again) << "a later class of the name replaces it";
    // The destructor may only take out an entry that still points to the dying factory; removal by
    // name alone would lose the newer class here.
    delete knight;
    EXPECT_EQ(FindCreatureFactory(String::FromText("knight")), again) << "the older one's end leaves the newer";
}

TEST_F(CreatureFactoryTest, CreaturesTakeTheClassScriptFromThePackageThatHoldsIt)
{
    // A bare class script is searched for in the packages without regard to case and gains the
    // package's name, so "GuardScript" becomes "creatures/guardscript". A name that already has a
    // package is kept, even though no package "other" exists here. A script given at creation wins
    // over the class's and stays as written.
    const struct {
        const char* classScript;
        const char* given;
        const char* made;
    } cases[] = {
        {"GuardScript", "", "creatures/guardscript"},
        {"ogrescript", "", "monsters/ogrescript"},
        {"other/ogrescript", "", "other/ogrescript"},
        {"guardscript", "ogrescript", "ogrescript"},
        {"", "", ""},
        {"missing", "", ""},
    };
    for (const auto& test : cases) {
        CreatureFactory* factory = Class("scripted", "walker", test.classScript);
        Creature* creature = Create(factory, test.given);
        ASSERT_NE(creature, nullptr);
        EXPECT_STREQ(creature->ScriptName().CText(), test.made) << test.classScript << " " << test.given;
        EXPECT_EQ(creature->GetClass(), factory);
        EXPECT_EQ(creature->GetTopCreator(), creaturetest::CreateRecordingBehavior);
        // Each round reuses the class name "scripted", so the creature and then its factory are
        // removed before the next case.
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
    }
    // A script that can't be found is only reported: the loop still got a creature, with an empty
    // script name. A missing behaviour, by contrast, refuses the creature.
    EXPECT_TRUE(messages.Has({"Error creating creature of class 'scripted': can't find the script 'missing' in any package."}));
}

TEST_F(CreatureFactoryTest, SpawnedCreaturesAreNamedAfterTheirClassUnlessNamed)
{
    CreatureFactory* imp = Class("imp", "walker", "guardscript");
    // Without a name the creature gets "birthed " and the class name; a name that is given, as
    // with "pet" below, is used without the prefix.
    Creature* spawned = SpawnCreature(String::FromText("imp"), nullptr);
    ASSERT_NE(spawned, nullptr);
    EXPECT_STREQ(spawned->Name().CText(), "birthed imp");
    EXPECT_EQ(spawned->GetClass(), imp);
    EXPECT_EQ(spawned->Scale(), (Vec3{1, 1, 1}));
    EXPECT_STREQ(spawned->ScriptName().CText(), "creatures/guardscript") << "the class's script";
    Creature* named = SpawnCreatureScaled(String::FromText("imp"), {1, 2, 3}, {}, {2, 2, 2}, nullptr,
                                          String::FromText("pet"));
    EXPECT_STREQ(named->Name().CText(), "pet");
    EXPECT_EQ(named->Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(named->Scale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(SpawnCreature(String::FromText("ghost"), nullptr), nullptr);
}

TEST_F(CreatureFactoryTest, AClassOfAMissingBehaviourRefusesEveryCreature)
{
    // Nothing registered "flying", yet the factory is still built. The lookup failure is reported
    // once, at construction, and each refused creation adds a message of its own, hence the counts
    // 1 and 2.
    CreatureFactory* broken = Class("broken", "flying");
    EXPECT_TRUE(broken->IsBehaviorMissing());
    EXPECT_EQ(messages.Count("CreatureFactory: failed to find behavior 'flying' for creature class 'broken'"), 1);
    EXPECT_EQ(Create(broken), nullptr);
    EXPECT_EQ(Create(broken), nullptr);
    EXPECT_EQ(messages.Count("failed to create creature 'made' of class 'broken' with missing behavior."), 2);

    // An empty behaviour name means the class wants none, which is not the same as a missing one:
    // creatures are made, with a null top creator.
    CreatureFactory* idle = Class("idle", "");
    EXPECT_FALSE(idle->IsBehaviorMissing());
    Creature* creature = Create(idle);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->GetTopCreator(), nullptr);
    EXPECT_EQ(messages.Count("failed to find behavior"), 1);
}

TEST_F(CreatureFactoryTest, UnreferencedClassesLiveUntilAPurgeWhichFollowsTheClassesTheyHeld)
{
    CreatureFactory* held = Class("held");
    CreatureFactory::ResourceList resources;
    resources.Add(RefCountPtr<vyk::RefCount>(held));
    CreatureFactory* holder = Class("holder", "walker", "", resources);
    // With the local list emptied, the holder's own list has the only reference to held.
    resources.Clear();
    CreatureFactory* never = Class("never");
    {
        // Takes the holder's count from zero to one and back. Without this it would count as never
        // referenced, like the class below, and the purge would leave it alone.
        RefCountPtr<CreatureFactory> user(holder);
    }
    EXPECT_TRUE(holder->IsUnreferenced());
    EXPECT_FALSE(held->IsUnreferenced()) << "the holder still holds it";
    EXPECT_TRUE(HasCreatureFactory(String::FromText("holder")));

    // Holding the same resource again must not add a second entry.
    holder->HoldResource(RefCountPtr<vyk::RefCount>(held));
    EXPECT_EQ(holder->HeldResources().Count(), 1) << "held once";

    // The first pass removes holder, whose end releases the last reference to held; held becomes
    // purgeable only then, so the purge has to repeat until a pass finds nothing.
    PurgeUnreferencedCreatureFactories();
    EXPECT_FALSE(HasCreatureFactory(String::FromText("holder")));
    EXPECT_FALSE(HasCreatureFactory(String::FromText("held"))) << "let go by the holder, purged by a later pass";
    EXPECT_EQ(FindCreatureFactory(String::FromText("never")), never) << "never referenced, never purged";
}

TEST_F(CreatureFactoryTest, ShutdownNamesTheClassesStillHeld)
{
    // Has no references, so it must go without a message; the count of one at the end covers it.
    Class("free");
    // Two holders that never let go.
    CreatureFactory* kept = Class("kept");
    kept->AddRef();
    kept->AddRef();
    RemoveAllCreatureFactories();
    EXPECT_FALSE(HasCreatureFactory(String::FromText("kept")));
    EXPECT_TRUE(messages.Has({"creature class 'kept' is still referenced 2 times"}));
    EXPECT_EQ(messages.Count("still referenced"), 1);
}

TEST_F(CreatureFactoryTest, TheClassScriptsEffectsAreHeldOnceThroughTheClassAndItsBases)
{
    vyktest::ScopedService<vyk::EffectManager> effects;
    RefCountPtr<vyk::NativeType> native(new EffectNameType("EffectName"));
    std::vector<RefCountPtr<vyk::EffectType>> types;
    for (const char* name : {"fx1", "fx2", "fx3"}) {
        types.emplace_back(new NamedEffectType);
        effects->AddType(vyk::Symbol::FromText(name), types.back().Get());
    }
    // The base declares one effect member and the derived script two, all of the same native type,
    // so that only the member names and the inheritance tell them apart.
    RefCountPtr<vyk::ScriptType> base = ScriptTypeBuilder("basepet")
                                            .NativeMember("chunkDeathEffect", native.Get(), CountingNativeType::MakeValue(2))
                                            .Build();
    RefCountPtr<vyk::ScriptType> pet = ScriptTypeBuilder("petscript", base.Get())
                                           .NativeMember("effect", native.Get(), CountingNativeType::MakeValue(1))
                                           .NativeMember("trail", native.Get(), CountingNativeType::MakeValue(3))
                                           .Build();
    creatures->AddType(pet.Get());

    CreatureFactory* factory = Class("pet", "walker", "PetScript");
    // The script's own "effect" comes first and the base's "chunkDeathEffect" second. "trail" is
    // not gathered although its type is the same, which is why two are held and not three.
    ASSERT_EQ(factory->HeldResources().Count(), 2);
    EXPECT_EQ(factory->HeldResources()[0].Get(), types[0].Get());
    EXPECT_EQ(factory->HeldResources()[1].Get(), types[1].Get());
    // The class's script is named once bare and once with its package; neither spelling may make
    // the factory gather the effects again.
    ASSERT_NE(Create(factory, "petscript"), nullptr);
    ASSERT_NE(Create(factory, "creatures/petscript"), nullptr);
    EXPECT_EQ(factory->HeldResources().Count(), 2) << "creations do not hold them again";
}

} // namespace
