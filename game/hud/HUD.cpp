/*
 * Builds the in-game HUD from the entities of a UI region and settles how pausing, the gift
 * selector and the screen effects act on one another. Build binds the entities it knows by name to
 * typed members and makes the remaining ones plain children. Pausing and opening the selector both
 * stop the world through FreezeWorld and ThawWorld, which share one set of saved time scales. The
 * HUD listens to the input, the pause menu, the selector and the game UI, so the destructor has to
 * undo those registrations. HUDDarkGiftKeys answers the virtual gamepad from the HUD's current
 * state.
 */
#include "game/hud/HUD.h"

#include "game/hud/HilitComponent.h"
#include "game/hud/HUDBloodDrip.h"
#include "game/player/gifts/DarkGift.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/HUDLoreBar.h"
#include "game/hud/HUDWeaponIcon.h"
#include "game/player/state/MalrekState.h"
#include "game/ui/component/AnimTimeSettable.h"
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"
#include "game/ui/component/Text.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/menu/PauseMenu.h"
#include "vykRender/font/PixmapFont.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

namespace {

// The order is the numbering that Highlight and Hilite use, counted from 1: 1 is the health bar
// and 4 the dark gift icon.
constexpr const char* kHighlightNames[HUD::kHighlightCount] = {"ui_hud_hilit_health_bar", "ui_hud_hilit_lore_bar",
                                                              "ui_hud_hilit_rage_bar", "ui_hud_hilit_dark_gift_icon"};
// The sound groups the pause holds; "menu" keeps playing.
constexpr const char* kPausedSoundGroups[] = {"music", "sfx", "vo"};
// A letterbox closes its bars at most halfway.
constexpr float kMaxWipeFraction = 0.5f;

Creature* CreateUIEntity(const char* typeName)
{
    return UI::CreateEntity(typeName);
}

Component* BuildUIComponent(Creature* entity, const Component::InitArgs* args)
{
    return UI::BuildComponent(entity, args);
}

// The component the entity already is when it was built as one (the game UI builds some of the region's
// entities itself), else a new one. The region spawns each entity with its class's behaviour, which is a
// component that has not been built (initialised as a component): that one gives way to a built one.
Component* BuildOnce(const HUD::Builders& builders, Creature* entity, const Component::InitArgs* args)
{
    auto* existing = dynamic_cast<Component*>(entity->TopBehavior());
    if (existing && entity->HasFlags(Creature::kUIEntity))
        return existing;
    return builders.buildComponent(entity, args);
}

RawComponentList LoadUIRegion(const char* regionName)
{
    return UI::LoadRegion(regionName);
}

} // namespace

// The table for normal play. The longer Init accepts another one, so Build can run with entities
// and regions from a different source.
const HUD::Builders HUD::kUIBuilders = {CreateUIEntity, BuildUIComponent, LoadUIRegion};

HUD::HUD() : m_further(vyk::AllocKind::Ui) {}

HUD::~HUD()
{
    // The gamepad holds a pointer to m_giftKeys, a member of this HUD, so it must be taken back
    // before the HUD is gone.
    InstallGiftKeys(false);
    ClosePausePages();
    // The Input may be gone already; a new one is not made to be left.
    if (Input* input = vyk::InstanceSlot<Input>::Instance())
        input->RemoveListener(this);
    // Has to come before Release, which deletes the pause menu.
    if (m_pauseMenu.component)
        m_pauseMenu.component->RemoveListener(this);
    // The selector goes with its entity, perhaps before the HUD.
    if (m_selector.component && m_selectorEntity.Get())
        m_selector.component->RemoveListener(this);
    // The drops are ended while their layer still exists; Release deletes it just below.
    if (m_dropLayer.component)
        HUDBloodDrop::EndAllIn(m_dropLayer.component);
    Release(m_weaponIcon);
    Release(m_pauseMenu);
    Release(m_dropLayer);
    for (Component* further : m_further)
        RemoveChild(further);
    if (GameUI* ui = ::GetGameUI()) {
        ui->RemoveListener(this);
        if (ui->GetHUD() == this)
            ui->SetHUD(nullptr);
    }
}

void HUD::Init(const Component::InitArgs& args)
{
    RawComponentList raws = UI::LoadRegion(kRegionName);
    Init(args, raws, kUIBuilders);
}

void HUD::Init(const Component::InitArgs& args, RawComponentList& raws, const Builders& builders)
{
    GameUIAccessor::Init(args);
    // Plain component arguments are accepted too: the cast then gives null, and the HUD is built
    // without a UI to attach to.
    const auto* own = dynamic_cast<const InitArgs*>(&args);
    m_ui = own ? own->ui : nullptr;
    if (auto* game = dynamic_cast<GameUI*>(m_ui)) {
        game->SetHUD(this);
        game->AddListener(this);
        // The player state may have arrived before the HUD began to listen. Otherwise
        // GotPlayerState installs the keys later.
        if (game->PlayerState())
            InstallGiftKeys(true);
    }
    if (m_ui)
        m_ui->AddChild(this);
    Build(raws, builders);
}

// Stores the built component only if it really is a T. On a mismatch the member stays empty and
// nothing becomes a child, which is why the rest of the HUD tests these members for null before
// use.
template <class T>
void HUD::Adopt(Component* built, Creature* entity, const char* className, Owned<T>& member)
{
    if (!built)
        return;
    T* cast = dynamic_cast<T*>(built);
    MakeComponent(className, entity, cast);
    if (!cast)
        return;
    member.component = cast;
    member.owns = true;
    AddChild(cast);
}

// Works only during Build, while m_builders is set. A name the region does not have leaves the
// member empty, and the HUD runs without that part.
template <class T>
void HUD::Bind(RawComponentList& raws, const char* name, const char* className, Owned<T>& member)
{
    if (Creature* raw = FetchRawComponent(raws, name))
        Adopt(BuildOnce(*m_builders, raw, nullptr), raw, className, member);
}

// Takes the component off the child list before deleting it, so that the HUD keeps no pointer to
// freed memory. The member is reset in either case, so a second call finds nothing to do.
template <class T>
void HUD::Release(Owned<T>& member)
{
    if (member.component && member.owns) {
        RemoveChild(member.component);
        delete member.component;
    }
    member = Owned<T>();
}

void HUD::Build(RawComponentList& raws, const Builders& builders)
{
    // Kept for Bind and cleared again at the end of Build, because the table belongs to the caller
    // and need not outlive the call.
    m_builders = &builders;
    Bind(raws, "ui_hud_health_bar", "HUDHealthBar", m_healthBar);
    Bind(raws, "ui_hud_lore_bar", "HUDLoreBar", m_loreBar);
    Bind(raws, "ui_hud_lore_glass", "Component", m_loreGlass);
    Bind(raws, "ui_hud_lore_bottom", "Component", m_loreBottom);
    Bind(raws, "ui_hud_rage_bar", "HUDRageBar", m_rageBar);
    Bind(raws, "ui_hud_screen_cut", "ScreenCut", m_screenCut);
    Bind(raws, "ui_hud_anim_charm_haze", "HUDCharmHaze", m_charmHaze);
    Bind(raws, "ui_hud_darkgift_icon", "HUDDarkGiftIcon", m_darkGiftIcon);
    Bind(raws, "ui_hud_letterbox", "ScreenCut", m_letterbox);
    Bind(raws, "ui_hud_pause_fade", "PauseFade", m_pauseFade);
    Bind(raws, "ui_hud_intent_glow", "HUDAwarenessGlow", m_awarenessGlow);

    // The weapon icon takes its sub-icons from the raw list before the rest become plain components.
    m_weaponIcon.component = ::new (vyk::AllocKind::Ui) HUDWeaponIcon(raws, builders.buildComponent);
    m_weaponIcon.component->Init(Component::InitArgs());
    m_weaponIcon.owns = true;
    AddChild(m_weaponIcon.component);

    for (int32_t i = 0; i < kHighlightCount; ++i)
        Bind(raws, kHighlightNames[i], "HilitComponent", m_highlights[i]);
    Bind(raws, "ui_hud_enemy_health_bar", "HUDEnemyHealthBar", m_enemyHealthBar);
    Bind(raws, "ui_hud_enemy_health_glass", "Component", m_enemyGlass);
    Bind(raws, "ui_hud_enemy_health_bottom", "Component", m_enemyBottom);
    Bind(raws, "ui_hud_enemy_icon", "HUDEnemyIcon", m_enemyIcon);

    // By now the bound entities and the weapon icon's parts are out of the list. Running this loop
    // earlier would turn them into plain components.
    for (const RawComponent& raw : raws) {
        Component* plain = raw.entity ? BuildOnce(builders, raw.entity, nullptr) : nullptr;
        if (!plain)
            continue;
        m_further.Add(plain);
        AddChild(plain);
    }
    raws.Clear();

    // The selector receives the same builders as the HUD, so its own entities and region come from
    // the same source.
    HUDDarkGiftSelector::InitArgs selectorArgs;
    selectorArgs.ui = m_ui;
    selectorArgs.createEntity = builders.createEntity;
    selectorArgs.buildComponent = builders.buildComponent;
    selectorArgs.loadRegion = builders.loadRegion;
    // The selector and the hint popup are not looked up in the region: each gets an entity created
    // from its type name. If that fails, the member stays empty.
    if (Creature* entity = builders.createEntity(kSelectorType))
        Adopt(builders.buildComponent(entity, &selectorArgs), entity, "HUDDarkGiftSelector", m_selector);
    if (Creature* entity = builders.createEntity(kHintPopupType))
        Adopt(builders.buildComponent(entity, nullptr), entity, "HUDHintPopup", m_hintPopup);

    // The UI need not be a GameUI. The string table is then null, both for the pause text and for
    // the pause menu.
    auto* game = dynamic_cast<GameUI*>(m_ui);
    const vyk::StringTable* table = game ? game->GetStringTable().Get() : nullptr;
    m_pauseText = UI::GetText(table, kPauseTextKey);
    if (vyk::PixmapFontManager* fonts = vyk::PixmapFontManager::Instance())
        m_font = fonts->GetFont(vyk::Symbol::FromText(kFontName));
    m_selectSound = UI::GetSound(kSelectSound);

    m_pauseMenu.component = ::new (vyk::AllocKind::Ui) PauseMenu(game ? game->GetStringTable().Get() : nullptr);
    m_pauseMenu.component->Init(Component::InitArgs());
    m_pauseMenu.owns = true;
    AddChild(m_pauseMenu.component);

    m_dropLayer.component = ::new (vyk::AllocKind::Ui) MalrekModeHUDComponent;
    m_dropLayer.component->Init(Component::InitArgs());
    m_dropLayer.owns = true;
    AddChild(m_dropLayer.component);

    Input::Instance()->AddListener(this);
    // The test keeps the HUD from being registered twice with the same menu.
    if (!m_pauseMenu.component->HasListener(this))
        m_pauseMenu.component->AddListener(this);
    if (m_selector.component) {
        m_selector.component->AddListener(this);
        // The entity is remembered apart from the component so that the destructor can tell
        // whether the selector still exists before it touches it.
        m_selectorEntity.Set(m_selector.component->Entity());
    }
    m_builders = nullptr;
    if (Creature* entity = Entity())
        entity->SetScriptName(vyk::String::FromText(kScriptName));
}

// Counts from 1: which 1 reads m_highlights[0], while 0 or a number above kHighlightCount gives
// null. The result is also null when the region had no such highlight.
HilitComponent* HUD::Highlight(int32_t which) const
{
    return which >= 1 && which <= kHighlightCount ? m_highlights[which - 1].component : nullptr;
}

void HUD::SetActive(int32_t mode)
{
    // Going to no mode while paused lifts the pause first. Without this the time scales and sound
    // groups would stay held with no HUD mode left to release them.
    if (m_paused && mode == kModeNone)
        SetPaused(false);
    if (m_pauseMenu.component && m_pauseMenu.component->IsOpen())
        m_pauseMenu.component->Close();
    m_mode = mode;
    Reattach();
}

// Brings the screen effects, the world and the sound groups into the same state together. Pausing
// twice does no harm to the saved time scales, since FreezeWorld stores them only on the first
// freeze.
void HUD::SetPaused(bool paused)
{
    m_paused = paused;
    if (m_screenCut.component)
        m_screenCut.component->SetFrozen(paused);
    if (m_letterbox.component)
        m_letterbox.component->SetFrozen(paused);
    if (m_pauseFade.component)
        m_pauseFade.component->SetPaused(paused);
    if (paused)
        FreezeWorld();
    else
        ThawWorld();
    PauseSoundGroups(paused);
    Reattach();
}

void HUD::SetSelectorEnabled(bool enabled)
{
    m_selectorEnabled = enabled;
    Reattach();
}

void HUD::SetGift(int32_t gift)
{
    if (m_darkGiftIcon.component)
        m_darkGiftIcon.component->SetGift(gift);
}

bool HUD::HoldsLookInput() const
{
    return m_selector.component && m_selector.component->IsOpen();
}

void HUD::Hilite(int32_t which, bool on)
{
    HilitComponent* highlight = Highlight(which);
    if (!highlight)
        return;
    // Start takes durations and colours as parallel arrays, so one of each makes a single step.
    // Switching off is a step to white with alpha 0.
    vyk::Array<float> durations(vyk::AllocKind::Ui);
    vyk::Array<vyk::Vec4> colours(vyk::AllocKind::Ui);
    durations.Add(kHighlightSeconds);
    colours.Add(vyk::Vec4{1.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f});
    highlight->Start(durations, colours, false);
}

void HUD::Update(float dt)
{
    GameUI* ui = GetGameUI();
    const malrek::MalrekState* state = ui ? ui->PlayerState() : nullptr;
    // Runs before the mode test below, so the haze follows the player state even when the HUD is
    // not the current mode. Without a player state it goes back to 0.
    if (HUDCharmHaze* haze = m_charmHaze.component) {
        haze->SetAnimTime(state ? state->charmHaze : 0.0f);
        haze->SetMode(state ? state->charmBand : 0);
    }
    if (!ui || ui->Mode() != GameUI::kModeHUD)
        return;
    if (m_pausePages) {
        // The pages count in whole thousandths, and the fraction is cut off: a dt of 0.0167 is
        // passed as 16.
        const int32_t choice = m_pausePages->Update(int32_t(dt * 1000.0f));
        if (choice == FrontEndMenuSystem::kResume || choice == FrontEndMenuSystem::kMainMenu) {
            // Undoes what OpenPausePages did. The return to the main menu comes last, when the
            // world and the sounds are running again. Any other choice leaves the pages open.
            ClosePausePages();
            SetPaused(false);
            SetSelectorEnabled(true);
            if (choice == FrontEndMenuSystem::kMainMenu)
                if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
                    hook->ReturnToMainMenu();
        }
    }
    // A fresh press: the pause key that is merely up must not open the pages.
    if (Input::Instance()->Digital(kPauseChannel) & vyk::DigitalPressed) {
        DebugTrace("d3D_initialized failed\n");
        if (!m_pausePages)
            OpenPausePages();
    }
}

void HUD::OnActivate()
{
    // Sets the flag alone; unlike SetSelectorEnabled, no Reattach follows.
    m_selectorEnabled = true;
}

bool HUD::HandleStartScreenCut(vyk::StartScreenCutMsg& msg)
{
    ScreenCut* cut = m_screenCut.component;
    // A cut the game UI holds as its own is started by the game UI.
    const GameUI* ui = GetGameUI();
    if (!cut || (ui && ui->GetScreenCut() == cut))
        return false;
    cut->Start(msg.durations, msg.colours, msg.flag != 0);
    return true;
}

bool HUD::HandleStartScreenMask(vyk::StartScreenMaskMsg& msg)
{
    ScreenCut* letterbox = m_letterbox.component;
    if (!letterbox)
        return false;
    // The message carries one duration and one colour, while Start expects arrays, so each is
    // wrapped in an array of one.
    vyk::Array<float> durations(vyk::AllocKind::Ui);
    vyk::Array<vyk::Vec4> colours(vyk::AllocKind::Ui);
    durations.Add(msg.duration);
    colours.Add(msg.colour);
    letterbox->Start(durations, colours, false);
    if (msg.wipeFrac > kMaxWipeFraction)
        DebugPrint("MAX animation for letterbox only valid for 0 <= wipeFrac < .5");
    // How far the bars close is set through the entity's animation time, apart from the colour
    // step started above.
    SetEntityAnimTime(letterbox->Entity(), msg.wipeFrac);
    return true;
}

void HUD::Opened(Menu* menu)
{
    // The pause menu and the selector keep each other out: while one is open, the other is off the
    // child list. It is only detached, not deleted, and Closed puts it back.
    if (menu == m_pauseMenu.component && m_selector.component)
        RemoveChild(m_selector.component);
}

void HUD::Closed(Menu* menu)
{
    if (menu == m_pauseMenu.component && m_selector.component)
        AddChild(m_selector.component);
}

void HUD::Opened(HUDDarkGiftSelector* selector)
{
    if (selector != m_selector.component)
        return;
    if (m_pauseMenu.component)
        RemoveChild(m_pauseMenu.component);
    if (m_hintPopup.component)
        RemoveChild(m_hintPopup.component);
    // The selector stops the world without setting m_paused, so IsPaused stays false while it is
    // open.
    FreezeWorld();
    // Passes the HUD's own pause state, so opening the selector during play does not silence the
    // groups.
    PauseSoundGroups(m_paused);
}

void HUD::Closed(HUDDarkGiftSelector* selector)
{
    if (selector != m_selector.component)
        return;
    // Mirrors Opened: the world runs again first, then the hint popup and the pause menu return as
    // children.
    ThawWorld();
    PauseSoundGroups(m_paused);
    if (m_hintPopup.component)
        AddChild(m_hintPopup.component);
    if (m_pauseMenu.component)
        AddChild(m_pauseMenu.component);
}

void HUD::GotPlayerState(malrek::MalrekState* /*state*/)
{
    InstallGiftKeys(true);
    Reattach();
}

void HUD::LostPlayerState(malrek::MalrekState* /*state*/)
{
    // The keys go with the player state, so the gamepad does not keep asking a HUD that has no
    // gifts to offer.
    InstallGiftKeys(false);
    Reattach();
}

// Removal first checks that the gamepad still points to this HUD's keys, so keys installed since
// by another owner stay in place. Without an input system or a gamepad nothing happens.
void HUD::InstallGiftKeys(bool install)
{
    vyk::PCInputSystem* input = vyk::PCInputSystem::Instance();
    vyk::VirtualGamepad* pad = input ? input->Gamepad() : nullptr;
    if (!pad)
        return;
    if (install)
        pad->SetDarkGiftKeys(&m_giftKeys);
    else if (pad->GetDarkGiftKeys() == &m_giftKeys)
        pad->SetDarkGiftKeys(nullptr);
}

// Looked up anew on each call instead of being stored, so the other methods see a null state as
// soon as the game UI has none.
malrek::MalrekState* HUDDarkGiftKeys::State() const
{
    const GameUI* ui = m_hud.GetGameUI();
    return ui ? ui->PlayerState() : nullptr;
}

bool HUDDarkGiftKeys::Accepting()
{
    const HUDDarkGiftSelector* selector = m_hud.Selector();
    // Gift keys count only during open play: there is a player state, the HUD is not paused, the
    // selector is enabled and it is not already open. A HUD without a selector component can still
    // accept them.
    return State() && !m_hud.IsPaused() && m_hud.IsSelectorEnabled() && !(selector && selector->IsOpen());
}

int32_t HUDDarkGiftKeys::SelectedGift()
{
    const malrek::MalrekState* state = State();
    // Without a player state the answer is -1.
    return state ? state->GetSelected() : -1;
}

bool HUDDarkGiftKeys::HasGift(int32_t gift)
{
    const malrek::MalrekState* state = State();
    const DarkGift* found = state ? state->GetGift(gift) : nullptr;
    // A gift the player state does not know and one that is not available both read as false.
    return found && found->IsAvailable();
}

void HUDDarkGiftKeys::ShowGift(int32_t gift, float angle)
{
    if (HUDDarkGiftIcon* icon = m_hud.DarkGiftIcon())
        icon->SetHilite(gift, angle);
}

void HUDDarkGiftKeys::SelectGift(int32_t gift)
{
    if (malrek::MalrekState* state = State())
        state->SelectDarkGift(gift);
}

void HUDDarkGiftKeys::PlaySound(const char* name)
{
    vyk::RefCountPtr<vyk::Sound> sound = UI::GetSound(name);
    PlaySound2D(sound);
}

void HUD::FreezeWorld()
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return;
    // Only the first freeze saves the scales. If the selector opens while the HUD is paused, a
    // second save would store the zeros set below, and ThawWorld would leave the world standing
    // still.
    if (!m_worldFrozen) {
        for (int32_t i = 0; i < kTimeScaleCount; ++i)
            m_savedTimeScales[i] = tick->CreatureTimeScales()[i];
        m_worldFrozen = true;
    }
    tick->SetAllTimeScales(0.0f);
    // Must follow the call that sets every scale to 0, or this one would be stopped with the rest.
    tick->SetTimeScale(kUnfrozenTimeScale, 1.0f);
}

// The freeze is a flag and not a count: one thaw ends any number of freezes. Without a freeze
// before it, the time scales are left as they are.
void HUD::ThawWorld()
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick && m_worldFrozen)
        for (int32_t i = 0; i < kTimeScaleCount; ++i)
            tick->SetTimeScale(i, m_savedTimeScales[i]);
    m_worldFrozen = false;
    // Called for its effect alone: it makes the Input if there is none, before the channel sources
    // are updated.
    Input::Instance();
    vyk::ChannelSource::UpdateAll();
}

void HUD::PauseSoundGroups(bool paused)
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        for (const char* group : kPausedSoundGroups)
            sounds->SetGroupPaused(paused, vyk::Symbol::FromText(group));
}

// The setters call this last, once their members hold the new values.
void HUD::Reattach()
{
    AttachToUI(GetUI());
}

void HUD::ClosePausePages()
{
    // Having no pages open is a normal case, since the destructor calls this regardless. The
    // pointer is cleared afterwards because Update and the destructor read it to tell whether
    // pages are open.
    if (!m_pausePages)
        return;
    m_pausePages->Shutdown();
    delete m_pausePages;
    m_pausePages = nullptr;
}

void HUD::OpenPausePages()
{
    // The caller must have checked that no pages are open, as Update does; a second set would
    // overwrite the only pointer to the first.
    m_pausePages = ::new (vyk::AllocKind::Ui) FrontEndMenuSystem(0);
    SetSelectorEnabled(false);
    SetPaused(true);
    vyk::RefCountPtr<vyk::Sound> sound = m_selectSound;
    PlaySound2D(sound);
}
