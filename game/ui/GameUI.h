#pragma once

#include "game/ui/component/UI.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace malrek {
class MalrekState;
}

class CamView;
class ScreenCut;

// What the game UI asks of its HUD. The HUD implements it and gives itself to the game UI (SetHUD); the
// player and the camera reach the HUD only through it.
class HUDHooks {
public:
    virtual ~HUDHooks() = default;

    // 1 while the game UI shows the in-game HUD, 0 otherwise.
    virtual void SetActive(int32_t mode) = 0;
    // The player's behaviours keep the dark-gift selector closed while the player charms, feeds or dies.
    virtual void SetSelectorEnabled(bool enabled) = 0;
    // The dark-gift icon shows the gift (-1 for none) at once.
    virtual void SetGift(int32_t gift) = 0;
    // Whether the HUD takes the look channels for itself at the moment (while it turns the selector with
    // them); the follow camera's look then leaves them alone.
    virtual bool HoldsLookInput() const { return false; }
};

// Told when the game UI gets a player state and when it loses it (the HUD's player elements follow it).
class GameUIListener {
public:
    virtual ~GameUIListener() = default;

    virtual void GotPlayerState(malrek::MalrekState* /*state*/) {}
    virtual void LostPlayerState(malrek::MalrekState* /*state*/) {}
};

// The health of the enemy the HUD shows: the first two fields of the enemy's combat record, which the
// game UI points at.
struct EnemyHealthRecord {
    float maxHealth = 0.0f;
    float health = 0.0f;
};

// The game's UI over a camera view: the root of its components (menus, HUD, captions), drawn over the
// view's picture of the world. There is at most one; it is the one GetGameUI answers from its construction
// to its destruction. Its mode says what it shows: 0 nothing of its own, 1 the front end, 2 the HUD.
class GameUI : public UI {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeFrontEnd = 1;
    static constexpr int32_t kModeHUD = 2;
    // The string table of the UI's texts.
    static constexpr const char* kStringTableName = "ui/UI";

    GameUI();
    ~GameUI() override;

    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    // The UI of its own tree; the string table "ui/UI", the front-end scene (the UI region "ui/frontend",
    // hidden until shown) and the screen cut (the component "ui_hud_screen_cut" of the UI region "ui/hud";
    // the region's other entities are left for the HUD to build).
    void Init(const InitArgs& args) override;
    using UI::Init;
    // Starts the screen cut, once for each message whether it was sent to the game UI's creature or
    // broadcast to every creature (the cut leaves a message to the tree it is in).
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override;

    // Entering mode 2 makes the HUD active (SetActive(1)), leaving it inactive (SetActive(0)).
    void SetMode(int32_t mode);
    int32_t Mode() const { return m_mode; }

    // The player state the HUD shows, set and cleared by the player; not owned. The listeners hear that
    // the old state went and the new one came.
    void SetPlayerState(malrek::MalrekState* state);
    malrek::MalrekState* PlayerState() const { return m_playerState; }
    // A listener is added once; not owned.
    void AddListener(GameUIListener* listener);
    void RemoveListener(GameUIListener* listener);
    const vyk::Array<GameUIListener*>& Listeners() const { return m_listeners; }

    // The HUD, or null; not owned.
    void SetHUD(HUDHooks* hud) { m_hud = hud; }
    HUDHooks* GetHUD() const { return m_hud; }
    // The HUD's answer; false without one.
    bool HudHoldsLookInput() const;

    // The enemy whose health the HUD shows, or null; not owned. The tree is attached again so that the
    // enemy's elements show or hide.
    void SetEnemy(const EnemyHealthRecord* enemy);
    const EnemyHealthRecord* Enemy() const { return m_enemy; }

    // A word of HUD state that the player's deaths clear.
    uint32_t HudWord() const { return m_hudWord; }
    void SetHudWord(uint32_t word) { m_hudWord = word; }
    void ClearHudWord() { m_hudWord = 0; }

    // The game camera's view-projection (world to clip coordinates); the camera view sets it each frame.
    void SetCameraViewProjection(const vyk::Matrix& viewProjection) { m_cameraViewProjection = viewProjection; }
    const vyk::Matrix& CameraViewProjection() const { return m_cameraViewProjection; }
    // UI space (x from -1 on the left to 1 on the right, y up, the screen's aspect kept) to clip
    // coordinates, and back.
    const vyk::Matrix& ViewProjection() const { return m_viewProjection; }
    const vyk::Matrix& InverseViewProjection() const { return m_inverseViewProjection; }

    // Shows (1) or hides (0) the UI region of that name, loaded the first time it is shown.
    void ShowScene(int32_t show, const vyk::String& name);
    // The scene's component while it is loaded, else null.
    Component* FindScene(const vyk::String& name) const;

    // The UI's string table, "ui/UI"; empty when it cannot be loaded.
    vyk::RefCountPtr<vyk::StringTable> GetStringTable() const { return m_stringTable; }

    // The scene behind the front end's pages; null without one.
    Component* FrontEndScene() const { return m_frontEndScene; }
    void ShowFrontEndScene(bool show);
    ScreenCut* GetScreenCut() const { return m_screenCut; }
    // Takes the cut as the UI's child and its screen cut, in place of the one Init built (which goes); the
    // caller keeps owning it.
    void SetScreenCut(ScreenCut* cut);

    // The camera view that made the UI and draws it; not owned.
    void SetView(CamView* view) { m_view = view; }
    CamView* View() const { return m_view; }

    vyk::String Name() override;

private:
    struct Scene {
        vyk::String name;
        Component* root;
    };

    // A bare component holding the region's entities as built components; null when none load.
    Component* LoadScene(const char* regionName);

    int32_t m_mode = kModeNone;
    malrek::MalrekState* m_playerState = nullptr;
    vyk::Array<GameUIListener*> m_listeners;
    HUDHooks* m_hud = nullptr;
    const EnemyHealthRecord* m_enemy = nullptr;
    uint32_t m_hudWord = 0;
    vyk::Matrix m_cameraViewProjection;
    vyk::Matrix m_viewProjection;
    vyk::Matrix m_inverseViewProjection;
    vyk::RefCountPtr<vyk::StringTable> m_stringTable;
    vyk::Array<Scene> m_scenes;
    Component* m_frontEndScene = nullptr;
    ScreenCut* m_screenCut = nullptr;
    // The cut Init built, with its entity, is the UI's to delete.
    bool m_ownsScreenCut = false;
    CamView* m_view = nullptr;
};

// The game UI, or null while there is none.
GameUI* GetGameUI();

// Makes the game's UI for a camera view from the entity type "ui/GameUI" and keeps it as the one GetGameUI
// answers (any UI kept before is deleted). Prints "cannot create GameUI; the code will probably crash" when
// it cannot.
GameUI* CreateGameUI(CamView* view);
// Deletes the UI that CreateGameUI made, with its entity (nothing when the entity went already, as every
// creature goes when the world is cleared).
void DestroyGameUI();

// A component that reaches the game UI it belongs to.
class GameUIAccessor : public Component {
public:
    // The UI the component is attached to as a GameUI; null when it is attached to none or to another UI.
    GameUI* GetGameUI() const;
};
