#pragma once

#include "game/messages/GameBehaviorHelpers.h"
#include "game/ui/component/UI.h"
#include "vykRender/movie/MovieHost.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/containers/RefCountPtr.h"

#include <chrono>
#include <memory>
#include <optional>
#include <span>

namespace vyk {
class MoviePlayer;
class StringTable;
} // namespace vyk

class ConsoleKeyboardKey;
class FrontEndCheatCodeListener;
class FrontEndMenuSystem;
class PcSettings;
class LocaleChoiceDialog;
class TempDataHeap;
class SavedGameData;

// One language the game ships: its locale, the name its menu row shows and the model beside the row.
struct LocaleEntry {
    vyk::Symbol locale;
    vyk::String displayName;
    vyk::Symbol model;
};

// The root of the language dialog while no game UI exists yet; always visible.
class LanguageSetupUI : public UI {
public:
    bool IsVisible() const override { return true; }
};

// The game's hook into the engine, the one object that answers both the engine's and the scene's side: the
// locales it ships, where its assets are and what it registers once the core services exist. The game
// object owns it and calls it, through the engine's hook, from its Init; the resource manager and the
// file-system manager exist by then.
class GameSpecific : public GameSpecificSceneBase {
public:
    // Installs itself as the one hook, last; uninstalls itself first when it goes.
    GameSpecific();
    ~GameSpecific() override;

    // The data root and drive from the options "basePath" and "Volume", and the game's own file
    // extensions: compressed animations, and DDS textures on the PC and the Xbox; then the script
    // package loaders, binary and source, over the scripts below the data folder.
    void AddAssetPaths() override;
    // The languages the game ships, in the order their rows are offered.
    void InitLocales() override;
    static const vyk::Array<LocaleEntry>& Locales();
    // At the first start of an installation of several languages, before any game UI exists: the player
    // picks the language from the locales of the set that the game ships, in a dialog run by its own loop.
    // "english" in the set is taken while the option "Locale" is empty: a set with it shows no dialog, and
    // a configured locale is kept. A choice selects the locale for this run; the option stays as it was.
    void ChooseLanguage() override;
    // The language loop's frame time: 0.1 s on its first pass, else the time since the previous pass, cut
    // to 0.1 s so that a long pause (a dragged window) does not leap the dialog.
    static float LanguageFrameTime(std::optional<std::chrono::steady_clock::time_point>& previous,
                                   std::chrono::steady_clock::time_point now);
    static constexpr float kLanguageFrameTime = 0.1f;
    // The language dialog while its loop runs, else null.
    static LocaleChoiceDialog* LanguageDialog();

    // The "TempData" heap; the quit request cleared; the sound groups' tree and the player's volumes; the
    // save folder as the memory unit "saveslot"; the archive of streamed audio
    // named by the option "ArchiveFile" for the current locale, with its data opened for the asynchronous
    // reader; the game's behaviours (RegisterBehaviors) and UI components (RegisterUIComponents); the
    // game's message types, the attacker groups, the attached missiles and the rumble manager; three frames
    // shown while loading goes on; the "-oldmalrek" switch; the front end's cheat-code listener, run with
    // the hook's runnables while the menu shows; the sound groups of the data tree.
    void RegisterStartup() override;
    // The game's native types and script-class factories (GameScriptTypes), before any package is linked.
    void RegisterScriptTypes() override;
    // The camera behaviours, registered before the engine's own names, the player's root behaviour, and the
    // player's link to the game camera.
    static void RegisterBehaviors();
    // The game UI, the front end's scene pieces and the components every UI uses, by the names their
    // entity types give.
    static void RegisterUIComponents();
    // "basePath" = "/tessivar/zr2/".
    void AddConfigDefaults(vyk::OptionStore& options) override;
    // "Ashgrave 2".
    void Title(vyk::String& title) override;
    // "main".
    vyk::Symbol DefaultFontName() const override;
    // Wires the common keys to the virtual gamepad: pause, console, single step and the test
    // behaviours' keys on the pad's buttons and directions, the stick on analog 4 and 5; and the console's
    // open and back channels to the keyboard's console key as well. Always true.
    bool SetupInputMap(vyk::ChannelMap& map, vyk::Gamepad& gamepad) override;
    bool LevelStarted() const { return m_levelStarted; }
    // The listener for the front end's cheat sequence, from start-up to GameDestroy; null outside them.
    static FrontEndCheatCodeListener* CheatCodeListener();
    // The "TempData" heap's allocator from start-up to GameDestroy; null outside them.
    vyk::Allocator* TempData() const;
    static constexpr size_t kTempDataSize = 4998228;
    // Set by "-oldmalrek" and by the debug flag "use original malrek": the player's older model.
    static bool OldMalrek();
    // The sound groups of the data tree, in the order start-up makes them.
    static std::span<const char* const> DataSoundGroups();

    // Frame services. While paused the game's own channels keep the state they had when the pause began.
    void SetInputPaused(bool paused) override;
    // An effect started by an animation event: one of a type relative to its emitter follows the bone of
    // the entity at the offset and rotation; any other is placed once, at the bone (above 0) or at the
    // entity's transform, plus the offset. Either deletes itself when it stops.
    void PlaceEffect(vyk::ParticleEffect* effect, uint32_t bone, const vyk::Vec3& offset, const vyk::Matrix& rotation,
                     vyk::PhysAnimEntity* entity) override;
    // The AI timing page; the statistics overlay comes back on the first frame without the loading warp.
    void AfterFrame(float seconds) override;
    // The loading screen of a region switch: the warp over the model of that name (none for an empty
    // name), and the region manager's hooks until its queue has been worked off.
    void BeginLoadingScreen(const vyk::String& name) override;
    // The loading warp's functions: a grid point (its colour fades in over 3 s and out over the second
    // after the load is done), the warp's parameters, and its timer, which answers whether it finished.
    static void LoadingWarpVertex(float u, float v, float time, float* depth, float* outU, float* outV, float* outW,
                                  float color[4]);
    static uint32_t LoadingWarpParameter(int32_t code);
    static bool LoadingWarpTimer(float time);
    // The warp's state: active while its timer ran this frame, load done from the queue's end until the
    // timer starts the fade-out, and the warp time at which the fade-out started (-1: none).
    struct LoadingWarpState {
        bool active = false;
        bool loadDone = false;
        float fadeOutStart = -1.0f;
    };
    static LoadingWarpState& LoadingWarp();
    // While a bigfile is recorded: each package's resource database of spoken sounds rebuilt, then one
    // compile of everything changed.
    void BuildSoundResourceDB(const vyk::Array<vyk::RefCountPtr<vyk::Package>>& packages) override;

    // The game's debug-flag groups; the camera views' debug flags.
    void RegisterDebugFlags() override;
    // The front end's pages (state 0), the cheat-code listener, the rumble manager, the attached missiles,
    // the attacker groups, the "TempData" heap and the locale table go, in that order. The saved games
    // stop with the engine's services.
    void GameDestroy() override;
    // The views' mode keys; until the level's game camera exists, the camera start on the level's first
    // box creature (StartCameraOnBox).
    void UpdateViews() override;
    // What the player's root behaviour does for the camera when it starts, done for the first box creature
    // of the level while the level has no player: the single view spawns the game camera, which makes
    // "normal" current and follows the box with the snap; the view looks through it (mode 1) and the
    // camera takes one step of no time. Nothing without a view, with a game camera already spawned, or
    // before a box creature is live. True when it started the camera.
    static bool StartCameraOnBox();
    void UpdateCamViews(float seconds) override;
    void DrawCamViews() override;
    // The text at the point's place in every camera view whose camera sees the point.
    void DrawTextInCamViews(const vyk::Vec3& point, const vyk::Vec4& colour, const char* text) override;
    // Removes the closed views (never the last).
    void ResetCamViews() override;
    void CamViewPositions(vyk::Array<vyk::Vec3>& out) const override;
    // With exactly one view that has a game camera: the camera's position and Euler angles.
    bool GetCameraFocus(vyk::Vec3& position, vyk::Vec3& angles) override;

    // The quit request, and the two pause flags (paused, frozen).
    bool IsQuitRequested() const override { return m_quitRequested; }
    void RequestQuit() override { m_quitRequested = true; }
    bool IsPaused() const override { return m_paused; }
    void SetPaused(bool paused) override { m_paused = paused; }
    bool IsFrozen() const override { return m_frozen; }
    void SetFrozen(bool frozen) override { m_frozen = frozen; }
    bool ControllerChecksEnabled() const override { return true; }
    // Probes the line from 12 units above the node to 12 units below it against the ground (mask 0x80) and
    // marks the node over ground on a hit.
    void ProbeGround(PlanningGraph& graph, int32_t node) override;

    // Level start, region switching and restoring a saved game.
    //
    // Once, when the main layer starts: compiles the player's react rules, the resource "malrek" of the
    // react-rule type (only the first level start of the process does); with "-extras_r" records each
    // level's bigfile; the single view looks through its game camera; the hook forwards the card events;
    // then the front end's logos (state 2), no region loaded. A build-only run ("-b") loads the level of
    // the option "Level" at once instead: it exists to build that level's data.
    void StartLevel() override;
    // Enters the game (state 11) with the single view on its free-fly camera; switches the loaded regions
    // to the region and the other regions of its level, works the whole queue off, loads the region now and
    // makes it current; the free-fly cameras start at the region's camera.
    void LoadRegion(const vyk::String& name) override;
    // Enters the game (state 11) and restores the saved-game manager's game.
    void LoadSavedGame() override;
    // A black frame, the restore ended, sounds stopped, the screen cut, then every loaded region dumped at
    // once.
    void LeaveLevel() override;
    // Queues the player's classes for the level and works the queue off at once.
    void SetupPlayerActor(const vyk::String& name) override;
    // Leaves the front end (state 0) and lets the kept script types go.
    void LevelTeardown() override;
    // Loads the package of the game's camera scripts and keeps it.
    void RegisterDebugBehaviors() override;
    // The level's game view, added to the view manager.
    void CreateCamView() override;
    // Once a frame, before the regions update: runs a kept restore callback once; then, when a restore was
    // started, applies the saved-game manager's game to every creature (RestoreGameMsg) and to the common
    // space's actor scripts (BroadcastCheckpointToScripts), or says that there is none.
    void RestoreGame(float seconds) override;
    // The options take a restored game's: through the front end's page while it exists.
    void RestoreSavedOptions(const SavedGameData& game);
    // Queues the switch from the loaded regions to the target ones, without waiting: with all, every
    // loaded region is dumped and every target loaded; without, a target loaded already stays. handlePlayer
    // hides the player and lets the player's classes go; levelChange brings the level's loading screen,
    // screen cut, HUD and player classes; keepHud keeps the HUD as it is; useMarker drops whatever is
    // queued behind the switch once it starts.
    void SwitchRegions(const RegionNames& target, bool handlePlayer, bool all, bool levelChange, bool keepHud,
                       bool useMarker);
    // A level change of a script or a menu: the switch, with the player handled, worked off by the region
    // manager's next update.
    void ChangeLevel(const RegionNames& target, bool all, bool levelChange, bool keepHud, bool useMarker) override;
    // The first half of a restore: the switch to the saved regions, worked off by the region manager's next
    // update; the callback and the saved game wait for the next restore step.
    void StartRestore(const RegionNames& target, RestoreCallback callback, bool all, bool keepHud) override;
    // Leaves the level for the main menu (state 4), or for the outro (state 12).
    void ReturnToMainMenu() override;
    void PlayEnding() override;
    // Queues the player's class and its actor classes with the level's player model ("-oldmalrek", or a
    // level played with "malrek/malrekf": that model, the bonus model and the class "duskwarden"), each
    // inside the model's bigfile.
    static void QueuePlayerCreatureClasses(const vyk::String& levelPath);
    // The marker whose two halves bracket a switch's requests.
    static constexpr const char* kClearAfterMarker = "marker_clearAfter";
    // Blank frames shown while the regions change.
    static constexpr uint32_t kSwitchBlankFrames = 6;

    // The front end: the storage-card check, logo, title, demo, extras, intro and outro movies, the PC
    // menu pages and the game itself, one state at a time; and what every frame runs after the state.
    static constexpr int32_t State_None = 0;
    static constexpr int32_t State_CheckCard = 1;
    static constexpr int32_t State_LogoMovies = 2;
    static constexpr int32_t State_TitleScreen = 3;
    static constexpr int32_t State_MainMenu = 4;
    static constexpr int32_t State_DW2TrailerMovie = 5;
    static constexpr int32_t State_TrailerMovie = 6;
    static constexpr int32_t State_TeaserMovie = 7;
    static constexpr int32_t State_CreditsMovie = 8;
    static constexpr int32_t State_DemoMovies = 9;
    static constexpr int32_t State_IntroMovies = 10;
    static constexpr int32_t State_InGame = 11;
    static constexpr int32_t State_OutroMovies = 12;
    static constexpr int32_t kLastState = State_OutroMovies;
    // The main menu shows a demo movie after this long without input.
    static constexpr int32_t kMenuIdleMilliseconds = 30000;
    // The title screen waits this long, its sounds started, before its movie.
    static constexpr std::chrono::milliseconds kTitleScreenWait{500};
    // Numbered movie lists take the options "<list>1", "<list>2", ... up to the first one empty or missing,
    // at most this many.
    static constexpr int32_t kMaxListMovies = 9;

    // Leaves the current state, stores the new one and, unless it is above 12, enters it. Leaving the card
    // check closes the dialog, shows one empty frame, updates it once with no time and deletes it; leaving
    // the main menu shows the game UI's front-end scene again and frees the pages; leaving a movie state
    // ends the movie player. Entering the card check sets the level-started flag and starts the dialog,
    // keeping the UI's mode; the main menu hides the front-end scene and makes the pages; a movie state
    // makes a new movie player; these and state 0 put the game UI in mode 0, the game in mode 2.
    void SetFrontEndState(int32_t state) override;
    int32_t FrontEndState() const { return m_frontEndState; }
    // The current state's step, then the common tail: the runnables; the font test page while its debug
    // flag is set; the captions; the attacker groups' clock; the rumble effects, the game's by the frame
    // time at the creatures' first time scale and the user interface's by the frame time; the file-system
    // manager's poll; with the debug menus on, the dark-gift button's press tells the listeners of a card
    // change on unit 0; the AI timing counters of the frame cleared; twelve line feeds of debug text,
    // which set the frame's debug text apart.
    //
    // A movie state updates the game UI once with no time, then, with the option "PlayMovie" set, plays
    // its movies (each blocks until it ends) and updates every input source and consumes every channel of
    // the game's Input, so that a key held through a movie is no new press in the next state; without it
    // the state plays nothing but moves on all the same.
    void UpdateFrontEnd(float seconds) override;
    // The front end's pages while the main menu shows them, else null.
    FrontEndMenuSystem* FrontEndMenu() const { return m_frontEndMenu.get(); }
    // The next demo movie of the attract loop, from 0.
    int32_t DemoIndex() const { return m_demoIndex; }

    // The storage-card check of state 1: started when the state is entered and updated every frame until
    // it is no longer active, when the logos follow. The saved games' check-card dialog is one.
    class CardCheck {
    public:
        virtual ~CardCheck() = default;
        virtual void Start() = 0;
        virtual void Update(float seconds) = 0;
        virtual void Close() = 0;
        virtual bool IsActive() const = 0;
    };
    // Makes the card check over the game UI's string table; without a maker there is no card to check and
    // state 1 goes straight on to the logos. The maker is MakeCheckMemoryCardDialog until one is set.
    using CardCheckMaker = CardCheck* (*)(vyk::StringTable* table);
    static void SetCardCheckMaker(CardCheckMaker maker);
    // The saved games' check-card dialog as the card check.
    static CardCheck* MakeCheckMemoryCardDialog(vyk::StringTable* table);
    // Makes the program's movie player over the game's movie host, which plays the movies of the folder
    // the settings' "MoviePath" names (else the bundled ones) on the game's device with their sound on the
    // game's mixer. Null: vyk::CreateMoviePlayer; tests put a player of their own in its place.
    using MoviePlayerMaker = vyk::MoviePlayer* (*)(vyk::MovieHost& host, PcSettings& settings);
    static void SetMoviePlayerMaker(MoviePlayerMaker maker);
    // The captions' update and their second per-frame step, run by the tail with the frame time once the
    // caption manager sets it; null: none.
    using CaptionStep = void (*)(float seconds);
    static void SetCaptionStep(CaptionStep step);

private:
    // One frame rendered with nothing in it, on the way out of a level or the card check.
    static void ShowEmptyFrame();

    int32_t m_frontEndState = State_None;
    bool m_levelStarted = false;
    bool m_quitRequested = false;
    bool m_paused = false;
    bool m_frozen = false;
    std::unique_ptr<TempDataHeap> m_tempHeap;
    std::unique_ptr<FrontEndMenuSystem> m_frontEndMenu;
    // The keyboard's console key, made with the first common map wired to a virtual gamepad; it goes with
    // GameDestroy, before the gamepad does.
    std::unique_ptr<ConsoleKeyboardKey> m_consoleKey;
    // The part of a millisecond the main menu's pages have not been given yet.
    float m_menuMillisecondsLeft = 0.0f;
    // Set while the main menu's pages update; a front-end state asked for meanwhile waits until they are done.
    bool m_updatingMainMenu = false;
    std::optional<int32_t> m_stateAfterMainMenu;

    // Level start, region switching and restoring a saved game.
    RestoreCallback m_restoreCallback = nullptr;
    bool m_restorePending = false;
    // The kept script types: the package of the game's camera scripts.
    vyk::RefCountPtr<vyk::Package> m_cameraPackage;

    // The front end's states and their steps.
    void LeaveFrontEndState();
    void EnterFrontEndState();
    void UpdateCardCheck(float seconds);
    void UpdateMainMenu(float seconds);
    void RunMovieState(int32_t state);
    void RunFrontEndTail(float seconds);
    // The movie player of a movie state: made on entry, ended on leaving.
    void BeginMovies();
    void EndMovies();
    // Plays the numbered list in order, stopping after the first movie that does not end normally when
    // asked to; and the demo movie at the demo index, which advances.
    void PlayMovieList(const char* list, bool untilStopped);
    void PlayDemoMovie(const char* list);

    std::unique_ptr<CardCheck> m_cardCheck;
    int32_t m_demoIndex = 0;
    // What the game's own movie player plays through, while it exists.
    std::unique_ptr<vyk::MovieHost> m_movieHost;
};
