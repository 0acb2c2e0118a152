#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/MenuListener.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

class GameMenuItem;
class UI;

// Told which locale the player chose.
class LocaleChoiceDialogListener {
public:
    virtual ~LocaleChoiceDialogListener() = default;

    virtual void LocaleChosen(const vyk::Symbol& locale) = 0;
};

// The choice of the game's language before anything else shows: a game menu with one row a locale, in the
// order added. Choosing a row tells the listener the locale's symbol; the dialog stays open until closed.
class LocaleChoiceDialog : private MenuListener {
public:
    struct Locale {
        vyk::Symbol symbol;
        vyk::String displayName;
        // The model shown for the locale (its flag).
        vyk::Symbol model;
    };

    // The listener is not owned (null: nobody is told).
    explicit LocaleChoiceDialog(LocaleChoiceDialogListener* listener);
    ~LocaleChoiceDialog() override;
    LocaleChoiceDialog(const LocaleChoiceDialog&) = delete;
    LocaleChoiceDialog& operator=(const LocaleChoiceDialog&) = delete;

    void AddLocale(const vyk::Symbol& symbol, const vyk::String& displayName, const vyk::Symbol& model);
    // Selects the locale's row; false when no locale has the symbol.
    bool SelectLocale(const vyk::Symbol& symbol);
    // Shows the dialog as a child of the UI (null: on its own, updated by Update) and opens it.
    void Show(UI* ui);
    // Closes the dialog and takes it out of the UI.
    void Close();
    // Closes the dialog at its next update, so that a listener may ask for it while the dialog is telling it.
    void RequestClose() { m_closeRequested = true; }
    // Open, and not closed by a request yet.
    bool IsActive() const { return m_menu.IsOpen(); }
    // One frame of the dialog's buttons; a requested close happens here instead.
    void Update(float dt);
    // The listener told of a choice (null: nobody).
    void SetListener(LocaleChoiceDialogListener* listener) { m_listener = listener; }
    LocaleChoiceDialogListener* Listener() const { return m_listener; }

    // The locale of the selected row; null without locales.
    const Locale* SelectedLocale() const;
    int32_t LocaleCount() const { return m_locales.Count(); }
    GameMenu& Menu() { return m_menu; }

private:
    void ItemChosen(::Menu* menu, GameMenuItem* item) override;

    LocaleChoiceDialogListener* m_listener;
    GameMenu m_menu{nullptr};
    vyk::Array<Locale> m_locales;
    vyk::Array<GameMenuItem*> m_items;
    bool m_closeRequested = false;
};
