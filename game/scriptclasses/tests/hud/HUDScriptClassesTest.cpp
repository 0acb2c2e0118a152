#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/hud/tests/HUDFixture.h"
#include "game/hud/HUDHintPopup.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/hud/ShudFactory.h"
#include "game/scriptclasses/hud/ShudhintFactory.h"
#include "game/scriptclasses/hud/ShudhintpopupFactory.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

namespace hudscriptclassestest {

using vyk::RefCountPtr;

// A script manager with the shipped classes and the HUD's, over the shipped declarations; it goes after
// the HUD and its entities.
class ScriptScope {
public:
    ScriptScope() : scripts(vyk::ScriptManager::Create())
    {
        RegisterShippedScriptClasses(*scripts);
        scripts->RegisterFactory(new ShudFactory);
        scripts->RegisterFactory(new ShudhintFactory);
        scripts->RegisterFactory(new ShudhintpopupFactory);
        if (packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/hud.vys"})))
            compiled = packages.Compile();
        else
            compiled = "does not parse";
    }
    ~ScriptScope()
    {
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;

    vyk::ScriptManager* scripts;
    SourcePackages packages;
    std::string compiled;
};

// The game UI's HUD on an entity of its own that runs "hud", the hint popup's entity running
// "hudhintpopup" as the HUD made it.
class HUDScriptClassesTest : public HUDFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(scope.compiled, "");
        hudEntity = NewEntity("hud", nullptr);
        BuildHUD();
        Play(HUD::kModePlayerAndEnemy);
        shown = hud.get();
        shown->SetCreature(hudEntity);
        hudEntity->SetTopBehavior(hud.release());
        hudScript = Make<Shud>("native/hud");
        hudEntity->AssignScript(hudScript.Get());
        log.lines.clear();
    }
    void TearDown() override
    {
        // The entity's behaviour chain ends the HUD while its parts still stand.
        hudEntity->SetTopBehavior(nullptr);
        HUDFixture::TearDown();
    }

    template <class S>
    RefCountPtr<S> Make(const char* path)
    {
        return RefCountPtr<S>(dynamic_cast<S*>(scope.scripts->CreateObject(vyk::String::FromText(path))));
    }
    RefCountPtr<Shudhint> HintScript(const char* text)
    {
        RefCountPtr<Shudhint> script = Make<Shudhint>("native/hudhint");
        script->SetHint(new HUDHint(vyk::String::FromText(text)));
        return script;
    }
    static scriptwords::NativeSlot<Creature> Slot(vyk::ScriptWord& word, Creature* creature)
    {
        word = reinterpret_cast<vyk::ScriptWord>(creature);
        return {&word};
    }

    ScriptScope scope;
    Creature* hudEntity = nullptr;
    HUD* shown = nullptr;
    RefCountPtr<Shud> hudScript;
};

TEST_F(HUDScriptClassesTest, TheHUDsScriptReadsAndSetsItsModeAndHandsOutThePopupsScript)
{
    EXPECT_EQ(hudScript->GetHUD(), shown);
    EXPECT_EQ(hudScript->GetMode(), HUD::kModePlayerAndEnemy);
    hudScript->SetMode(HUD::kModePlayer);
    EXPECT_EQ(shown->Mode(), HUD::kModePlayer);
    Shudhintpopup* popupScript = hudScript->GetHintPopup();
    ASSERT_NE(popupScript, nullptr) << "the popup gave its entity its script class";
    EXPECT_EQ(popupScript->GetPopup(), shown->HintPopup());
    EXPECT_TRUE(popupScript->IsPopupRunning());

    // A script of a creature that is no HUD answers none.
    RefCountPtr<Shud> stray = Make<Shud>("native/hud");
    EXPECT_EQ(stray->GetHintPopup(), nullptr);
    EXPECT_EQ(stray->GetMode(), 0);
}

// The classes' own events, declared after their natives, stand at the dispatch columns after the root's
// start and Notify, in order: "hud" 2 to 6, "hudhintpopup" 2 to 5; the natives are final and have none.
TEST_F(HUDScriptClassesTest, TheHUDClassesDeclareTheirEventsAtColumnsTwoOnward)
{
    const struct {
        const BoundType& bound;
        int32_t natives;
        int32_t events;
    } classes[] = {{Shud::boundType, 5, 5}, {Shudhintpopup::boundType, 4, 4}};
    for (const auto& c : classes) {
        for (int32_t declaration = 0; declaration < c.natives; ++declaration)
            EXPECT_EQ(c.bound.Column(declaration), -1) << declaration;
        for (int32_t event = 0; event < c.events; ++event)
            EXPECT_EQ(c.bound.Column(c.natives + event), 2 + event) << event;
        EXPECT_EQ(c.bound.Column(c.natives + c.events), -1) << "nothing after them";
    }
}

TEST_F(HUDScriptClassesTest, AHintScriptPushedOnThePopupStaysUntilItsScriptLetsGo)
{
    Shudhintpopup* popupScript = hudScript->GetHintPopup();
    ASSERT_NE(popupScript, nullptr);
    HUDHintPopup* popup = popupScript->GetPopup();
    RefCountPtr<Shudhint> hint = HintScript("PRESS USE");
    HUDHint* held = hint->GetHint();
    popupScript->PushHint(hint.Get());
    EXPECT_EQ(popup->Top(), held);
    popup->Update(1.0f);
    EXPECT_EQ(popup->Depth(), 1);

    // A hint swapped for another lets the first go.
    RefCountPtr<HUDHint> first = held;
    hint->SetHint(new HUDHint(vyk::String::FromText("JUMP")));
    popup->Update(0.0f);
    EXPECT_EQ(popup->Depth(), 1) << "the test still holds the first";
    first.Release();
    popup->Update(0.0f);
    EXPECT_EQ(popup->Depth(), 0);
    EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kFadingOut);

    popupScript->PushHint(hint.Get());
    popupScript->RemoveHint(hint.Get());
    EXPECT_EQ(popup->Depth(), 0);
    popupScript->PushHint(nullptr);
    popupScript->RemoveHint(nullptr);
    EXPECT_EQ(log.Count("HUDHintPopup.PushHint(HUDHint hint): hint == Null"), 1);
    EXPECT_EQ(log.Count("HUDHintPopup.RemoveHint(HUDHint hint): hint == Null"), 1);

    // Clearing an empty popup changes nothing; clearing a full one fades its top out.
    popup->Update(1.0f);
    popupScript->ClearHints();
    EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kHidden);
    popupScript->PushHint(hint.Get());
    popupScript->ClearHints();
    EXPECT_EQ(popup->Depth(), 0);
    EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kFadingOut);
}

// A monster's combat record becomes the game UI's enemy; another creature is reported and clears it; no
// creature clears it silently. The icon takes its frame every time.
TEST_F(HUDScriptClassesTest, SetEnemyTakesAMonstersRecordAndClearsTheEnemyForAnyOtherCreature)
{
    Creature* monster = NewEntity("ghoul", nullptr);
    auto* top = static_cast<TopLevelAIBehavior*>(vyk::CreateBehaviorOf<TopLevelAIBehavior>());
    top->SetKind(vyk::CreateBehaviorOf<TopLevelAIBehavior>);
    top->MonsterState().maxHealth = 80.0f;
    top->MonsterState().health = 20.0f;
    monster->SetTopBehavior(top);
    Creature* crate = NewEntity("crate", nullptr);
    vyk::ScriptWord word = 0;

    hudScript->SetEnemy(Slot(word, monster), 2);
    ASSERT_NE(ui.Enemy(), nullptr);
    EXPECT_EQ(ui.Enemy()->maxHealth, 80.0f);
    EXPECT_EQ(ui.Enemy()->health, 20.0f);
    EXPECT_EQ(shown->EnemyIcon()->EnemyKind(), 2);

    hudScript->SetEnemy(Slot(word, crate), 4);
    EXPECT_EQ(ui.Enemy(), nullptr);
    EXPECT_EQ(shown->EnemyIcon()->EnemyKind(), 4);
    EXPECT_EQ(log.Count("HUD::SetEnemy: 'crate' is not a valid enemy.  It must be a monster or a boss."), 1);

    hudScript->SetEnemy(Slot(word, monster), 2);
    hudScript->SetEnemy(Slot(word, nullptr), 1);
    hudScript->SetEnemy(scriptwords::NativeSlot<Creature>{}, 3);
    EXPECT_EQ(ui.Enemy(), nullptr);
    EXPECT_EQ(shown->EnemyIcon()->EnemyKind(), 3);
    EXPECT_EQ(log.Count("is not a valid enemy"), 1) << "none is no message";
    monster->SetTopBehavior(nullptr);
}

TEST_F(HUDScriptClassesTest, HiliteStartsTheHighlightsOneToFourAndIgnoresOtherNumbers)
{
    for (int32_t which = 1; which <= HUD::kHighlightCount; ++which) {
        hudScript->Hilite(which, true);
        EXPECT_TRUE(shown->Highlight(which)->IsFading()) << which;
    }
    hudScript->Hilite(5, true);
    hudScript->Hilite(0, true);
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

} // namespace hudscriptclassestest
