#include "game/ui/frontend/FrontEndMenuSystem.h"

#include "game/input/Input.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/MainMenu.h"
#include "game/ui/menu/OptionsMenu.h"
#include "game/ui/menu/PauseMenu.h"
#include "game/ui/menu/ReturnMenuItem.h"
#include "game/ui/menu/YesNoMenu.h"
#include "vykFile/tables/StringTable.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/math/Vec3.h"

#include <algorithm>
#include <climits>

namespace {

// Where every page puts its top left corner, in menu space.
constexpr float kPageLeft = -0.5f;
constexpr float kPageTop = 0.5f;

// What a chosen item answers from Update.
struct ItemResult {
    GameMenuItem* item;
    int32_t result;
};

// What the game UI holds of the pages: a child that draws them and has nothing of its own to update. The
// pages take their frames from FrontEndMenuSystem::Update alone; as children of the game UI, whose tree the
// camera view updates every frame too, they would read each press twice.
class PagesView final : public Component {
public:
    static void* operator new(size_t size) { return ::operator new(size, vyk::AllocKind::Ui); }
    static void operator delete(void* block) { ::operator delete(block); }

    explicit PagesView(Component& pages) : m_pages(pages) { SetVisible(true); }

    void Draw() override { m_pages.DrawTree(); }

private:
    Component& m_pages;
};

bool AnyControlTouched()
{
    const Input* input = Input::Instance();
    for (int32_t channel = 0; channel < Input::kDigitalCount; ++channel)
        if (input->Digital(channel) & (vyk::DigitalDown | vyk::DigitalPressed))
            return true;
    return false;
}

} // namespace

// The pages of one kind, the menus' listener, and the result waiting for Update. The front end: the main
// menu (start game, options, extras, quit) with the start-game menu, which starts a game by itself, the
// extras (three movies) and the quit confirmation, over the front end's scene, which shows while they do. The pause pages: the pause menu (resume, save game,
// options, main menu) with the main menu's confirmation. Each confirmation asks its own question. The root page refuses to be cancelled on the front end; backing
// out of the pause menu resumes.
struct FrontEndMenuSystem::Pages final : public MenuListener {
    explicit Pages(vyk::StringTable* table, bool frontEnd);
    ~Pages() override;

    static void* operator new(size_t size) { return ::operator new(size, vyk::AllocKind::Ui); }
    static void operator delete(void* block) { ::operator delete(block); }

    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    bool CanCancel(Menu* menu) override { return menu != root || !frontEnd; }
    void Cancelled(Menu* menu) override;

    void BuildFrontEnd(vyk::StringTable* table);
    void BuildPausePages(vyk::StringTable* table);
    // Keeps the item, to delete it with the pages.
    GameMenuItem* Own(GameMenuItem* item);
    // A new plain item of the key's text, kept.
    GameMenuItem* ResultItem(vyk::StringTable* table, const char* key);
    // Shows the pages in the game UI, which draws them through the view, when there is one.
    void AttachToGameUI();

    bool frontEnd;
    int32_t result = 0;
    GameMenu* root = nullptr;
    PagesView* view = nullptr;
    // The front end's.
    MainMenu* main = nullptr;
    GameMenu* extras = nullptr;
    // The pause pages'.
    PauseMenu* pause = nullptr;
    // Both kinds'.
    OptionsMenu options;
    YesNoMenu confirm;
    vyk::Array<GameMenuItem*> ownedItems{vyk::AllocKind::Ui};
    vyk::Array<ItemResult> results{vyk::AllocKind::Ui};
};

FrontEndMenuSystem::Pages::Pages(vyk::StringTable* table, bool frontEndPages)
    : frontEnd(frontEndPages), options(table), confirm(table)
{
    if (frontEnd)
        BuildFrontEnd(table);
    else
        BuildPausePages(table);
    root->AddListener(this);
    confirm.AddListener(this);
    vyk::Matrix corner;
    corner.SetTranslation(vyk::Vec3{kPageLeft, kPageTop, 0.0f});
    for (GameMenu* page : {root, static_cast<GameMenu*>(&options), static_cast<GameMenu*>(&confirm), extras,
                           main ? static_cast<GameMenu*>(main->GetStartGameMenu()) : nullptr}) {
        if (page)
            page->SetTransform(corner);
    }
    AttachToGameUI();
    root->Open();
}

void FrontEndMenuSystem::Pages::BuildFrontEnd(vyk::StringTable* table)
{
    main = new (vyk::AllocKind::Ui) MainMenu(table);
    extras = new (vyk::AllocKind::Ui) GameMenu(table);
    root = main;
    main->AddItem(Own(new (vyk::AllocKind::Ui) SubMenuItem(UI::GetString(table, "options_menu_item_name"), &options)));
    main->AddItem(Own(new (vyk::AllocKind::Ui) SubMenuItem(UI::GetString(table, "extras_menu_item_name"), extras)));
    main->AddItem(Own(new (vyk::AllocKind::Ui) SubMenuItem(UI::GetString(table, "quit_menu_item_name"), &confirm)));
    results.Add({confirm.YesItem(), kQuit});
    confirm.SetPrompt(UI::GetText(table, "confirm_quit_menu_prompt"));
    for (const ItemResult& movie : {ItemResult{ResultItem(table, "intro_movie_menu_item_name"), kLogoMovies},
                                    ItemResult{ResultItem(table, "credits_movie_menu_item_name"), kCreditsMovie},
                                    ItemResult{ResultItem(table, "trailer_movie_menu_item_name"), kTrailerMovie}}) {
        extras->AddItem(movie.item);
        results.Add(movie);
    }
    extras->AddItem(Own(new (vyk::AllocKind::Ui) ReturnMenuItem(table)));
    extras->AddListener(this);
}

void FrontEndMenuSystem::Pages::BuildPausePages(vyk::StringTable* table)
{
    pause = new (vyk::AllocKind::Ui) PauseMenu(table);
    root = pause;
    results.Add({pause->ResumeItem(), kResume});
    pause->AddItem(Own(new (vyk::AllocKind::Ui) SubMenuItem(UI::GetString(table, "options_menu_item_name"), &options)));
    pause->AddItem(
        Own(new (vyk::AllocKind::Ui) SubMenuItem(UI::GetString(table, "main_menu_menu_item_name"), &confirm)));
    results.Add({confirm.YesItem(), kMainMenu});
    // Leaving for the main menu drops the game as it stands: the question says so.
    confirm.SetPrompt(UI::GetText(table, "confirm_main_menu_menu_prompt"));
}

GameMenuItem* FrontEndMenuSystem::Pages::Own(GameMenuItem* item)
{
    ownedItems.Add(item);
    return item;
}

GameMenuItem* FrontEndMenuSystem::Pages::ResultItem(vyk::StringTable* table, const char* key)
{
    return Own(new (vyk::AllocKind::Ui) GameMenuItem(UI::GetString(table, key)));
}

FrontEndMenuSystem::Pages::~Pages()
{
    if (frontEnd)
        if (GameUI* ui = GetGameUI())
            ui->ShowFrontEndScene(false);
    delete view;
    // Sub-menus first: each leaves its parent's children as it goes.
    options.DetachFromParent();
    confirm.DetachFromParent();
    if (extras)
        extras->DetachFromParent();
    delete extras;
    delete main;
    delete pause;
    for (GameMenuItem* item : ownedItems)
        delete item;
}

void FrontEndMenuSystem::Pages::AttachToGameUI()
{
    GameUI* ui = GetGameUI();
    if (!ui)
        return;
    view = new PagesView(*root);
    ui->AddChild(view);
    root->AttachToUI(ui);
    // The front end's scene stands behind its pages while they show.
    if (frontEnd)
        ui->ShowFrontEndScene(true);
}

void FrontEndMenuSystem::Pages::ItemChosen(Menu* menu, GameMenuItem* item)
{
    if (menu == &confirm && item == confirm.NoItem()) {
        confirm.Close();
        return;
    }
    for (const ItemResult& entry : results) {
        if (entry.item == item)
            result = entry.result;
    }
}

void FrontEndMenuSystem::Pages::Cancelled(Menu* menu)
{
    if (menu == pause)
        result = kResume;
}

FrontEndMenuSystem::FrontEndMenuSystem(int32_t frontEnd)
{
    // The game UI's table; without a game UI (a test's pages) the table of the same name.
    vyk::RefCountPtr<vyk::StringTable> table;
    if (GameUI* ui = GetGameUI())
        table = ui->GetStringTable();
    else if (vyk::StringTableManager* tables = vyk::StringTableManager::Instance())
        tables->Get(table, vyk::Symbol::FromText(GameUI::kStringTableName));
    m_pages = new Pages(table.Get(), frontEnd != 0);
}

FrontEndMenuSystem::~FrontEndMenuSystem()
{
    Shutdown();
}

int32_t FrontEndMenuSystem::Update(int32_t milliseconds)
{
    if (!m_pages)
        return 0;
    milliseconds = std::max(milliseconds, 0);
    m_pages->root->UpdateTree(float(milliseconds) / 1000.0f);
    if (AnyControlTouched())
        m_idleMilliseconds = 0;
    else
        m_idleMilliseconds = int32_t(std::min<int64_t>(int64_t(m_idleMilliseconds) + milliseconds, INT32_MAX));
    const int32_t result = m_pages->result;
    m_pages->result = 0;
    return result;
}

void FrontEndMenuSystem::Shutdown()
{
    delete m_pages;
    m_pages = nullptr;
}

void FrontEndMenuSystem::RestoreFromGame(const SavedGameData& game)
{
    if (m_pages)
        m_pages->options.RestoreFromGame(game);
}

const GameMenu* FrontEndMenuSystem::OpenPage() const
{
    if (!m_pages)
        return nullptr;
    const Menu* page = m_pages->root;
    while (page->SubMenu())
        page = page->SubMenu();
    return dynamic_cast<const GameMenu*>(page);
}
