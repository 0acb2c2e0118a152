/*
 * Drives the front end's start menu, which offers a new game or a saved one depending on the state
 * of unit 0. Attaching the menu subscribes it to card changes and requests the reading state; each
 * Update applies a requested state and then runs the current one, and a card change leads back to
 * reading. A new game goes through the blocking menu to BlockingModeChosen, a loaded one through
 * the read dialog to GameRead, and both leave the front end. While a format or read dialog runs,
 * the menu is unsubscribed, and the state subscribes it again afterwards.
 */
#include "game/ui/savegames/StartGameMenu.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "game/ui/menu/ReturnMenuItem.h"
#include "game/ui/menu/ReviseBlockingMenu.h"
#include "game/ui/savegames/SaveList.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/region/RegionManager.h"

// True from the menu's construction until LeaveFrontEnd or the destructor; detaching the menu does
// not clear it.
bool StartGameMenuOpen = false;

namespace {

// The front end's state in which a new game starts.
constexpr int32_t kNewGameFrontEndState = 10;

// The game leaves the front end: the in-game HUD, and one empty frame on the render device so that the
// menus do not stay on screen while the game loads.
void LeaveFrontEnd()
{
    if (GameUI* ui = GetGameUI())
        ui->SetMode(GameUI::kModeHUD);
    StartGameMenuOpen = false;
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance()) {
        device->BeginFrame();
        device->EndFrame();
    }
}

} // namespace

NewGameMenuItem::NewGameMenuItem(const vyk::StringTable* table)
    : GameMenuItem(UI::GetString(table, "new_game_menu_item_name"))
{
}

void StartGameMenuState::Exit()
{
    // Empties the menu for the next state. The items must be out before that state replaces the
    // new-game and return items, or the menu would still list items that are gone.
    m_menu->SetPrompt(nullptr);
    m_menu->RemoveAllItems();
    m_menu->SetVisibleRows(0);
    m_menu->SetBlockingMenu(nullptr);
}

void StartGameMenuState::Update(float dt)
{
    // The qualified call runs the base update; an unqualified one would reach
    // StartGameMenu::Update and come back to this state without end.
    m_menu->GameMenu::Update(dt);
}

void StartGameMenuState::ItemChosen(GameMenuItem* item)
{
    // The blocking menu opens first and the listeners hear the choice after. Menu:: is named
    // because StartGameMenu::NotifyItemChosen would hand the item back to this method.
    if (item && item == m_menu->NewGameItem() && m_menu->BlockingMenu())
        m_menu->OpenSubMenu(m_menu->BlockingMenu());
    m_menu->Menu::NotifyItemChosen(item);
}

void StartGameMenuState::BlockingModeChosen()
{
    LeaveFrontEnd();
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->SetFrontEndState(kNewGameFrontEndState);
}

void StartGameMenuState::AddBlockingMenu()
{
    // Each state that offers a new game makes its own blocking menu, and Exit drops it. With the
    // start menu as listener, its choice comes back through StartGameMenu::ItemChosen.
    auto* blocking = new (vyk::AllocKind::Ui) ReviseBlockingMenu(m_menu->GetStringTable());
    m_menu->SetBlockingMenu(blocking);
    blocking->AddListener(m_menu);
    PlaySelectSound(m_menu);
}

void ReadingCardStartGameMenuState::Enter()
{
    GetMenu()->SetPrompt(UI::GetText(GetMenu()->GetStringTable(), "reading_card_menu_prompt"));
    m_timer.Start();
}

void ReadingCardStartGameMenuState::Update(float dt)
{
    // Nothing is asked until the delay has passed. After that a stopped timer lets the question
    // through in each Update, so a status without a case is asked again until it settles.
    if (!m_timer.IsRunning() || m_timer.Elapse(dt, kCardReadingDelay)) {
        StartGameMenu* menu = GetMenu();
        switch (CardStatus()) {
        case vyk::MemoryUnit::kAbsent:
            menu->RequestStateChange(new (vyk::AllocKind::Ui) CardAbsentStartGameMenuState(menu));
            break;
        case vyk::MemoryUnit::kNotFormatted:
            menu->RequestStateChange(new (vyk::AllocKind::Ui) CardNotFormattedStartGameMenuState(menu));
            break;
        case vyk::MemoryUnit::kReady: {
            // Room for a new save decides only the look of the list: both states can start a new
            // game and load a save.
            SavedGameManager* manager = SavedGameManager::Instance();
            if (manager && manager->CanWrite(SavedGameMenuList::kUnit, WString()))
                menu->RequestStateChange(new (vyk::AllocKind::Ui) CardOkStartGameMenuState(menu));
            else
                menu->RequestStateChange(new (vyk::AllocKind::Ui) CardFullStartGameMenuState(menu));
            break;
        }
        default:
            // A unit between states: asked again next frame.
            break;
        }
    }
    StartGameMenuState::Update(dt);
}

void CardAbsentStartGameMenuState::Enter()
{
    StartGameMenu* menu = GetMenu();
    vyk::StringTable* table = menu->GetStringTable();
    menu->SetPrompt(SpaceNeededPrompt(table, "card_absent_menu_prompt"));
    menu->SetNewGameItem(new (vyk::AllocKind::Ui) NewGameMenuItem(table));
    menu->AddItem(menu->NewGameItem());
    menu->SetReturnItem(new (vyk::AllocKind::Ui) ReturnMenuItem(table));
    menu->AddItem(menu->GetReturnItem());
    AddBlockingMenu();
}

CardNotFormattedStartGameMenuState::~CardNotFormattedStartGameMenuState()
{
    // The dialog's menus open over the start menu and its item is listed in it: both go first.
    m_formatDialog.Reset(nullptr, false);
    m_formatItem.Reset(nullptr, false);
}

void CardNotFormattedStartGameMenuState::Enter()
{
    StartGameMenu* menu = GetMenu();
    vyk::StringTable* table = menu->GetStringTable();
    menu->SetPrompt(UI::GetText(table, "card_not_formatted_menu_prompt"));
    m_formatItem.Reset(new (vyk::AllocKind::Ui) FormatCardMenuItem(table), true);
    menu->AddItem(m_formatItem.Get());
    menu->SetNewGameItem(new (vyk::AllocKind::Ui) NewGameMenuItem(table));
    menu->AddItem(menu->NewGameItem());
    menu->SetReturnItem(new (vyk::AllocKind::Ui) ReturnMenuItem(table));
    menu->AddItem(menu->GetReturnItem());
    AddBlockingMenu();
}

void CardNotFormattedStartGameMenuState::Exit()
{
    if (m_formatDialog) {
        // The dialog is taken down while the start menu still has its items, and the zero-length
        // update lets the close take effect now. The object itself goes later, in the destructor.
        m_formatDialog->Close();
        m_formatDialog->Update(0.0f);
        GetMenu()->Subscribe();
    }
    StartGameMenuState::Exit();
}

void CardNotFormattedStartGameMenuState::Update(float dt)
{
    if (m_formatDialog) {
        // Format outcomes can arrive inside this update, so their handlers only close the dialog
        // or request a state; deletion waits until the call has returned.
        m_formatDialog->Update(dt);
        if (!m_formatDialog->IsActive()) {
            m_formatDialog.Reset(nullptr, false);
            GetMenu()->Subscribe();
        }
    }
    StartGameMenuState::Update(dt);
}

void CardNotFormattedStartGameMenuState::ItemChosen(GameMenuItem* item)
{
    if (!item || item != m_formatItem.Get()) {
        StartGameMenuState::ItemChosen(item);
        return;
    }
    StartGameMenu* menu = GetMenu();
    m_formatDialog.Reset(new (vyk::AllocKind::Ui) FormatCardDialog(menu->GetStringTable(), menu), true);
    // The format dialog takes the card notifications while it runs.
    menu->Unsubscribe();
    m_formatDialog->AddListener(this);
    m_formatDialog->Start();
}

void CardNotFormattedStartGameMenuState::FormatCancelled(FormatCardDialog* /*dialog*/)
{
    m_formatDialog->Close();
}

void CardNotFormattedStartGameMenuState::CardFormatted(FormatCardDialog* /*dialog*/)
{
    // The dialog is not closed here: the state change calls Exit, which takes it down and
    // subscribes the menu before the reading state starts.
    GetMenu()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(GetMenu()));
}

void CardNotFormattedStartGameMenuState::FormatFailed(FormatCardDialog* /*dialog*/)
{
    GetMenu()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(GetMenu()));
}

CardListStartGameMenuState::~CardListStartGameMenuState()
{
    // The dialog's menus open over the start menu, and the listed items leave it as they go.
    m_readDialog.Reset(nullptr, false);
    m_list.Reset(nullptr, false);
}

void CardListStartGameMenuState::ShowList(int32_t rows)
{
    StartGameMenu* menu = GetMenu();
    vyk::StringTable* table = menu->GetStringTable();
    menu->SetNewGameItem(new (vyk::AllocKind::Ui) NewGameMenuItem(table));
    menu->NewGameItem()->SetText(UI::GetString(table, "new_game_2_menu_item_name"));
    menu->AddItem(menu->NewGameItem());
    m_list.Reset(new (vyk::AllocKind::Ui) SavedGameMenuList, true);
    // A failed scan asks for the reading state, but the list is still finished, so the menu is
    // whole until the next Update makes the change.
    if (!m_list->Fill(*menu))
        menu->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(menu));
    menu->SetReturnItem(new (vyk::AllocKind::Ui) ReturnMenuItem(table));
    menu->GetReturnItem()->SetText(UI::GetString(table, "return_2_menu_item_name"));
    menu->AddItem(menu->GetReturnItem());
    LayOutSaveList(*menu, *m_list, rows);
    AddBlockingMenu();
}

void CardListStartGameMenuState::Exit()
{
    if (m_readDialog) {
        m_readDialog->Close();
        m_readDialog->Update(0.0f);
        EndReadDialog();
    }
    StartGameMenuState::Exit();
}

void CardListStartGameMenuState::Update(float dt)
{
    if (m_readDialog) {
        m_readDialog->Update(dt);
        if (!m_readDialog->IsActive())
            EndReadDialog();
    }
    StartGameMenuState::Update(dt);
}

void CardListStartGameMenuState::ItemChosen(GameMenuItem* item)
{
    const SaveSlotInfo* save = m_list ? m_list->RecordOf(item) : nullptr;
    if (!save) {
        StartGameMenuState::ItemChosen(item);
        return;
    }
    // A save that cannot be read is listed, not loaded.
    if (save->status != kSaveSlotOk)
        return;
    StartGameMenu* menu = GetMenu();
    m_readDialog.Reset(new (vyk::AllocKind::Ui) ReadGameDialog(menu->GetStringTable(), menu, save->folder.name), true);
    // The read dialog takes the card notifications while it runs.
    menu->Unsubscribe();
    m_readDialog->AddListener(this);
    m_readDialog->Start();
}

void CardListStartGameMenuState::GameRead(ReadGameDialog* /*dialog*/)
{
    LeaveFrontEnd();
    // Queued behind the region work already asked for; the region manager has the hook restore the game
    // when it comes to it.
    if (vyk::RegionManager* regions = vyk::RegionManager::Instance())
        regions->QueueRestoreSavedGame();
}

void CardListStartGameMenuState::ReadFailed(ReadGameDialog* /*dialog*/)
{
    GetMenu()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(GetMenu()));
}

void CardListStartGameMenuState::EndReadDialog()
{
    m_readDialog.Reset(nullptr, false);
    // A menu that stopped listening for the dialog listens again, or card changes would not reach it.
    GetMenu()->Subscribe();
}

void CardFullStartGameMenuState::Enter()
{
    StartGameMenu* menu = GetMenu();
    menu->SetPrompt(SpaceNeededPrompt(menu->GetStringTable(), "card_full_menu_prompt"));
    menu->m_promptGap = kFullCardPromptGap;
    ShowList(kFullCardRows);
}

void CardOkStartGameMenuState::Enter()
{
    ShowList(kSaveListRows);
}

StartGameMenu::StartGameMenu(vyk::StringTable* table) : GameMenu(table)
{
    StartGameMenuOpen = true;
    // Update and NotifyItemChosen use m_current without a test, so a state has to be in place from
    // the start.
    m_current.Reset(new (vyk::AllocKind::Ui) NoneStartGameMenuState(this), true);
    m_current->Enter();
}

StartGameMenu::~StartGameMenu()
{
    StartGameMenuOpen = false;
    // No Exit runs here, so the order does the work: notifications stop first, then the states go,
    // taking their dialogs and items with them, and last the blocking menu and the items the menu
    // itself owns.
    Unsubscribe();
    m_pending.Reset(nullptr, false);
    m_current.Reset(nullptr, false);
    m_blockingMenu.Reset(nullptr, false);
    m_returnItem.Reset(nullptr, false);
    m_newGameItem.Reset(nullptr, false);
}

void StartGameMenu::AttachToParent(Menu* parent)
{
    GameMenu::AttachToParent(parent);
    ShowOptionScreen(true);
    // Subscribed at once, though the reading state starts only with the next Update, so a card
    // change in between is heard too.
    Subscribe();
    RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(this));
}

void StartGameMenu::DetachFromParent()
{
    ShowOptionScreen(false);
    // The none state is entered by the next Update; until then the items stay in the menu and the
    // subscription stays.
    RequestStateChange(new (vyk::AllocKind::Ui) NoneStartGameMenuState(this));
    GameMenu::DetachFromParent();
}

void StartGameMenu::NotifyItemChosen(GameMenuItem* item)
{
    m_current->ItemChosen(item);
}

void StartGameMenu::Update(float dt)
{
    ApplyPendingState();
    m_current->Update(dt);
}

void StartGameMenu::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/)
{
    // AddBlockingMenu makes this menu the blocking menu's listener; whichever item is chosen there
    // starts the new game.
    BlockingModeChosen();
}

void StartGameMenu::BlockingModeChosen()
{
    m_current->BlockingModeChosen();
}

void StartGameMenu::MemoryCardChanged(int32_t unit)
{
    if (unit != 0)
        return;
    // An open sub-menu belongs to the state that is about to be left; one that is not a GameMenu
    // is left alone.
    if (auto* open = dynamic_cast<GameMenu*>(SubMenu()))
        open->Close();
    RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardStartGameMenuState(this));
}

void StartGameMenu::ApplyPendingState()
{
    if (!m_pending)
        return;
    // Moving the request out first leaves m_pending free for one made by Exit or Enter, such as a
    // list whose scan fails; that one waits for the next Update.
    vyk::OwningPointer<StartGameMenuState> taken = std::move(m_pending);
    const bool wasIdle = m_current->IsIdle();
    m_current->Exit();
    m_current = std::move(taken);
    m_current->Enter();
    ClearButtons();
    // Unsubscribing comes after Exit, since the format and list states may subscribe again there,
    // and a request made meanwhile keeps the subscription. Leaving idle runs NotifyOpened once;
    // between two states that are not idle neither branch runs.
    if (!wasIdle && m_current->IsIdle() && !m_pending)
        Unsubscribe();
    else if (wasIdle && !m_current->IsIdle())
        NotifyOpened();
}

void StartGameMenu::Subscribe()
{
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->vyk::GenericNotifier<GameSpecificListener>::AddListener(this);
}

void StartGameMenu::Unsubscribe()
{
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->vyk::GenericNotifier<GameSpecificListener>::RemoveListener(this);
}

bool StartGameMenu::IsSubscribed() const
{
    const GameSpecificBase* hook = GameSpecificBase::Instance();
    return hook && hook->vyk::GenericNotifier<GameSpecificListener>::HasListener(this);
}

void StartGameMenu::SetReturnItem(ReturnMenuItem* item)
{
    m_returnItem.Reset(item, true);
}

void StartGameMenu::SetBlockingMenu(ReviseBlockingMenu* menu)
{
    // Exit passes null, which drops the blocking menu of the state being left.
    m_blockingMenu.Reset(menu, true);
}
