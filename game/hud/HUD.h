#pragma once

#include "game/hud/HUDDarkGifts.h"
#include "game/input/Input.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/MenuListener.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {
class PixmapFont;
class Sound;
} // namespace vyk

class FrontEndMenuSystem;
class HilitComponent;
class HUDAwarenessGlow;
class HUDCharmHaze;
class HUDEnemyHealthBar;
class HUDEnemyIcon;
class HUDHealthBar;
class HUDHintPopup;
class HUDLoreBar;
class HUDRageBar;
class HUDWeaponIcon;
class MalrekModeHUDComponent;
class PauseFade;
class PauseMenu;
class ScreenCut;
class Text;

// The in-game HUD: the game UI's component in its HUD mode, which owns every HUD element. It binds the
// named components of the UI region "ui/hud", makes the selector, the hint popup, the weapon icon, the
// pause menu and the layer the blood drops fall in, and decides which of them show: the player's elements
// in modes 1 and 3, the enemy's in mode 3, none while paused. It also freezes and frees the world for the
// in-game pause and opens the pause pages on the pause key.
// The number keys' hold on the player's dark gifts, which the HUD installs on the virtual gamepad while the
// game UI holds a player: a key shows its gift on the icon and selects it, unless the HUD is paused or the
// selector is open or off.
class HUDDarkGiftKeys : public vyk::DarkGiftKeys {
public:
    explicit HUDDarkGiftKeys(HUD& hud) : m_hud(hud) {}
    bool Accepting() override;
    int32_t SelectedGift() override;
    bool HasGift(int32_t gift) override;
    void ShowGift(int32_t gift, float angle) override;
    void SelectGift(int32_t gift) override;
    void PlaySound(const char* name) override;

private:
    malrek::MalrekState* State() const;

    HUD& m_hud;
};

class HUD : public GameUIAccessor,
            public InputListener,
            public MenuListener,
            public HUDDarkGiftSelectorListener,
            public GameUIListener,
            public HUDHooks {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModePlayer = 1;
    static constexpr int32_t kModePlayerAndEnemy = 3;
    static constexpr const char* kRegionName = "ui/hud";
    static constexpr const char* kSelectorType = "ui/HUDDarkGiftSelector";
    static constexpr const char* kHintPopupType = "ui/HUDHintPopup";
    // The script class of the HUD's entity, through which level scripts drive the HUD.
    static constexpr const char* kScriptName = "native/hud";
    static constexpr const char* kPauseTextKey = "pause_text";
    static constexpr const char* kFontName = "main/main.fnt";
    static constexpr const char* kSelectSound = "sfx/ScriptedSND/General/MNU_select";
    // The Input's pause key.
    static constexpr int32_t kPauseChannel = 116;
    // The time scale of what keeps moving while the world stands still (the UI's own creatures).
    static constexpr int32_t kUnfrozenTimeScale = 4;
    static constexpr int32_t kHighlightCount = 4;
    static constexpr float kHighlightSeconds = 1.0f;
    static constexpr int32_t kTimeScaleCount = vyk::CreatureTick::kTimeScaleCount;

    struct InitArgs : Component::InitArgs {
        UI* ui = nullptr;
    };

    // How the HUD makes its parts: new entities of a type, and the components of entities. The game's are
    // the UI's own; tests hand in their own.
    struct Builders {
        Creature* (*createEntity)(const char* typeName);
        Component* (*buildComponent)(Creature* entity, const Component::InitArgs* args);
        // The raw components of a further UI region (the selector's "ui/darkgifts").
        RawComponentList (*loadRegion)(const char* regionName);
    };
    static const Builders kUIBuilders;

    HUD();
    // The parts it owns go with it; it leaves the listener lists it joined and its game UI.
    ~HUD() override;
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // Keeps the UI of the arguments (a HUD::InitArgs), becomes its HUD and child, and builds the parts
    // from the UI region "ui/hud" with the UI's builders.
    void Init(const Component::InitArgs& args) override;
    // The same over the region's raw components: the named ones in their order, the weapon icon before the
    // rest turn into plain components, the selector, the hint popup, the pause texts, the pause menu and
    // the drop layer; then the HUD joins the listener lists (each once).
    void Init(const Component::InitArgs& args, RawComponentList& raws, const Builders& builders);
    using GameUIAccessor::Init;

    // The mode: 0 shows no mode element, 1 the player's, 3 the player's and the enemy's. 0 ends a pause
    // first; an open pause menu closes. The visibility rules run again at once.
    void SetActive(int32_t mode) override;
    int32_t Mode() const { return m_mode; }
    // Freezes (or frees) the fades, the world's time scales but the UI's and the sound groups "music",
    // "sfx" and "vo". Pausing while paused keeps the scales saved by the first pause, so that the world
    // still comes back to life.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    void SetSelectorEnabled(bool enabled) override;
    bool IsSelectorEnabled() const { return m_selectorEnabled; }
    void SetGift(int32_t gift) override;
    // While the selector's ring is open the stick turns it, not the camera.
    bool HoldsLookInput() const override;
    // A one-second fade of highlight 1 (health), 2 (lore), 3 (rage) or 4 (dark-gift icon) to opaque white
    // (on) or clear white; other values do nothing.
    void Hilite(int32_t which, bool on);

    // The charm haze follows the player state; in the game UI's HUD mode the pause pages run and the pause
    // key opens them.
    void Update(float dt) override;
    using GameUIAccessor::Update;
    // The HUD draws nothing of its own.
    void Draw() override {}
    void OnActivate() override;
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override;
    bool HandleStartScreenMask(vyk::StartScreenMaskMsg& msg) override;

    // The pause menu's opening takes the selector out of the tree, its closing puts it back.
    void Opened(Menu* menu) override;
    void Closed(Menu* menu) override;
    // The selector's opening freezes the world and takes the pause menu and the hint popup out of the
    // tree; its closing undoes it.
    void Opened(HUDDarkGiftSelector* selector) override;
    void Closed(HUDDarkGiftSelector* selector) override;
    // The player's elements show only with a player state: its coming and going runs the visibility rules
    // again.
    void GotPlayerState(malrek::MalrekState* state) override;
    void LostPlayerState(malrek::MalrekState* state) override;

    HUDHealthBar* HealthBar() const { return m_healthBar.component; }
    HUDLoreBar* LoreBar() const { return m_loreBar.component; }
    Component* LoreGlass() const { return m_loreGlass.component; }
    Component* LoreBottom() const { return m_loreBottom.component; }
    HUDRageBar* RageBar() const { return m_rageBar.component; }
    HUDAwarenessGlow* AwarenessGlow() const { return m_awarenessGlow.component; }
    HUDDarkGiftIcon* DarkGiftIcon() const { return m_darkGiftIcon.component; }
    HUDDarkGiftSelector* Selector() const { return m_selector.component; }
    HUDCharmHaze* CharmHaze() const { return m_charmHaze.component; }
    HUDWeaponIcon* WeaponIcon() const { return m_weaponIcon.component; }
    // Highlight 1 to 4; null for other numbers.
    HilitComponent* Highlight(int32_t which) const;
    HUDEnemyHealthBar* EnemyHealthBar() const { return m_enemyHealthBar.component; }
    Component* EnemyGlass() const { return m_enemyGlass.component; }
    Component* EnemyBottom() const { return m_enemyBottom.component; }
    HUDEnemyIcon* EnemyIcon() const { return m_enemyIcon.component; }
    HUDHintPopup* HintPopup() const { return m_hintPopup.component; }
    ScreenCut* GetScreenCut() const { return m_screenCut.component; }
    ScreenCut* Letterbox() const { return m_letterbox.component; }
    PauseFade* GetPauseFade() const { return m_pauseFade.component; }
    PauseMenu* GetPauseMenu() const { return m_pauseMenu.component; }
    MalrekModeHUDComponent* DropLayer() const { return m_dropLayer.component; }
    const vyk::Array<Component*>& FurtherComponents() const { return m_further; }
    FrontEndMenuSystem* PausePages() const { return m_pausePages; }
    HUDDarkGiftKeys& GiftKeys() { return m_giftKeys; }
    const float (&SavedTimeScales() const)[kTimeScaleCount] { return m_savedTimeScales; }

private:
    // A part and whether it is the HUD's. The parts made without an entity (weapon icon, pause menu, drop
    // layer) go with the HUD; a part with an entity goes with its entity, a creature the world ends, and
    // may be gone before the HUD, which then never touches it.
    template <class T>
    struct Owned {
        bool owns = false;
        T* component = nullptr;
    };

    template <class T>
    void Bind(RawComponentList& raws, const char* name, const char* className, Owned<T>& member);
    template <class T>
    void Adopt(Component* built, Creature* entity, const char* className, Owned<T>& member);
    template <class T>
    void Release(Owned<T>& member);
    void Build(RawComponentList& raws, const Builders& builders);
    // The world stands still but for the UI's time scale, and comes back as it was.
    void FreezeWorld();
    void ThawWorld();
    void PauseSoundGroups(bool paused);
    // Runs the visibility rules of the whole tree again.
    void Reattach();
    void ClosePausePages();
    void OpenPausePages();
    // The number keys act on the gifts while the game UI holds a player.
    void InstallGiftKeys(bool install);

    Owned<HUDHealthBar> m_healthBar;
    Owned<HUDLoreBar> m_loreBar;
    Owned<Component> m_loreGlass;
    Owned<Component> m_loreBottom;
    Owned<HUDRageBar> m_rageBar;
    Owned<HUDAwarenessGlow> m_awarenessGlow;
    Owned<HUDDarkGiftIcon> m_darkGiftIcon;
    Owned<HUDDarkGiftSelector> m_selector;
    // Whether the selector still lives when the HUD goes.
    WeakCreature m_selectorEntity;
    Owned<HUDCharmHaze> m_charmHaze;
    Owned<HUDWeaponIcon> m_weaponIcon;
    Owned<HilitComponent> m_highlights[kHighlightCount];
    Owned<HUDEnemyHealthBar> m_enemyHealthBar;
    Owned<Component> m_enemyGlass;
    Owned<Component> m_enemyBottom;
    Owned<HUDEnemyIcon> m_enemyIcon;
    Owned<HUDHintPopup> m_hintPopup;
    Owned<ScreenCut> m_screenCut;
    Owned<ScreenCut> m_letterbox;
    Owned<PauseFade> m_pauseFade;
    Owned<PauseMenu> m_pauseMenu;
    bool m_paused = false;
    vyk::RefCountPtr<Text> m_pauseText;
    vyk::RefCountPtr<vyk::PixmapFont> m_font;
    vyk::RefCountPtr<vyk::Sound> m_selectSound;
    float m_savedTimeScales[kTimeScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Whether the saved scales hold a world that is frozen now (by the pause or by the selector).
    bool m_worldFrozen = false;
    bool m_selectorEnabled = true;
    int32_t m_mode = kModeNone;
    Owned<MalrekModeHUDComponent> m_dropLayer;
    vyk::Array<Component*> m_further;
    UI* m_ui = nullptr;
    FrontEndMenuSystem* m_pausePages = nullptr;
    // Set while Build runs.
    const Builders* m_builders = nullptr;
    HUDDarkGiftKeys m_giftKeys{*this};
};
