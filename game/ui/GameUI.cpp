/*
 * Builds the root of the game's UI and passes game state on to it. CreateGameUI deletes the UI it
 * made before, then builds a new one, whose constructor registers it for GetGameUI. Init loads the
 * string table, the front-end scene and the screen cut; further scenes load when first shown. The
 * setters for mode, player state and enemy store the new value before telling the HUD, the
 * listeners or the component tree.
 */
#include "game/ui/GameUI.h"

#include "game/ui/component/ScreenCut.h"
#include "vykFile/tables/StringTable.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

namespace {

GameUI* s_gameUI = nullptr;
// The entity CreateGameUI made; its behaviour is the game UI.
Creature* s_entity = nullptr;

// The screen's aspect, width over height, which UI space keeps: x spans -1 to 1, y a little less.
constexpr float kAspect = 4.0f / 3.0f;

} // namespace

GameUI::GameUI() : m_listeners(vyk::AllocKind::Ui), m_scenes(vyk::AllocKind::Ui)
{
    s_gameUI = this;
    // Takes UI space to clip space: a y of 0.75 times 4/3 gives 1, the edge of the screen, while x
    // is unchanged. The inverse scales y by 0.75.
    m_viewProjection.SetDiagonal(1.0f, kAspect, 1.0f);
    m_inverseViewProjection.SetDiagonal(1.0f, 1.0f / kAspect, 1.0f);
}

GameUI::~GameUI()
{
    // A newer UI may have registered itself meanwhile, and its registration must stay.
    if (s_gameUI == this)
        s_gameUI = nullptr;
    // The entity goes with every other creature when the world is cleared, taking the UI with it.
    if (s_entity && s_entity == Entity())
        s_entity = nullptr;
    // The scenes' and the cut's entities are creatures of their UI regions, which end them; the bare
    // components that group the scenes are the UI's own.
    for (const Scene& scene : m_scenes)
        delete scene.root;
}

void GameUI::Init(const InitArgs& args)
{
    UI::Init(args);
    AttachToUI(this);
    if (vyk::StringTableManager* tables = vyk::StringTableManager::Instance())
        tables->Get(m_stringTable, vyk::Symbol::FromText(kStringTableName));
    if (!m_stringTable)
        DebugPrint("GameUI: cannot load the string table 'ui/UI'\n");

    // The scene also goes into m_scenes, so ShowScene finds it by name and the destructor deletes
    // its root with the rest.
    m_frontEndScene = LoadScene("ui/frontend");
    if (m_frontEndScene) {
        m_frontEndScene->SetVisible(false);
        m_scenes.Add({vyk::String::FromText("ui/frontend"), m_frontEndScene});
    }

    RawComponentList hud = UI::LoadRegion("ui/hud");
    if (Creature* raw = FetchRawComponent(hud, "ui_hud_screen_cut")) {
        Component* built = UI::BuildComponent(raw, nullptr);
        m_screenCut = dynamic_cast<ScreenCut*>(built);
        MakeComponent("ScreenCut", raw, m_screenCut);
        if (m_screenCut) {
            AddChild(m_screenCut);
            m_ownsScreenCut = true;
        } else {
            delete raw;
        }
    }
}

bool GameUI::HandleStartScreenCut(vyk::StartScreenCutMsg& msg)
{
    if (!m_screenCut)
        return false;
    m_screenCut->Start(msg.durations, msg.colours, msg.flag != 0);
    return true;
}

void GameUI::SetScreenCut(ScreenCut* cut)
{
    // Only the cut built by Init is deleted, through its entity; one given by a caller is just
    // detached.
    if (m_screenCut) {
        RemoveChild(m_screenCut);
        if (m_ownsScreenCut)
            delete m_screenCut->Entity();
    }
    m_screenCut = cut;
    m_ownsScreenCut = false;
    if (cut)
        AddChild(cut);
}

void GameUI::SetMode(int32_t mode)
{
    if (mode == m_mode)
        return;
    // Going from 1 to 2 calls just SetActive(1), from 2 to 0 just SetActive(0), and from 0 to 1
    // neither. Without a HUD the mode is still stored, but SetHUD does not replay it.
    const int32_t before = m_mode;
    m_mode = mode;
    if (!m_hud)
        return;
    if (before == kModeHUD)
        m_hud->SetActive(0);
    if (mode == kModeHUD)
        m_hud->SetActive(1);
}

void GameUI::SetPlayerState(malrek::MalrekState* state)
{
    if (state == m_playerState)
        return;
    malrek::MalrekState* before = m_playerState;
    m_playerState = state;
    // A listener may take itself out while it is told: walk a copy.
    const vyk::Array<GameUIListener*> listeners = m_listeners;
    // PlayerState() already returns the new state here, so a listener must take the old one from
    // the argument. On a change between two states, the whole loss pass ends before the first
    // listener hears of the gain.
    if (before)
        for (GameUIListener* listener : listeners)
            listener->LostPlayerState(before);
    if (state)
        for (GameUIListener* listener : listeners)
            listener->GotPlayerState(state);
}

void GameUI::AddListener(GameUIListener* listener)
{
    if (listener && !m_listeners.Contains(listener))
        m_listeners.Add(listener);
}

void GameUI::RemoveListener(GameUIListener* listener)
{
    m_listeners.RemoveFirst(listener);
}

bool GameUI::HudHoldsLookInput() const
{
    return m_hud && m_hud->HoldsLookInput();
}

void GameUI::SetEnemy(const EnemyHealthRecord* enemy)
{
    // Stored before the attach, so that components asking for the enemy while being attached get
    // the new one.
    m_enemy = enemy;
    AttachToUI(this);
}

void GameUI::ShowScene(int32_t show, const vyk::String& name)
{
    Component* scene = FindScene(name);
    // Hiding a scene that was never loaded does nothing. A failed load is not recorded, so the
    // next show tries again.
    if (!scene && show) {
        scene = LoadScene(name.CText());
        if (!scene)
            return;
        m_scenes.Add({name, scene});
    }
    if (scene)
        scene->SetVisible(show != 0);
}

Component* GameUI::FindScene(const vyk::String& name) const
{
    for (const Scene& scene : m_scenes)
        if (scene.name == name)
            return scene.root;
    return nullptr;
}

void GameUI::ShowFrontEndScene(bool show)
{
    if (m_frontEndScene)
        m_frontEndScene->SetVisible(show);
}

Component* GameUI::LoadScene(const char* regionName)
{
    RawComponentList raws = UI::LoadRegion(regionName);
    if (raws.IsEmpty())
        return nullptr;
    Component* root = ::new (vyk::AllocKind::Ui) Component;
    root->Init(InitArgs());
    AddChild(root);
    for (const RawComponent& raw : raws) {
        // Parts are built without a parent and then hung under the bare root, so one SetVisible on
        // the root addresses the whole scene.
        if (Component* built = UI::BuildComponent(raw, nullptr))
            root->AddChild(built);
        else
            delete raw.entity;
    }
    return root;
}

vyk::String GameUI::Name()
{
    return vyk::String::FromText("GameUI");
}

GameUI* GetGameUI()
{
    return s_gameUI;
}

GameUI* CreateGameUI(CamView* view)
{
    DestroyGameUI();
    Creature* entity = UI::CreateEntity("ui/GameUI");
    GameUI* ui = entity ? dynamic_cast<GameUI*>(UI::BuildComponent(entity, nullptr)) : nullptr;
    if (!ui) {
        DebugPrint("cannot create GameUI; the code will probably crash\n");
        // This is also reached with a null entity, where delete does nothing.
        delete entity;
        return nullptr;
    }
    s_entity = entity;
    ui->SetView(view);
    return ui;
}

void DestroyGameUI()
{
    // The UI goes with its entity, and its destructor compares s_entity with its own entity, so
    // the pointer has to keep its value until the delete has run.
    delete s_entity;
    s_entity = nullptr;
}

GameUI* GameUIAccessor::GetGameUI() const
{
    return dynamic_cast<GameUI*>(GetUI());
}
