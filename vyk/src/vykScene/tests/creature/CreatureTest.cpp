/*
 * These tests check the life of a creature through the fixture's creation helper and the tick that
 * lists and processes creatures. They create creatures from varied records and compare flags,
 * collision registration, regions, lists and debug output with tables of expected values. Others
 * follow a creature through deferred activation, hibernation and demolition, where the order of
 * steps decides what survives. The rest cover animation, drawing and the search for terrain. Many
 * tests clear the creatures themselves, because regions, classes or models local to the test would
 * otherwise go first.
 */
#include "vykScene/creature/Creature.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/Model.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/camera/BoneCamera.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/tests/entity/EntityFakes.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/debug/DebugTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using creaturetest::CreatureAnimationSource;
using creaturetest::Log;
using creaturetest::RecordingBehavior;
using vyk::RefCountPtr;
using vyk::String;
using vyk::Vec3;

// A creature class of its own template flags; the registry forgets it when the test ends.
class ClassScope {
public:
    // Constructing the factory is enough to register it, so creatures can be made from it straight
    // away. Template flags are the only thing that sets it apart from an empty class.
    explicit ClassScope(const vyk::EtpFile& etp, const char* name = "guard")
        : factory(new CreatureFactory(String::FromText(name), nullptr, nullptr, String(), nullptr, String(), String(),
                                      {}, &etp, {}))
    {
    }
    // This removes every registered class and not just the one made here, so two scopes cannot
    // usefully overlap.
    ~ClassScope() { RemoveAllCreatureFactories(); }

    CreatureFactory* factory;
};

// A rigid model whose collision model is one sphere.
RefCountPtr<vyk::Model> SolidModel()
{
    collisiontest::Mesh mesh;
    mesh.AddSphere({0, 0, 0}, 10.0f, 0);
    return RefCountPtr<vyk::Model>(
        new vyk::RigidModel(vyk::Symbol::FromText("crate"), nullptr, nullptr, mesh.Build(), vyk::KeywordTable()));
}

// An animated model of one level that draws nothing and succeeds.
RefCountPtr<vyk::Model> DrawnModel()
{
    vyk::Array<vyk::BoneData> joints(1, vyk::BoneData());
    return RefCountPtr<vyk::Model>(new vyk::AnimModel(vyk::Symbol::FromText("walker"), nullptr, joints,
                                                      new entitytest::SphereRenderModel({0, 0, 0}, 1.0f), nullptr));
}

// A shadow drawn with its creature, which counts its draws.
class DrawnShadow final : public vyk::CreatureShadow {
public:
    DrawnShadow() : CreatureShadow(VolumeShadow) {}
    bool DrawsWithCreature() const override { return true; }
    void Update(vyk::CreatureRenderState&) override {}
    void OnCreatureDrawn(vyk::CreatureRenderState&) override { ++draws; }
    int32_t draws = 0;
};

using CreatureTest = creaturetest::CreatureFixture;

TEST_F(CreatureTest, ScalesBeyondTheToleranceScaleAndCollisionGeometryRefusesThemOnceARun)
{
    RefCountPtr<vyk::Model> solid = SolidModel();
    // The first two rows lie on either side of the tolerance: a difference of 0.0005 is ignored,
    // one of 0.0015 counts. A single axis is enough. With a solid model the scale is refused
    // whatever its size.
    const struct {
        Vec3 scale;
        bool solid;
        bool scaled;
    } cases[] = {
        {{1.0005f, 1.0f, 1.0f}, false, false},
        {{1.0f, 0.9985f, 1.0f}, false, true},
        {{1.5f, 1.0f, 1.0f}, false, true},
        {{1.5f, 1.0f, 1.0f}, true, false},
        {{1.0f, 1.0f, 2.0f}, true, false},
    };
    for (const auto& test : cases) {
        CreatureCreateInfo info;
        info.scale = &test.scale;
        info.model = test.solid ? solid.Get() : nullptr;
        Creature* creature = Make(info);
        EXPECT_EQ(creature->HasFlags(Creature::kScaled), test.scaled) << test.scale.x << " " << test.scale.y;
        // A scale that is not applied is dropped as a whole, so 1.0005 leaves exactly 1 and not a
        // value close to it.
        EXPECT_EQ(creature->Scale(), test.scaled ? test.scale : (Vec3{1, 1, 1}));
        EXPECT_EQ(creature->StartScale(), test.scale) << "the start scale is the one given";
    }
    // Two of the cases above are refused, yet the message appears once.
    EXPECT_EQ(messages.Count("CREATURES with collision geometry can't be scaled"), 1);

    // Going back to a scale of one clears the flag as well, so the creature counts as unscaled
    // again.
    Creature* shrunk = Make({}, "shrunk");
    shrunk->SetScale({0.5f, 0.5f, 0.5f});
    shrunk->SetScale({1.0f, 1.0f, 1.0f});
    EXPECT_FALSE(shrunk->HasFlags(Creature::kScaled));
    EXPECT_EQ(shrunk->Scale(), (Vec3{1, 1, 1}));
}

TEST_F(CreatureTest, BoneCamerasComeFromTheCameraNodesZeroToSixtyFourThatHaveAValue)
{
    CreatureAnimationSource source;
    // Camera nodes are numbered 0x1000 plus the camera's index. Node 0 has the value 0.0, which is
    // still a value, unlike kNoValue at node 7. Node 65 has a value but lies outside the range
    // that is asked for.
    source.channels = {{0x1000, 0.0f}, {0x1000 | 64, 3.0f}, {0x1000 | 65, 1.0f}, {0x1000 | 7, BoneCamera::kNoValue}};
    RefCountPtr<vyk::Model> model = SolidModel();
    CreatureCreateInfo info;
    info.model = model.Get();
    info.animation = &source;
    Creature* creature = Make(info, "watcher");

    ASSERT_NE(source.made, nullptr);
    // The set drops repeated questions and sorts the rest. It has 65 members, the lowest 0x1000
    // and the highest 0x1040, so no node between them was left out.
    const std::set<uint32_t> asked(source.made->probed.begin(), source.made->probed.end());
    ASSERT_EQ(asked.size(), 65u);
    EXPECT_EQ(*asked.begin(), 0x1000u);
    EXPECT_EQ(*asked.rbegin(), 0x1000u | 64);
    EXPECT_TRUE(creature->HasBoneCamera(0));
    EXPECT_TRUE(creature->HasBoneCamera(64));
    EXPECT_FALSE(creature->HasBoneCamera(65));
    EXPECT_FALSE(creature->HasBoneCamera(7));
    ASSERT_NE(creature->GetBoneCamera(64), nullptr);
    EXPECT_EQ(creature->GetBoneCamera(64)->Index(), 64);
    EXPECT_EQ(creature->GetBoneCamera(64)->GetCreature(), creature);

    // Asking for a camera that is not there gives null and a message that names the creature and
    // the index.
    EXPECT_EQ(creature->GetBoneCamera(7), nullptr);
    EXPECT_TRUE(messages.Has({"Creature.GetBoneCamera: creature 'watcher' has no bone camera 7"}));
    EXPECT_FALSE(Make({}, "plain")->HasBoneCamera(0)) << "no animation, no map";
}

TEST_F(CreatureTest, TemplateFlagsBecomeCreatureFlagsAndNeverLitWinsOverAlwaysLit)
{
    // A static template sets two flags, while static collision sets only kNotDynamic. In the fifth
    // row both lighting switches are on and kLightingOn stays off.
    const struct {
        bool helperObj, isStatic, staticCollision, alwaysLit, neverLit;
        uint32_t flags;
    } cases[] = {
        {true, false, false, false, false, Creature::kNeverDrawn},
        {false, true, false, false, false, Creature::kStaticClass | Creature::kNotDynamic},
        {false, false, true, false, false, Creature::kNotDynamic},
        {false, false, false, true, false, Creature::kLightingOn},
        {false, false, false, true, true, 0},
        {false, false, false, false, true, 0},
    };
    // Creatures carry other flags as well, so only the four that templates decide are compared.
    const uint32_t shown = Creature::kNeverDrawn | Creature::kStaticClass | Creature::kNotDynamic | Creature::kLightingOn;
    for (const auto& test : cases) {
        vyk::EtpFile etp;
        etp.helperObj = test.helperObj;
        etp.isStatic = test.isStatic;
        etp.staticCollision = test.staticCollision;
        etp.alwaysLit = test.alwaysLit;
        etp.neverLit = test.neverLit;
        ClassScope scope(etp);
        CreatureCreateInfo info;
        info.creatureClass = scope.factory;
        Creature* creature = Make(info);
        EXPECT_EQ(creature->Flags() & shown, test.flags);
        EXPECT_EQ(creature->GetClass(), scope.factory);
        // The creature goes before the scope ends, because its class is removed there.
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureTest, OnlyCreaturesOfTheCommonSpaceCollideAndStaticTemplatesRegisterStatic)
{
    RefCountPtr<vyk::Model> model = SolidModel();
    vyk::EtpFile statics;
    statics.isStatic = true;
    ClassScope scope(statics);
    CreatureCreateInfo info;
    info.model = model.Get();
    // Made without a class, so nothing marks it as static and it registers as dynamic.
    Creature* mover = Make(info, "mover");
    ASSERT_NE(mover->Registration(), nullptr);
    EXPECT_TRUE(mover->Registration()->IsDynamic());
    EXPECT_EQ(mover->space, spaces->CommonSpace());

    // The model stays the same, so the static registration can only come from the class.
    info.creatureClass = scope.factory;
    Creature* rock = Make(info, "rock");
    ASSERT_NE(rock->Registration(), nullptr);
    EXPECT_FALSE(rock->Registration()->IsDynamic());

    RegionDBase menu;
    menu.space = spaces->UISpace();
    // The class is taken out again, so the button differs from the mover in its region alone. The
    // missing registration is then due to the space it got from that region.
    info.creatureClass = nullptr;
    info.region = &menu;
    Creature* button = Make(info, "button");
    EXPECT_EQ(button->space, spaces->UISpace());
    EXPECT_EQ(button->Registration(), nullptr) << "a creature outside the common space does not collide";
    EXPECT_EQ(button->HomeRegion(), &menu);
    EXPECT_EQ(button->CurrentRegion(), &menu);
    EXPECT_TRUE(menu.Visitors().IsEmpty()) << "a creature is no visitor of its home region";
    // The button still points at the region, which is a local of this test, so the creatures have
    // to go first.
    Tick().ClearAllCreatures();
}

TEST_F(CreatureTest, TheDebugTableShowsEachCreaturesPlaceClassAndKindOfLife)
{
    // The columns and rows come from routines that have to be installed before the tick is asked
    // for them.
    SetCreatureTableRoutines();
    vyk::Array<vyk::Debug::TableColumn> columns;
    Tick().AddTableColumns(columns);
    std::string titles;
    for (const vyk::Debug::TableColumn& column : columns)
        titles += std::string(column.title.CText()) + "|";
    EXPECT_EQ(titles, "name|class|pos.x|pos.y|pos.z|dyn non-hud|coll non-hud|sim non-hud|hud|Registered VMO|"
                      "Has VMO data (RMD)|addr|");

    RefCountPtr<vyk::Model> model = SolidModel();
    vyk::EtpFile etp;
    ClassScope scope(etp, "crate");
    CreatureCreateInfo info;
    info.model = model.Get();
    info.creatureClass = scope.factory;
    const Vec3 position{1, 2, 3};
    info.position = &position;
    RegionDBase menu;
    menu.space = spaces->UISpace();
    // Joins the cells of a creature's row but leaves out the last of the twelve, its address,
    // which changes from run to run.
    const auto row = [&](Creature* creature) {
        vyk::Array<vyk::Debug::TableCell> cells;
        Tick().AddTableRow(creature, cells);
        std::string text;
        for (int32_t i = 0; i < cells.Count() - 1; ++i)
            text += std::string(cells[i].Text().CText()) + "|";
        return text;
    };
    // A creature with a model in the common space is true in the three non-hud columns and false
    // under hud.
    EXPECT_EQ(row(Make(info, "box")), "box|crate|1|2|3|true|true|true|false|false|false|");
    info.region = &menu;
    info.model = nullptr;
    info.creatureClass = nullptr;
    // In the UI space the hud column is true and the non-hud ones are false. The creature has no
    // class, so that cell is empty and two bars follow each other.
    EXPECT_EQ(row(Make(info, "button")), "button||1|2|3|false|false|false|true|false|false|");
    Tick().ClearAllCreatures();
}

TEST_F(CreatureTest, TheCreationSwitchesHoldBackActivationSubscriptionAndEnabling)
{
    // The switches are globals, and null stands for the run with none of them set. Holding back
    // activation leaves the creature disabled and without a top behaviour, but it still
    // subscribes. Holding back the subscription changes nothing else, and creating it disabled
    // still makes the behaviour.
    const struct {
        bool* flag;
        bool enabled, topBehavior, subscribed;
    } cases[] = {
        {nullptr, true, true, true},
        {&DeferCreatureActivation, false, false, true},
        {&DeferProcessMsgSubscription, true, true, false},
        {&ActivateDisabled, false, true, true},
    };
    for (const auto& test : cases) {
        if (test.flag)
            *test.flag = true;
        CreatureCreateInfo info;
        info.topCreator = creaturetest::CreateRecordingBehavior;
        Creature* creature = Make(info);
        // Put back right after the creation, which is when the switch takes effect, so that no
        // later creature is made under it.
        if (test.flag)
            *test.flag = false;
        EXPECT_EQ(creature->IsEnabled(), test.enabled);
        EXPECT_EQ(creature->TopBehavior() != nullptr, test.topBehavior);
        EXPECT_EQ(creature->HasFlags(Creature::kProcessMsgSubscriber), test.subscribed);
        // The flag on the creature and the tick's list of subscribers have to agree, so both are
        // checked against the same column.
        EXPECT_EQ(Tick().GetSubscribers(vyk::CreatureTick::ProcessMsgName()).Contains(creature), test.subscribed);
        // None of the switches keeps a creature off the list of live ones.
        EXPECT_TRUE(Tick().LiveCreatures().Contains(creature));
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureTest, InitDataWithoutATopBehaviourIsKeptForItsCreation)
{
    // With activation held back, the creature exists without a top behaviour, which is the state
    // in which a record has to wait.
    DeferCreatureActivation = true;
    CreatureCreateInfo info;
    info.topCreator = creaturetest::CreateRecordingBehavior;
    Creature* creature = Make(info);
    DeferCreatureActivation = false;

    // The record is raw memory from operator new and is handed over with SetInitData. The test
    // does not free it.
    void* first = operator new(8);
    creature->SetInitData(first);
    EXPECT_EQ(creature->GetInitData(), first);
    // Activation makes the top behaviour through the creator in the record and passes it what was
    // kept.
    creature->Activate();
    auto* top = static_cast<RecordingBehavior*>(creature->TopBehavior());
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->inits.size(), 1u);
    EXPECT_EQ(top->inits[0], first) << "the behaviour is made with the record kept";

    void* second = operator new(8);
    // Now that there is a behaviour, the record goes straight to it. It is the second entry, so
    // the first record was not delivered again.
    creature->SetInitData(second);
    ASSERT_EQ(top->inits.size(), 2u);
    EXPECT_EQ(top->inits[1], second);
}

TEST_F(CreatureTest, ADemolishedCreatureIsParkedEmptiedAndUnlistedAndASecondDemolishDoesNothing)
{
    Log hides;
    // The behaviour writes to a log of its own, so the number of entries is the number of messages
    // that reached it.
    auto* top = new RecordingBehavior("top", &hides);
    Creature* creature = MakeWithChain({top}, "doomed");
    creature->SetPosition({5, 5, 5});
    // Subscribed to the end of the tick too, so that demolition has more than the ordinary
    // subscription to undo.
    Tick().SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), creature);

    // Demolition empties the creature but does not free it. It waits in the tick's list of
    // demolished creatures, so the pointer can still be read below.
    Tick().DemolishCreature(creature);
    EXPECT_TRUE(creature->HasFlags(Creature::kDemolished));
    EXPECT_EQ(hides.size(), 1u) << "the HideMsg reached the chain before it went";
    EXPECT_EQ(creature->TopBehavior(), nullptr);
    EXPECT_TRUE(creature->Name().IsEmpty());
    // The parking place, far from the origin along z. Hibernating creatures are put there as well.
    EXPECT_EQ(creature->Position(), (Vec3{0, 0, 1000000.0f}));
    EXPECT_FALSE(creature->HasFlags(Creature::kProcessMsgSubscriber | Creature::kEndOfTickSubscriber));
    EXPECT_FALSE(Tick().LiveCreatures().Contains(creature));
    EXPECT_TRUE(Tick().Level().liveCreatures.IsEmpty());

    Tick().DemolishCreature(creature);
    // The behaviour chain is gone by now and the log has not grown, so the second call sent no
    // further message.
    EXPECT_EQ(hides.size(), 1u);
    EXPECT_EQ(Tick().DemolishedCreatures().Count(), 1) << "listed once, so destroyed once";
}

TEST_F(CreatureTest, HibernatingTwiceKeepsTheFirstSavedPositionAndWakingPutsItBack)
{
    Creature* creature = Make();
    creature->SetPosRot({10, 20, 30}, {});
    // Scheduling only queues the change, and ProcessCreatures carries it out. Queued twice, the
    // creature must not save its position again, since by then it would be the parking place (0,
    // 0, 1000000) and the true one (10, 20, 30) would be lost.
    Tick().ScheduleCreatureHibernation(creature);
    Tick().ScheduleCreatureHibernation(creature);
    Tick().ProcessCreatures();
    EXPECT_TRUE(creature->IsHibernating());
    EXPECT_TRUE(creature->IsHidden());
    EXPECT_EQ(creature->SavedPosition(), (Vec3{10, 20, 30}));
    EXPECT_EQ(creature->Position(), (Vec3{0, 0, 1000000.0f}));
    EXPECT_TRUE(Tick().HibernatingCreatures().Contains(creature));
    EXPECT_FALSE(Tick().LiveCreatures().Contains(creature));

    // A direct call to a creature already asleep has to leave the saved position alone, just as
    // the queued one did.
    creature->Hibernate();
    EXPECT_EQ(creature->SavedPosition(), (Vec3{10, 20, 30}));

    Tick().ScheduleCreatureUnhibernation(creature);
    Tick().ProcessCreatures();
    EXPECT_FALSE(creature->IsHibernating());
    EXPECT_FALSE(creature->IsHidden());
    EXPECT_EQ(creature->Position(), (Vec3{10, 20, 30}));
    EXPECT_TRUE(Tick().LiveCreatures().Contains(creature));
    // Back on the level's list exactly once: neither lost nor entered twice by the change of
    // lists.
    EXPECT_EQ(Tick().Level().liveCreatures.Count(), 1);
}

TEST_F(CreatureTest, AdvanceAnimationRunsUntilTheStopBitOrTheTimeIsUsedUp)
{
    // A creature without an animation has nothing to advance and answers 7 at once.
    EXPECT_EQ(([&] {
                  float dt = 1.0f;
                  return Make({}, "still")->AdvanceAnimation(dt, nullptr);
              }()),
              7);
    CreatureAnimationSource source;
    RefCountPtr<vyk::Model> model = SolidModel();
    CreatureCreateInfo info;
    info.model = model.Get();
    info.animation = &source;
    Make(info, "walker");
    // The animation was made by the source when the walker was created. It belongs to that
    // creature, so the reference is good only while the walker lives.
    creaturetest::CreatureAnimation& animation = *source.made;

    // The answer joins the bits of the advances made. In the third row 0x1, 0x2 and 0x10 give
    // 0x13, and 0x10 stops the loop before the fourth result is fetched. In the fourth row two
    // steps of 0.25 use up the 0.5, so the third result is left over. No time, or negative time,
    // means no advance.
    const struct {
        float dt;
        float step;
        std::vector<uint32_t> results;
        int32_t advances;
        int32_t answer;
    } cases[] = {
        {0.0f, 0.25f, {}, 0, 0},
        {-1.0f, 0.25f, {}, 0, 0},
        {1.0f, 0.25f, {0x1, 0x2, 0x10, 0x4}, 3, 0x13},
        {0.5f, 0.25f, {0x1, 0x1, 0x1}, 2, 0x1},
        // An advance that uses no time would use none the next time either: the loop ends.
        {0.5f, 0.0f, {0x1, 0x2}, 1, 0x1},
    };
    for (const auto& test : cases) {
        // All cases share one animation, so its step, its results and both counters are set afresh
        // for each.
        animation.step = test.step;
        animation.results = test.results;
        animation.next = 0;
        animation.advances = 0;
        float dt = test.dt;
        Creature* walker = Tick().FindCreatureByName(String::FromText("walker"));
        EXPECT_EQ(walker->AdvanceAnimation(dt, nullptr), test.answer) << test.dt;
        EXPECT_EQ(animation.advances, test.advances) << test.dt;
    }
}

TEST_F(CreatureTest, TheCurrentRegionKeepsTheVisitorsInStep)
{
    RegionDBase home;
    RegionDBase away;
    away.SetName(String::FromText("away"));
    CreatureCreateInfo info;
    info.region = &home;
    Creature* creature = Make(info);
    // The creature has left its home, so the region it is in now counts it as a visitor.
    creature->SetCurrentRegion(&away);
    EXPECT_TRUE(away.Visitors().Contains(creature));
    // Going home takes it off the other region's visitors without adding it to those of its home.
    creature->SetCurrentRegion(&home);
    EXPECT_FALSE(away.Visitors().Contains(creature));
    EXPECT_TRUE(home.Visitors().IsEmpty());

    // The creature is no longer among the visitors here, so the removal does nothing but report
    // it.
    away.RemoveVisitor(creature);
    EXPECT_TRUE(messages.Has({"can't remove actor 'grunt' that is not in region 'away'"}));
    // The creature refers to both regions, which are locals of this test, so it goes before they
    // do.
    Tick().ClearAllCreatures();
}

TEST_F(CreatureTest, AFadingCreatureDrawsUnderItsFadeFogAndADrawThatFailsDrawsNoShadow)
{
    RefCountPtr<vyk::Model> drawn = DrawnModel();
    RefCountPtr<vyk::Model> undrawable = SolidModel();
    // The answer tells whether drawing went wrong and not whether anything was drawn: a hidden
    // creature answers true and draws nothing, while a failing model answers false. In both cases
    // the frame and the shadow stay untouched.
    const struct {
        const char* name;
        vyk::Model* model;
        bool hidden;
        float fade;
        bool answer;
        bool drawn;
    } cases[] = {
        {"plain", drawn.Get(), false, 0.0f, true, true},
        {"fading", drawn.Get(), false, 0.5f, true, true},
        {"hidden", drawn.Get(), true, 0.5f, true, false},
        {"a failing draw", undrawable.Get(), false, 0.0f, false, false},
    };
    const vyk::Vec4 red{1, 0, 0, 1};
    for (const auto& test : cases) {
        const Vec3 position{0, 0, 1000};
        CreatureCreateInfo info;
        info.model = test.model;
        info.position = &position;
        Creature* creature = Make(info);
        auto* shadow = new DrawnShadow;
        creature->SetShadow(shadow);
        creature->SetHidden(test.hidden);
        creature->SetFadeColor(red, test.fade);
        // Calls recorded while the creature was being set up are dropped, so that only those of
        // the draw are examined.
        device.ClearCalls();
        EXPECT_EQ(creature->Draw(&device), test.answer) << test.name;
        // A creature that has not been drawn yet keeps 0 as its last frame.
        EXPECT_EQ(creature->LastDrawnFrame(), test.drawn ? FrameNumber : 0u) << test.name;
        EXPECT_EQ(shadow->draws, test.drawn ? 1 : 0) << test.name;
        vyk::Array<const vyk::RenderCall*> fogs = device.CallsOf(vyk::RenderOp::SetFog);
        // A fading draw sets the fog twice, once for the fade and once to restore it. Without a
        // fade, or when hidden, the fog is not touched at all.
        if (test.fade > 0.0f && test.drawn) {
            ASSERT_EQ(fogs.Count(), 2) << test.name;
            // Enabled, linear, from -1000 to ((1000 + 1000) / 0.5) - 1000, density 0.5, the fade colour.
            const double fade[] = {1, 0, -1000, 3000, 0.5, 1, 0, 0, 1};
            for (int32_t i = 0; i < 9; ++i)
                EXPECT_DOUBLE_EQ(fogs[0]->values[i], fade[i]) << i;
            EXPECT_EQ(fogs[1]->values[0], 0.0) << "the device's own fog is put back";
        } else {
            EXPECT_EQ(fogs.Count(), 0) << test.name;
        }
        Tick().ClearAllCreatures();
    }
}

TEST_F(CreatureTest, TerrainsAndNamedEntriesAreFoundInTheRegionsCellGroupsOrInEveryLoadedOne)
{
    vyktest::ScopedService<vyk::CellManager> cells;
    // Makes a group and registers it with the manager. The order of registration matters, because
    // a search without a region takes the first group that has a match.
    auto group = [&](const char* name) {
        RefCountPtr<vyk::CellGroup> made(new vyk::CellGroup(vyk::Symbol::FromText(name)));
        made->Register(cells.Get());
        return made;
    };
    auto terrain = [](const char* name) {
        return RefCountPtr<vyk::Terrain>(new vyk::Terrain(vyk::Symbol::FromText(name), vyk::Matrix(), vyk::Matrix(),
                                                          nullptr, nullptr, nullptr, 4));
    };
    RefCountPtr<vyk::CellGroup> west = group("west");
    RefCountPtr<vyk::CellGroup> east = group("east");
    // Both groups have a "rock", so the name alone does not settle which one is found. The search
    // order or the region has to decide.
    RefCountPtr<vyk::Terrain> westRock = terrain("rock");
    RefCountPtr<vyk::Terrain> eastTree = terrain("tree");
    RefCountPtr<vyk::Terrain> eastRock = terrain("rock");
    west->AddTerrain(westRock.Get());
    east->AddTerrain(eastTree.Get());
    east->AddTerrain(eastRock.Get());
    // The name of an entry is separate from that of the terrain: "torch" stands for the rock in
    // one group and for the tree in the other.
    west->AddNamedTerrain(vyk::Symbol::FromText("torch"), westRock.Get());
    east->AddNamedTerrain(vyk::Symbol::FromText("torch"), eastTree.Get());
    RegionDBase region;
    // An entry whose group is null comes first, so the search has to step over it to reach the
    // loaded one.
    region.cellGroups.Add({String::FromText("missing"), nullptr});
    region.cellGroups.Add({String::FromText("east"), east});

    const String rock = String::FromText("rock");
    // The western rock was registered earlier, so getting the eastern one shows that the region
    // limits the search.
    EXPECT_EQ(FindTerrainInRegion(rock, &region), eastRock.Get()) << "the region's groups alone";
    EXPECT_EQ(FindTerrainInRegion(String::FromText("tree"), &region), eastTree.Get());
    EXPECT_EQ(FindTerrainInRegion(String::FromText("bush"), &region), nullptr);
    EXPECT_EQ(FindTerrainByName(rock), westRock.Get()) << "the first loaded group that has one";
    vyk::Array<vyk::Terrain*> found;
    FindNamedCellEntries(found, String::FromText("torch"), &region);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0], eastTree.Get());
    // Emptied so that the count below comes from the second search alone.
    found.Clear();
    // Without a region both loaded groups are searched, and each adds its own "torch".
    FindNamedCellEntries(found, String::FromText("torch"), nullptr);
    EXPECT_EQ(found.Count(), 2);
}

TEST_F(CreatureTest, OnlyCreatureCollideablesAreCreatures)
{
    Creature* creature = Make();
    EXPECT_EQ(Creature::AsCreature(creature), creature);
    EXPECT_EQ(Creature::AsCreature(nullptr), nullptr);
    // The smallest collideable that is not a creature. It has only the two overrides it needs to
    // be created, so the answer of null can only come from its kind.
    struct Plain final : vyk::Collideable {
        void GetTransform(vyk::Matrix*, int16_t) override {}
        void GetVelocities(uint32_t, Vec3*, Vec3*, const vyk::Matrix&, float) override {}
    } plain;
    EXPECT_EQ(Creature::AsCreature(&plain), nullptr);
}

} // namespace
