/*
 * Builds creature classes from templates held in memory and checks the factories that come out:
 * which templates give a class, how models, collision spheres, reels, tune data and references are
 * taken up, and what creatures start with. A test first sets up models, reels, headers and
 * templates, then builds by class name, then looks at the factory and at the logged messages. Who
 * holds a model matters throughout, because an extra reference held by the test can change what a
 * build does with the model's collision.
 */
#include "vykScene/creature/CreatureClass.h"

#include "tests/support/CommandLineOptions.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/Animation.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/tests/creature/CreatureClassFixture.h"
#include "vykScene/world/CellGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using creaturetest::CreatureClassTest;
using creaturetest::kTemplates;
using vyk::RefCountPtr;
using vyk::String;
using vyk::Symbol;

// What one template builds to: null, or a factory with these features.
struct BuildCase {
    const char* name;
    const char* text;
    // When false, the build must give null and the feature fields below are not looked at.
    bool built;
    const char* creator; // "walker", "donothing" or "" for none
    bool animation;
    // Reels kept aside for the actors; a class that defers its reels has no animation of its own.
    int32_t deferredReels;
    const char* message; // a piece of the log, or ""
};

TEST_F(CreatureClassTest, TemplatesBuildTheirClassesOrNone)
{
    // A reel that cannot be found fails the build, as in "missingreel", but with forcedummyanims
    // the class "reels" is built although no reel is called stand. An unknown behaviour fails the
    // build too, unless the template names a script: then the class is made without a creator.
    // With neither behaviour nor script the class is still built and does have a creator.
    const BuildCase cases[] = {
        {"nomodel", "behavior walker\n", false, "", false, 0, ""},
        {"missingmodel", "model ghost\nbehavior walker\n", false, "", false, 0, ""},
        {"missinglod", "model body\nmodel ghost=20\nbehavior walker\n", false, "", false, 0, ""},
        {"plain", "model body\nbehavior walker\n", true, "walker", false, 0, ""},
        {"reels", "model body\nanim walk\nforcedummyanims x\nanim stand\nbehavior walker\n", true, "walker", true, 0,
         ""},
        {"missingreel", "model body\nanim lost\nbehavior walker\n", false, "", false, 0, ""},
        {"deferred", "model body\nanim walk\nflag waittouseanims\nbehavior walker\n", true, "walker", false, 1, ""},
        {"scriptonly", "model body\ngoscript guardscript\n", true, "", false, 0, ""},
        {"neither", "model body\n", true, "donothing", false, 0,
         "Warning: neither creature class must have either a behavior or a script"},
        {"unknown", "model body\nbehavior flying\n", false, "", false, 0,
         "Warning: No behavior found by the name of 'flying' while creating creature class 'unknown'."},
        {"unknownscripted", "model body\nbehavior flying\ngoscript guardscript\n", true, "", false, 0,
         "CreatureFactory: failed to find behavior 'flying' for creature class 'unknownscripted'"},
    };
    // The one reel registered here, so "lost" and "stand" have none of their own when the builds
    // look for them.
    Reel("walk");
    for (const BuildCase& test : cases)
        Template(test.name, test.text);
    for (const BuildCase& test : cases) {
        // A failed build lets go of the model, which nothing else holds.
        if (!models->Find(Symbol::FromText("body")))
            Model("body");
        // Cleared for each case, so that a warning logged for an earlier template cannot satisfy
        // this one's check.
        messages.lines.clear();
        CreatureFactory* factory = Build(test.name);
        ASSERT_EQ(factory != nullptr, test.built) << test.name << "\n" << messages.All();
        if (*test.message) {
            EXPECT_TRUE(messages.Has({test.message})) << test.name << "\n" << messages.All();
        }
        // No load hook may be set after a build, successful or not, so this comes before the null
        // factories are skipped.
        EXPECT_EQ(models->GetRenderDataLoadHook(), nullptr) << test.name;
        if (!factory)
            continue;
        EXPECT_STREQ(factory->GetModel()->GetName().CText(), "body") << test.name;
        // The fixture registers both behaviour names with the same function, so the check is
        // whether there is a creator, not which one.
        EXPECT_EQ(factory->GetBehaviorCreator() != nullptr, *test.creator != 0) << test.name;
        EXPECT_EQ(factory->GetAnimation() != nullptr, test.animation) << test.name;
        EXPECT_EQ(factory->DeferredReels().Count(), test.deferredReels) << test.name;
        ASSERT_NE(factory->Etp(), nullptr);
        // No template in the table has a collision line, so the parsed sphere list is empty.
        EXPECT_TRUE(factory->Etp()->collisionSpheres.IsEmpty());
    }
    // No Reel call made this one, so it can only come from building "reels".
    EXPECT_NE(animations->FindReel(Symbol::FromText("stand")), nullptr) << "the dummy anim's placeholder";
}

TEST_F(CreatureClassTest, AClassIsBuiltOnceAndALetterCaseMakesAnother)
{
    Model("body");
    // The path mixes both kinds of slash; the class keeps the part after the last of them, so
    // parts\base/elder gives elder.
    Template("guard", "model body\nbehavior walker\nparenttune parts\\base/elder\n");
    CreatureFactory* guard = Build("guard");
    ASSERT_NE(guard, nullptr);
    // The same pointer shows that the second request finds the existing class and does not build
    // another.
    EXPECT_EQ(Build("guard"), guard);
    EXPECT_STREQ(guard->parentTuneName.CText(), "elder");
    // Classes are told apart by exact spelling while template files are not, so one template
    // serves two factories here.
    CreatureFactory* upper = Build("Guard");
    ASSERT_NE(upper, nullptr) << "the template is found without regard to case";
    EXPECT_NE(upper, guard);
    EXPECT_STREQ(upper->GetClassName().CText(), "Guard");
}

TEST_F(CreatureClassTest, AGivenModelListAndTemplateReplaceTheClassOwn)
{
    Model("body");
    Model("other");
    Template("base", "model body\nbehavior walker\n");
    vyk::Array<String> given;
    given.Add(String::FromText("other"));
    const String templateName = String::FromText("base");
    // No template is called variant, so the build depends on the one passed in. The given list
    // wins over that template's own model line: base names body, yet the class takes other.
    CreatureFactory* factory = FindCreatureFactory(String::FromText("variant"), &given, &templateName);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetModel()->GetName().CText(), "other");
    EXPECT_STREQ(factory->GetClassName().CText(), "variant");
}

TEST_F(CreatureClassTest, SpheresReplaceTheCollisionOfAModelNoOtherHolds)
{
    // Left unheld by the test. A reference kept here would make the model count as shared, as in
    // the next test.
    Model("body");
    // The first two numbers are the height of the centre and the radius, so 40,25 gives a centre
    // of (0, 0, 40) and a radius of 25. The other two are flags and may be left out, in which case
    // they count as 0.
    Template("ball", "model body\ncollision 40,25\ncollision 10,5,3,2\nbehavior walker\n");
    CreatureFactory* ball = Build("ball");
    ASSERT_NE(ball, nullptr);
    // The model hands out its collision as the base type, so the cast is needed to reach the
    // spheres.
    const auto* collision = static_cast<const vyk::CollisionModel*>(ball->GetModel()->GetCollisionModel());
    ASSERT_NE(collision, nullptr);
    ASSERT_EQ(collision->Spheres().Count(), 2);
    const vyk::CollisionSphere& first = collision->Spheres()[0];
    EXPECT_EQ(first.centre, (vyk::Vec3{0, 0, 40}));
    EXPECT_EQ(first.radius, 25.0f);
    EXPECT_EQ(vyk::CollisionPrimFlags::Pack(first.kind, first.attribute), 1) << "flags 0 read as 1";
    const vyk::CollisionSphere& second = collision->Spheres()[1];
    // The third number lands in the low byte and the fourth in the byte above it: 3 and 2 pack to
    // 2 * 256 + 3 = 515.
    EXPECT_EQ(vyk::CollisionPrimFlags::Pack(second.kind, second.attribute), (2 << 8) | 3);
}

TEST_F(CreatureClassTest, ASharedModelKeepsItsCollision)
{
    // This reference is what makes the model shared when the class is built.
    RefCountPtr<vyk::Model> held(Model("body"));
    // Even an empty collision model counts as collision, so the template's sphere does not replace
    // it.
    vyk::CollisionModel* own = vyk::CollisionModel::CreateEmpty(0);
    held->SetCollisionModel(own);
    Template("ball", "model body\ncollision 40,25\nbehavior walker\n");
    Template("bareball", "model bare\ncollision 40,25\nbehavior walker\n");
    ASSERT_NE(Build("ball"), nullptr);
    EXPECT_EQ(held->GetCollisionModel(), own);
    EXPECT_TRUE(messages.Has({"Entity type ball shares a model with other creatures", "Not replacing the collision"}));

    // The model can be made this late because the build of "ball" does not need it. Its template
    // could not wait, as the list has already been read by then.
    RefCountPtr<vyk::Model> bare(Model("bare"));
    ASSERT_NE(Build("bareball"), nullptr) << messages.All();
    EXPECT_NE(bare->GetCollisionModel(), nullptr) << "a shared model without collision gets the spheres";
}

TEST_F(CreatureClassTest, ReferencesAreResolvedOncePerObject)
{
    Model("body");
    Template("pet", "model body\nbehavior walker\n");
    memory.backEnd->files["notes.txt"] = "x";
    vyk::ResourceReferences references;
    // Seven references come down to three resources. The second body and the second notes.txt are
    // repeats, there is no model called ghost, and the reference of kind 9 adds nothing. The
    // checks below show kind 4 finding a model, 1 a creature class and 5 a streamed file.
    for (const auto& [kind, name] : std::vector<std::pair<uint32_t, const char*>>{
             {4, "body"}, {1, "pet"}, {5, "notes.txt"}, {4, "body"}, {5, "notes.txt"}, {4, "ghost"}, {9, "body"}}) {
        vyk::ResourceReference reference;
        reference.kind = kind;
        reference.name = String::FromText(name);
        references.Add(reference);
    }
    CreatureClass::ResourceList resources;
    CreatureClass::ResolveResourceReferences(references, resources);
    // The resources keep the order in which they were first named: body, pet, notes.txt.
    ASSERT_EQ(resources.Count(), 3);
    EXPECT_EQ(resources[0].Get(), models->Find(Symbol::FromText("body")));
    EXPECT_EQ(resources[1].Get(), FindCreatureFactory(String::FromText("pet")));
    EXPECT_EQ(resources[2].Get(), vyk::StreamedFileLoader::Instance()->GetFile(String::FromText("notes.txt")));
}

TEST_F(CreatureClassTest, WhileLoadingFromBigfilesTheClassesOnAModelDecideWhetherItIsShared)
{
    ScopedCommandLineOptions options;
    // This word switches loading from bigfiles on, which the assertion below confirms before
    // anything is built.
    options.words.push_back(String::FromText("-p"));
    ASSERT_TRUE(vyk::BigFile::LoadingEnabled());
    // The bigfile's set holds the model.
    RefCountPtr<vyk::Model> held(Model("body"));
    // In ordinary loading the reference held above would be enough to keep this collision. Here it
    // does not count, because no class has taken the model yet, and the first class replaces it.
    held->SetCollisionModel(vyk::CollisionModel::CreateEmpty(0));
    Template("first", "model body\ncollision 40,25\nbehavior walker\n");
    Template("second", "model body\ncollision 10,5\nbehavior walker\n");
    ASSERT_NE(Build("first"), nullptr);
    // Kept so that the check after the second build can compare pointers: the sphere 10,5 must not
    // lead to a new collision model.
    const vyk::CollisionModelChain* spheres = held->GetCollisionModel();
    ASSERT_EQ(static_cast<const vyk::CollisionModel*>(spheres)->Spheres().Count(), 1) << "no class had the model";
    ASSERT_NE(Build("second"), nullptr);
    EXPECT_EQ(held->GetCollisionModel(), spheres) << "the first class's spheres stay";
    EXPECT_TRUE(messages.Has({"Entity type second shares a model"}));
}

TEST_F(CreatureClassTest, TheClassTakesItsTuneDataAndTheResourcesItNames)
{
    Model("body");
    // The header is found by the behaviour's name, not the class's: guard runs walker and so gets
    // the defaults of walkerTune.
    memory.backEnd->files["src/etemplates/walkerTune.h"] =
        "struct walkerTune\n{\nint32 hits; // default=9\nchar* mesh; // default=prop resourcetype=model\n};\n";
    Model("prop");
    Template("guard", "model body\nbehavior walker\n");
    CreatureFactory* guard = Build("guard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->GetTuneData(), nullptr);
    // The two fields take 4 bytes each, and "prop" takes 4 letters and a closing zero, which makes
    // 13 bytes.
    EXPECT_EQ(guard->TuneDataSize(), 8 + 5) << "two words, then the text \"prop\"";
    int32_t hits = 0;
    // Copied out byte by byte, so that nothing is assumed about the type or alignment of the
    // block.
    std::memcpy(&hits, guard->GetTuneData(), 4);
    EXPECT_EQ(hits, 9);
    // The field hits has no resourcetype, so mesh alone makes the class hold something.
    ASSERT_EQ(guard->HeldResources().Count(), 1);
    EXPECT_EQ(guard->HeldResources()[0].Get(), models->Find(Symbol::FromText("prop")));
}

TEST_F(CreatureClassTest, ClassesThatNameEachOtherAreBuiltOnceWithTheCycleNamed)
{
    Model("body");
    memory.backEnd->files["src/etemplates/walkerTune.h"] =
        "struct walkerTune\n{\nchar* friend; // default=pong resourcetype=etype\n};\n";
    memory.backEnd->files["src/etemplates/donothingTune.h"] =
        "struct donothingTune\n{\nchar* friend; // default=ping resourcetype=etype\n};\n";
    // The behaviour picks the tune header, so through walkerTune ping names pong, and through
    // donothingTune pong names ping.
    Template("ping", "model body\nbehavior walker\n");
    Template("pong", "model body\nbehavior donothing\n");
    CreatureFactory* ping = Build("ping");
    ASSERT_NE(ping, nullptr);
    // Building ping has already built pong as one of its resources, so this finds the existing
    // class.
    CreatureFactory* pong = FindCreatureFactory(String::FromText("pong"));
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(Build("ping"), ping) << "built once";
    EXPECT_EQ(ping->HeldResources()[0].Get(), pong);
    // The one reference is that of ping's held resources; the plain pointer taken above adds none.
    EXPECT_EQ(pong->GetRefCount(), 1);
    // The cycle is reported, but it makes neither build fail.
    EXPECT_TRUE(messages.Has({"creature class 'ping' refers back to itself (ping -> pong -> ping)"}))
        << messages.All();
}

// An actor chunk of the name and type at (1, 2, 3), turned (0.5, 0, 0) and with the script.
std::vector<uint8_t> ActorChunk(const char* name, const char* type, const char* script)
{
    vyk::ActorRecord record;
    record.data.reset(new vyk::ActorData);
    record.data->position = {1, 2, 3};
    record.data->SetRotation({0.5f, 0, 0});
    if (*script)
        record.data->SetScript(String::FromText(script));
    record.name = String::FromText(name);
    record.type = String::FromText(type);
    const vyk::Array<uint8_t> payload = vyk::WriteActorRecord(record);
    std::vector<uint8_t> bytes(vyk::ChunkHeader::kSize);
    // The size in the header covers the header as well as the payload, so the payload has to be
    // written first.
    vyk::ChunkHeader::Make("entity", 1, vyk::ChunkHeader::kSize + uint32_t(payload.Count())).Encode(bytes.data());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

TEST_F(CreatureClassTest, ActorsOfAClassWithDeferredReelsGetAnAnimationOfTheirOwnThatTheRegionHolds)
{
    Model("body");
    Reel("a");
    Reel("b");
    Reel("x");
    // The flag keeps a and b out of an animation for the class; they wait until an actor is made.
    Template("deferred", "model body\nanim a\nanim b\nflag waittouseanims\nbehavior walker\n");
    CreatureFactory* factory = Build("deferred");
    ASSERT_NE(factory, nullptr);
    RegionDBase region;
    region.SetName(String::FromText("crypt"));
    CreatureFactory::ReelList extra;
    // This is x, the last reel registered above and one the template does not name.
    extra.Add(reels.back());

    const std::vector<uint8_t> chunk = ActorChunk("bat", "deferred", "");
    vyk::MemResourceInput input(chunk.data(), int32_t(chunk.size()));
    Creature* bat = factory->CreateCreatureFromActor(input, &region, nullptr, &extra);
    ASSERT_NE(bat, nullptr) << messages.All();
    EXPECT_STREQ(bat->Name().CText(), "bat");
    EXPECT_EQ(bat->Position(), (vyk::Vec3{1, 2, 3}));
    // The animation is registered under the creature's name and the region's name with a colon
    // between them, which keeps it apart from those of other actors of the class.
    vyk::Animation* animation = animations->FindAnimation(Symbol::FromText("bat:crypt"));
    ASSERT_NE(animation, nullptr);
    const auto* lite = dynamic_cast<const vyk::AnimLite*>(animation);
    ASSERT_NE(lite, nullptr) << "no animation script: the reels alone";
    std::string order;
    for (const RefCountPtr<vyk::AnimReel>& reel : lite->GetReels())
        order += reel->GetName().CText();
    EXPECT_EQ(order, "xab") << "the extra reels, then the deferred ones";
    ASSERT_EQ(region.resources.Count(), 1);
    EXPECT_EQ(region.resources[0].Get(), animation);
    // The creature goes first, while the region still holds the animation, so the animation
    // outlives the creature it was made for.
    Tick().ClearAllCreatures();
    region.resources.Clear();
}

TEST_F(CreatureClassTest, ActorsReadTheirRotationScriptAndImage)
{
    // The Intro header describes what a single creature starts with, where the Tune header
    // describes data held by the class.
    memory.backEnd->files["src/etemplates/walkerIntro.h"] = "struct walkerIntro\n{\nint32 speed; // default=7\n};\n";
    const std::vector<uint8_t> chunk = ActorChunk("bat", "pet", "creatures/batscript");
    // Name, rotation and script are read from the chunk either way; the flag decides only whether
    // an image is built.
    for (const bool build : {false, true}) {
        // A new input for each pass, so that both read the chunk from its start.
        vyk::MemResourceInput input(chunk.data(), int32_t(chunk.size()));
        // No template is written for pet. This entry ties the actor's type to walker, whose header
        // the image is built from.
        behaviors->RegisterCreature(String::FromText("pet"), String::FromText("walker"));
        String name, script;
        vyk::Vec3 position, rotation;
        vyk::ResourceReferences references;
        const vyk::StructImage image =
            CreatureClass::LoadActorImage(input, name, position, rotation, script, &references, build);
        EXPECT_STREQ(name.CText(), "bat");
        EXPECT_EQ(rotation, (vyk::Vec3{0.5f, 0, 0}));
        EXPECT_STREQ(script.CText(), "creatures/batscript");
        EXPECT_EQ(image.IsNull(), !build);
        if (build) {
            ASSERT_EQ(image.Size(), 4);
            // The actor sets no speed of its own, so the image holds the header's default.
            EXPECT_EQ(image.Word(0), 7);
        }
    }
}

TEST_F(CreatureClassTest, CreaturesOfAClassWithABehaviourStartWithItsDefaultInitData)
{
    memory.backEnd->files["src/etemplates/walkerIntro.h"] = "struct walkerIntro\n{\nint32 speed; // default=7\n};\n";
    Model("body");
    Template("pet", "model body\nbehavior walker\n");
    // This class names a script and no behaviour, so there is no Intro header to take defaults
    // from.
    Template("scripted", "model body\ngoscript petscript\n");
    CreatureFactory* pet = Build("pet");
    ASSERT_NE(pet, nullptr);
    Creature* made = SpawnCreature(String::FromText("pet"), nullptr);
    ASSERT_NE(made, nullptr);
    // The header has one int32 field, hence 4 bytes.
    ASSERT_EQ(made->InitDataSize(), 4);
    int32_t speed = 0;
    std::memcpy(&speed, made->GetInitData(), 4);
    EXPECT_EQ(speed, 7);

    ASSERT_NE(Build("scripted"), nullptr);
    Creature* scripted = SpawnCreature(String::FromText("scripted"), nullptr);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->GetInitData(), nullptr) << "no behaviour named: no default init data";
}

} // namespace
