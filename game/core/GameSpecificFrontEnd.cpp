#include "game/core/GameSpecific.h"

#include "game/ai/combat/MobMgr.h"
#include "game/ai/states/CrowdControl.h"
#include "game/core/GameDebugMenus.h"
#include "game/input/Input.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "game/ui/GameUI.h"
#include "game/ui/frontend/FrontEndCheatCodeListener.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/savegames/CheckMemoryCardDialog.h"
#include "platform/audio/AudioMixer.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/GameBase.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/movie/MoviePlayer.h"
#include "vykRender/movie/PcMovieHost.h"
#include "vykRender/pc/PcFrameDevice.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocLog.h"

#include <optional>
#include <thread>
#include <utility>

namespace {

GameSpecific::CardCheckMaker s_cardCheckMaker = &GameSpecific::MakeCheckMemoryCardDialog;
GameSpecific::MoviePlayerMaker s_moviePlayerMaker = nullptr;
GameSpecific::CaptionStep s_captionStep = nullptr;

// What a movie state plays: a numbered list in order; the intro list, which stops at the first movie that
// does not end normally; the title screen's movie after its wait; one movie; the demo movie at the index.
enum class Movies { List, IntroList, Title, Single, Demo };

// A movie state: the allocation log's mark while it runs (its end marked "Exit <mark>"; the trailers and
// the teaser have none), what it plays, the option or list that names it, and the state that follows.
struct MovieState {
    int32_t state;
    const char* mark;
    Movies movies;
    const char* option;
    int32_t next;
};

constexpr MovieState kMovieStates[] = {
    {GameSpecific::State_LogoMovies, "State_LogoMovies", Movies::List, "LogoMovie%1d", GameSpecific::State_MainMenu},
    {GameSpecific::State_TitleScreen, "State_TitleScreen", Movies::Title, "TitleScreenMovie",
     GameSpecific::State_MainMenu},
    {GameSpecific::State_DW2TrailerMovie, nullptr, Movies::Single, "DW2TrailerMovie", GameSpecific::State_MainMenu},
    {GameSpecific::State_TrailerMovie, nullptr, Movies::Single, "TrailerMovie", GameSpecific::State_MainMenu},
    {GameSpecific::State_TeaserMovie, nullptr, Movies::Single, "TeaserMovie", GameSpecific::State_MainMenu},
    {GameSpecific::State_CreditsMovie, "State_CreditsMovie", Movies::Single, "CreditsMovie",
     GameSpecific::State_MainMenu},
    {GameSpecific::State_DemoMovies, "State_DemoMovies", Movies::Demo, "DemoMovie%1d", GameSpecific::State_TitleScreen},
    // The intro leads into the game: the load of its level enters the in-game state.
    {GameSpecific::State_IntroMovies, "State_IntroMovies", Movies::IntroList, "IntroMovie%1d",
     GameSpecific::State_InGame},
    {GameSpecific::State_OutroMovies, "State_OutroMovies", Movies::List, "OutroMovie%1d",
     GameSpecific::State_TitleScreen},
};

const MovieState* FindMovieState(int32_t state)
{
    for (const MovieState& entry : kMovieStates)
        if (entry.state == state)
            return &entry;
    return nullptr;
}

// The movie the numbered list's option of that number names; empty when the option is empty or missing.
vyk::String MovieListEntry(const char* list, int32_t number)
{
    constexpr uint32_t kOptionNameSize = 64;
    vyk::String option;
    option.Format(kOptionNameSize, list, number);
    return Args::GetString(option.CText(), Args::EmptyString);
}

// The count of a numbered list: the options from 1 on that are set, up to the first that is not.
int32_t MovieListCount(const char* list)
{
    int32_t count = 0;
    while (count < GameSpecific::kMaxListMovies && !MovieListEntry(list, count + 1).IsEmpty())
        ++count;
    return count;
}

// Plays one movie to its end; the player reports a movie it cannot play.
int32_t PlayMovie(const vyk::String& name)
{
    vyk::MoviePlayer* player = vyk::MoviePlayer::Instance();
    if (!player) {
        DebugPrint("GameSpecific::UpdateFrontEnd: there is no movie player to play '%s'\n", name.CText());
        return vyk::MoviePlayback::kFailed;
    }
    return player->Play(name);
}

// The folder the game's movies are in: the one the settings name, else the data folder's.
vyk::String MovieFolder()
{
    const vyk::String& configured = vyk::PosixArgs::MoviePath();
    return configured.IsEmpty() ? vyk::DataFolder() + "/movies" : configured;
}

// The game's movie host: the movies shown on the game's PC device (without one the frames are only
// timed), their sound on the sound back end's mixer (without one they are silent).
std::unique_ptr<vyk::MovieHost> MakeGameMovieHost()
{
    static vyk::AudioMixer silence;
    vyk::AudioMixer* mixer = SND_GetMixer();
    const vyk::GameBase* game = vyk::GameBase::Instance();
    vyk::FrameDevice* frame = game ? game->RenderDevice() : nullptr;
    const auto* pc = dynamic_cast<const vyk::PcFrameDevice*>(frame);
    return std::unique_ptr<vyk::MovieHost>(new (vyk::AllocKind::VykRender) vyk::PcMovieHost(
        pc ? pc->Device() : nullptr, frame, vyk::RenderDevice::Instance(), mixer ? *mixer : silence, MovieFolder()));
}

} // namespace

namespace {

// The check-card dialog, which looks at save unit 0 and shows what keeps a game from being saved there.
class CheckMemoryCardCheck final : public GameSpecific::CardCheck {
public:
    static void* operator new(size_t size) { return ::operator new(size, vyk::AllocKind::Ui); }
    static void operator delete(void* block) { ::operator delete(block); }

    explicit CheckMemoryCardCheck(vyk::StringTable* table) : m_dialog(table) {}

    void Start() override { m_dialog.Start(); }
    void Update(float seconds) override { m_dialog.Update(seconds); }
    void Close() override { m_dialog.Close(); }
    bool IsActive() const override { return m_dialog.IsActive(); }

private:
    CheckMemoryCardDialog m_dialog;
};

} // namespace

GameSpecific::CardCheck* GameSpecific::MakeCheckMemoryCardDialog(vyk::StringTable* table)
{
    return new CheckMemoryCardCheck(table);
}

void GameSpecific::SetCardCheckMaker(CardCheckMaker maker)
{
    s_cardCheckMaker = maker;
}

void GameSpecific::SetMoviePlayerMaker(MoviePlayerMaker maker)
{
    s_moviePlayerMaker = maker;
}

void GameSpecific::SetCaptionStep(CaptionStep step)
{
    s_captionStep = step;
}

void GameSpecific::SetFrontEndState(int32_t state)
{
    if (m_updatingMainMenu) {
        m_stateAfterMainMenu = state;
        return;
    }
    LeaveFrontEndState();
    m_frontEndState = state;
    if (state <= kLastState)
        EnterFrontEndState();
}

void GameSpecific::LeaveFrontEndState()
{
    switch (m_frontEndState) {
    case State_None:
    case State_InGame:
        break;
    case State_CheckCard:
        if (m_cardCheck) {
            m_cardCheck->Close();
            // One empty frame, then the update that tears the closed dialog down.
            ShowEmptyFrame();
            m_cardCheck->Update(0.0f);
            m_cardCheck.reset();
        }
        break;
    case State_MainMenu:
        if (GameUI* ui = GetGameUI())
            ui->ShowFrontEndScene(true);
        if (m_frontEndMenu)
            m_frontEndMenu->Shutdown();
        m_frontEndMenu.reset();
        Remove(CheatCodeListener());
        break;
    default:
        if (FindMovieState(m_frontEndState))
            EndMovies();
        break;
    }
}

void GameSpecific::EnterFrontEndState()
{
    GameUI* ui = GetGameUI();
    switch (m_frontEndState) {
    case State_CheckCard:
        // The card check keeps the mode it finds.
        m_levelStarted = true;
        if (s_cardCheckMaker) {
            m_cardCheck.reset(s_cardCheckMaker(ui ? ui->GetStringTable().Get() : nullptr));
            m_cardCheck->Start();
        }
        return;
    case State_MainMenu:
        if (ui) {
            ui->SetMode(GameUI::kModeNone);
            ui->ShowFrontEndScene(false);
        }
        m_menuMillisecondsLeft = 0.0f;
        m_frontEndMenu.reset(new (vyk::AllocKind::Ui) FrontEndMenuSystem(1));
        // It runs with the hook's runnables while the menu shows.
        Add(CheatCodeListener());
        return;
    case State_InGame:
        if (ui)
            ui->SetMode(GameUI::kModeHUD);
        return;
    default:
        if (FindMovieState(m_frontEndState))
            BeginMovies();
        if (ui)
            ui->SetMode(GameUI::kModeNone);
        return;
    }
}

void GameSpecific::BeginMovies()
{
    EndMovies();
    PcSettings* settings = PcSettings::Instance();
    if (!settings) {
        DebugPrint("GameSpecific::SetFrontEndState: there are no PC settings to play movies with\n");
        return;
    }
    m_movieHost = MakeGameMovieHost();
    (s_moviePlayerMaker ? s_moviePlayerMaker : vyk::CreateMoviePlayer)(*m_movieHost, *settings);
}

void GameSpecific::EndMovies()
{
    vyk::DestroyMoviePlayer();
    m_movieHost.reset();
}

void GameSpecific::UpdateFrontEnd(float seconds)
{
    switch (m_frontEndState) {
    case State_CheckCard:
        UpdateCardCheck(seconds);
        break;
    case State_MainMenu:
        UpdateMainMenu(seconds);
        break;
    default:
        if (FindMovieState(m_frontEndState))
            RunMovieState(m_frontEndState);
        break;
    }
    RunFrontEndTail(seconds);
    CrowdControl::Update(seconds);
}

void GameSpecific::UpdateCardCheck(float seconds)
{
    if (m_cardCheck)
        m_cardCheck->Update(seconds);
    if (!m_cardCheck || !m_cardCheck->IsActive())
        SetFrontEndState(State_LogoMovies);
}

void GameSpecific::UpdateMainMenu(float seconds)
{
    if (!m_frontEndMenu)
        return;
    m_menuMillisecondsLeft += seconds * 1000.0f;
    const auto milliseconds = static_cast<int32_t>(m_menuMillisecondsLeft);
    m_menuMillisecondsLeft -= static_cast<float>(milliseconds);
    // A state asked for while the pages update (the start-game menu starting a new game) is entered once
    // they are done: entering it deletes the pages.
    m_updatingMainMenu = true;
    const int32_t result = m_frontEndMenu->Update(milliseconds);
    m_updatingMainMenu = false;
    if (m_stateAfterMainMenu) {
        SetFrontEndState(*std::exchange(m_stateAfterMainMenu, std::nullopt));
        return;
    }
    switch (result) {
    case FrontEndMenuSystem::kQuit:
        m_frontEndMenu->Shutdown();
        m_frontEndMenu.reset();
        RequestQuit();
        return;
    case FrontEndMenuSystem::kLogoMovies:
        SetFrontEndState(State_LogoMovies);
        return;
    case FrontEndMenuSystem::kCreditsMovie:
        SetFrontEndState(State_CreditsMovie);
        return;
    case FrontEndMenuSystem::kTrailerMovie:
        SetFrontEndState(State_DW2TrailerMovie);
        return;
    default:
        break;
    }
    if (m_frontEndMenu->IdleMilliseconds() >= kMenuIdleMilliseconds)
        SetFrontEndState(State_DemoMovies);
}

void GameSpecific::RunMovieState(int32_t state)
{
    const MovieState& entry = *FindMovieState(state);
    if (GameUI* ui = GetGameUI())
        ui->UpdateTree(0.0f);
    if (entry.mark)
        vyk::AllocLog::Mark(entry.mark);
    if (Args::GetInt("PlayMovie", 0) != 0) {
        switch (entry.movies) {
        case Movies::List:
        case Movies::IntroList:
            PlayMovieList(entry.option, entry.movies == Movies::IntroList);
            break;
        case Movies::Title:
            if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
                sounds->Update();
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + kTitleScreenWait);
            [[fallthrough]];
        case Movies::Single:
            if (const vyk::String name = Args::GetString(entry.option, Args::EmptyString); !name.IsEmpty())
                PlayMovie(name);
            break;
        case Movies::Demo:
            PlayDemoMovie(entry.option);
            break;
        }
        // A key held through the movies is no new press in the next state.
        vyk::ChannelSource::UpdateAll();
        Input::Instance()->LatchAll();
    }
    if (entry.next == State_InGame)
        LoadRegion(Args::GetString("Level", Args::EmptyString));
    else
        SetFrontEndState(entry.next);
    if (entry.mark) {
        vyk::String exit = vyk::String::FromText("Exit ");
        exit.AppendCText(entry.mark);
        vyk::AllocLog::Mark(exit.CText());
    }
}

void GameSpecific::PlayMovieList(const char* list, bool untilStopped)
{
    const int32_t count = MovieListCount(list);
    for (int32_t number = 1; number <= count; ++number)
        if (PlayMovie(MovieListEntry(list, number)) != vyk::MoviePlayback::kEnded && untilStopped)
            return;
}

void GameSpecific::PlayDemoMovie(const char* list)
{
    const int32_t count = MovieListCount(list);
    if (count == 0)
        return;
    // The index may have outlived a shorter list.
    if (m_demoIndex >= count)
        m_demoIndex = 0;
    PlayMovie(MovieListEntry(list, m_demoIndex + 1));
    m_demoIndex = (m_demoIndex + 1) % count;
}

void GameSpecific::RunFrontEndTail(float seconds)
{
    GameSpecificSceneBase::UpdateFrontEnd(seconds);
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::DisplayRenderedFontTest))
        DrawFontTestPage();
    if (s_captionStep)
        s_captionStep(seconds);
    MobMgr::AdvanceClock(seconds);
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    RumbleManager::Update(tick ? seconds * tick->CreatureTimeScales()[0] : seconds, seconds);
    if (vyk::FileSystemManager* files = vyk::FileSystemManager::Instance())
        files->Poll();
    constexpr int32_t kDarkGiftButton = 115;
    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::EnableDebugMenus) &&
        (Input::Instance()->Digital(kDarkGiftButton) & vyk::DigitalPressed))
        NotifyCardEvent(0);
    ClearAITimingFrame();
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->PrintLine("\n\n\n\n\n\n\n\n\n\n\n\n");
}
