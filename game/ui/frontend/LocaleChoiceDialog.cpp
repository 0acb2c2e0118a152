/*
 * Runs a menu whose rows stand for locales and passes a chosen row's symbol to the listener.
 * AddLocale grows the locale and item arrays together, so one index serves both and the menu's
 * rows; SelectLocale, SelectedLocale and ItemChosen depend on that.
 */
#include "game/ui/frontend/LocaleChoiceDialog.h"

#include "game/ui/component/UI.h"
#include "game/ui/menu/GameMenuItem.h"

LocaleChoiceDialog::LocaleChoiceDialog(LocaleChoiceDialogListener* listener)
    : m_listener(listener), m_locales(vyk::AllocKind::Ui), m_items(vyk::AllocKind::Ui)
{
    m_menu.AddListener(this);
}

LocaleChoiceDialog::~LocaleChoiceDialog()
{
    // The menu lets go of the items before they are deleted, as it is a member and outlives this
    // body.
    m_menu.RemoveAllItems();
    for (GameMenuItem* item : m_items)
        delete item;
}

void LocaleChoiceDialog::AddLocale(const vyk::Symbol& symbol, const vyk::String& displayName,
                                   const vyk::Symbol& model)
{
    m_locales.Add({symbol, displayName, model});
    GameMenuItem* item = new (vyk::AllocKind::Ui) GameMenuItem(displayName);
    m_items.Add(item);
    m_menu.AddItem(item);
}

bool LocaleChoiceDialog::SelectLocale(const vyk::Symbol& symbol)
{
    for (int32_t i = 0; i < m_locales.Count(); ++i) {
        if (m_locales[i].symbol == symbol) {
            m_menu.SetInitialItem(m_items[i]);
            m_menu.Select(i);
            return true;
        }
    }
    return false;
}

void LocaleChoiceDialog::Show(UI* ui)
{
    if (ui)
        ui->AddChild(&m_menu);
    m_menu.Open();
}

void LocaleChoiceDialog::Close()
{
    m_menu.Close();
    if (Component* parent = m_menu.Parent())
        parent->RemoveChild(&m_menu);
}

void LocaleChoiceDialog::Update(float dt)
{
    if (m_closeRequested) {
        // Cleared first, so a dialog shown again is not closed by the old request.
        m_closeRequested = false;
        Close();
        return;
    }
    m_menu.UpdateTree(dt);
}

const LocaleChoiceDialog::Locale* LocaleChoiceDialog::SelectedLocale() const
{
    const int32_t index = m_menu.SelectedIndex();
    return index >= 0 && index < m_locales.Count() ? &m_locales[index] : nullptr;
}

void LocaleChoiceDialog::ItemChosen(::Menu* /*menu*/, GameMenuItem* item)
{
    // An item not made by AddLocale has a negative index and is ignored.
    const int32_t index = m_items.IndexOf(item);
    if (index >= 0 && m_listener)
        m_listener->LocaleChosen(m_locales[index].symbol);
}
