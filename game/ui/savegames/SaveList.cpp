/*
 * Shows the scene behind the save lists and fits a menu to the list it holds. The scroll bar ends
 * come from markers in that scene's cell group; without a cell manager or the group the bar is
 * left alone and the selection is still set.
 */
#include "game/ui/savegames/SaveList.h"

#include "game/ui/GameUI.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/SavedGameMenuList.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellMarker.h"
#include "vykSys/text/Symbol.h"

void ShowOptionScreen(bool show)
{
    if (GameUI* ui = GetGameUI())
        ui->ShowScene(show ? 1 : 0, vyk::String::FromText(kOptionScreen));
}

void LayOutSaveList(GameMenu& menu, const SavedGameMenuList& list, int32_t rows)
{
    menu.SetVisibleRows(rows);
    vyk::RefCountPtr<vyk::CellGroup> group;
    if (vyk::CellManager* cells = vyk::CellManager::Instance())
        group = cells->GetCellGroup(vyk::Symbol::FromText(kOptionScreen));
    if (group) {
        if (const vyk::CellMarker* start = group->FindMarker(vyk::Symbol::FromText("scroll_bar_start")))
            menu.SetScrollBarStart(start->transform);
        if (const vyk::CellMarker* end = group->FindMarker(vyk::Symbol::FromText("scroll_bar_end")))
            menu.SetScrollBarEnd(end->transform);
    }
    // The initial item is set before the reset, so that the reset selects it; callers add their
    // items first.
    menu.SetInitialItem(list.MostRecentItem());
    menu.ResetSelection();
}
