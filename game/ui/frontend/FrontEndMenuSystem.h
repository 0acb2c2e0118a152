#pragma once

#include <cstdint>

class GameMenu;
class SavedGameData;

// The PC's menu pages: the front end's (main menu, options, extras, quit; the start-game menu starts a new
// or a saved game by itself) or, built with 0, the pause pages shown over the game (resume, options, back to the
// main menu). Update answers what the player chose.
class FrontEndMenuSystem {
public:
    // Update's answers; any other value means the pages are still open.
    // Quit on the front end; back to the main menu on the pause pages.
    static constexpr int32_t kQuit = 3;
    static constexpr int32_t kMainMenu = 3;
    static constexpr int32_t kLogoMovies = 5;
    static constexpr int32_t kCreditsMovie = 6;
    static constexpr int32_t kTrailerMovie = 7;
    static constexpr int32_t kResume = 8;

    explicit FrontEndMenuSystem(int32_t frontEnd);
    ~FrontEndMenuSystem();
    FrontEndMenuSystem(const FrontEndMenuSystem&) = delete;
    FrontEndMenuSystem& operator=(const FrontEndMenuSystem&) = delete;

    // One frame of the pages; the time is in whole milliseconds.
    int32_t Update(int32_t milliseconds);
    // The time Update was given since the player last touched a control: any digital channel of the
    // game's Input down or pressed at an update starts it again.
    int32_t IdleMilliseconds() const { return m_idleMilliseconds; }
    // Frees the pages; called before deletion.
    void Shutdown();
    // The options page takes a restored game's options, as choosing its rows would.
    void RestoreFromGame(const SavedGameData& game);
    // The page the player is on: the innermost open menu; null without pages.
    const GameMenu* OpenPage() const;

private:
    struct Pages;

    Pages* m_pages = nullptr;
    int32_t m_idleMilliseconds = 0;
};
