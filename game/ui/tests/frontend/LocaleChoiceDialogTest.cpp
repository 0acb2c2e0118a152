/*
 * Plays a locale choice from start to finish: rows are added to the dialog, one is preselected,
 * the dialog is shown on a UI, and button presses fed through the HUD buttons come out as locale
 * names at a recording listener. The buttons and the dialog are advanced by hand, one after the
 * other, and closing must take the dialog's menu out of the UI again.
 */
#include "game/ui/frontend/LocaleChoiceDialog.h"

#include "game/ui/component/UI.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingLocaleListener : public LocaleChoiceDialogListener {
public:
    void LocaleChosen(const vyk::Symbol& locale) override { chosen.push_back(locale.CText()); }

    std::vector<std::string> chosen;
};

TEST(LocaleChoiceDialogTest, TheChosenRowTellsItsLocaleAndClosingLeavesTheUI)
{
    SymbolScope symbols;
    LogCapture log; // no sounds or font
    HudButtons buttons;
    RecordingLocaleListener listener;
    UI ui;
    LocaleChoiceDialog dialog(&listener);
    dialog.AddLocale(Sym("en"), S("English"), Sym("hud/flag_en"));
    dialog.AddLocale(Sym("fr"), S("Francais"), Sym("hud/flag_fr"));
    dialog.AddLocale(Sym("de"), S("Deutsch"), Sym("hud/flag_de"));
    // A locale that was never added is refused with false.
    EXPECT_FALSE(dialog.SelectLocale(Sym("it")));
    EXPECT_TRUE(dialog.SelectLocale(Sym("fr")));
    dialog.Show(&ui);
    EXPECT_TRUE(ui.HasChild(&dialog.Menu()));
    ASSERT_NE(dialog.SelectedLocale(), nullptr);
    EXPECT_STREQ(dialog.SelectedLocale()->model.CText(), "hud/flag_fr");

    // A released frame follows each pressed one, so the second choose counts as a new press. The
    // first takes "fr", down moves on to "de", the second takes that.
    for (int32_t channel : {HudButtons::kChoose, HudButtons::kDown, HudButtons::kChoose}) {
        buttons.Press(channel);
        buttons.Frame();
        dialog.Update(0.016f);
        buttons.Release(channel);
        buttons.Frame();
        dialog.Update(0.016f);
    }
    EXPECT_EQ(listener.chosen, (std::vector<std::string>{"fr", "de"}));

    dialog.Close();
    EXPECT_FALSE(dialog.Menu().IsOpen());
    EXPECT_FALSE(ui.HasChild(&dialog.Menu()));
}

} // namespace
