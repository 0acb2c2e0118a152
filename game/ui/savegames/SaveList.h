#pragma once

#include <cstdint>

class GameMenu;
class SavedGameMenuList;

// What the save-game dialog and the start-game menu share when they list the saves of unit 0.

// The scene shown behind both menus, and the cell group whose markers "scroll_bar_start" and
// "scroll_bar_end" hold the two ends of a list's scroll bar.
constexpr const char* kOptionScreen = "ui/OptionScreen_01";
// Item rows shown at a time: a full card's list under its prompt, and a list without a prompt.
constexpr int32_t kFullCardRows = 3;
constexpr int32_t kSaveListRows = 6;
// The space between a full card's prompt and its first item (the menu's default is 25).
constexpr float kFullCardPromptGap = 15.0f;
// More saves than this and a new save has no folder left.
constexpr int32_t kMostSaves = 49;

// Shows or hides the option screen in the game UI; nothing without one.
void ShowOptionScreen(bool show);
// Lays out a menu that lists the saves: the rows shown at a time, the scroll bar between the option
// screen's markers (a marker that is missing leaves its end of the bar where the menu had it), and the
// most recent good save selected first (without one the list's first save; without saves the menu's
// first item).
void LayOutSaveList(GameMenu& menu, const SavedGameMenuList& list, int32_t rows);
