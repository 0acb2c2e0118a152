/*
 * Checks the protocol between a menu, its sub-menu and their listeners: who is asked before a
 * close or cancel, in what order, and what state is left afterwards. Two recording listeners write
 * into one shared log, so the order of calls across both menus can be compared as a list of
 * strings. The fixture opens the parent and then the child as its sub-menu, and empties the log
 * before the test body runs. Tests then close or cancel one of the menus and compare the log and
 * the open and enabled flags.
 */
#include "game/ui/menu/Menu.h"

#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every notification as "<name> <what>" and answers the close and cancel questions as set.
class RecordingMenuListener : public MenuListener {
public:
    RecordingMenuListener(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void Opened(Menu* menu) override { Note("Opened", menu); }
    void ItemChosen(Menu* menu, GameMenuItem*) override { Note("ItemChosen", menu); }
    bool CanCancel(Menu* menu) override
    {
        Note("CanCancel", menu);
        return allowCancel;
    }
    void Cancelled(Menu* menu) override { Note("Cancelled", menu); }
    bool CanClose(Menu* menu) override
    {
        Note("CanClose", menu);
        return allowClose;
    }
    void Closed(Menu* menu) override { Note("Closed", menu); }

    // Both answers default to consent; a test sets one to false to refuse.
    bool allowCancel = true;
    bool allowClose = true;

private:
    // The line carries the listener's name, not the menu's, which is ignored. That tells two
    // listeners on the same menu apart.
    void Note(const char* what, Menu*) { m_log.push_back(Cat(m_name, " ", what)); }

    std::vector<std::string>& m_log;
    std::string m_name;
};

class MenuTest : public testing::Test {
protected:
    MenuTest()
    {
        parent.AddListener(&parentListener);
        child.AddListener(&childListener);
        parent.Open();
        parent.OpenSubMenu(&child);
        // Drops the notifications of the opening, so a test's log holds just what its own calls
        // cause.
        log.clear();
    }

    // Must come before the listeners, which bind a reference to it when they are constructed. The
    // menus come last and so are destroyed before both.
    std::vector<std::string> log;
    RecordingMenuListener parentListener{log, "parent"};
    RecordingMenuListener childListener{log, "child"};
    Menu parent;
    Menu child;
};

TEST_F(MenuTest, ASubMenuDisablesItsParentAndIsShownAsItsChild)
{
    EXPECT_FALSE(parent.IsEnabled());
    EXPECT_EQ(parent.SubMenu(), &child);
    EXPECT_EQ(child.ParentMenu(), &parent);
    EXPECT_TRUE(parent.HasChild(&child));
    EXPECT_TRUE(child.IsOpen());
    EXPECT_TRUE(child.IsEnabled());
    EXPECT_TRUE(child.OwnVisible());
}

TEST_F(MenuTest, ClosingTheParentClosesItsSubMenuFirst)
{
    EXPECT_TRUE(parent.Close());
    // Consent is gathered from the parent down, while the closing itself runs from the sub-menu
    // up.
    EXPECT_EQ(log, (std::vector<std::string>{"parent CanClose", "child CanClose", "child Closed", "parent Closed"}));
    EXPECT_FALSE(child.IsOpen());
    EXPECT_FALSE(parent.IsOpen());
    EXPECT_FALSE(parent.HasChild(&child));
    EXPECT_EQ(child.ParentMenu(), nullptr);
}

TEST_F(MenuTest, ARefusedCloseChangesNothing)
{
    struct Case {
        const char* name;
        bool parentAllows;
        bool childAllows;
        std::vector<std::string> log;
    } cases[] = {
        {"the parent refuses", false, true, {"parent CanClose"}},
        {"the sub-menu refuses", true, false, {"parent CanClose", "child CanClose"}},
    };
    // A refused close leaves both menus as they were, so the second case can reuse them. When the
    // parent refuses, the sub-menu is not even asked.
    for (const Case& c : cases) {
        log.clear();
        parentListener.allowClose = c.parentAllows;
        childListener.allowClose = c.childAllows;
        EXPECT_FALSE(parent.Close()) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_TRUE(parent.IsOpen()) << c.name;
        EXPECT_TRUE(child.IsOpen()) << c.name;
        EXPECT_EQ(parent.SubMenu(), &child) << c.name;
        // Still disabled, because its sub-menu is still open.
        EXPECT_FALSE(parent.IsEnabled()) << c.name;
    }
}

TEST_F(MenuTest, AClosedSubMenuLetsItsParentResume)
{
    EXPECT_TRUE(child.Close());
    EXPECT_EQ(log, (std::vector<std::string>{"child CanClose", "child Closed"}));
    // Opening the sub-menu had disabled the parent; closing it enables the parent again with no
    // further call.
    EXPECT_TRUE(parent.IsEnabled());
    EXPECT_TRUE(parent.IsOpen());
    EXPECT_EQ(parent.SubMenu(), nullptr);
    EXPECT_FALSE(parent.HasChild(&child));
}

TEST_F(MenuTest, CancelNeedsEveryListenersConsentAndASuccessfulClose)
{
    struct Case {
        const char* name;
        bool allowCancel;
        bool allowClose;
        bool cancelled;
        std::vector<std::string> log;
    } cases[] = {
        {"cancel refused", false, true, false, {"child CanCancel"}},
        {"close refused", true, false, false, {"child CanCancel", "child CanClose"}},
        {"both agree", true, true, true, {"child CanCancel", "child CanClose", "child Closed", "child Cancelled"}},
    };
    // The order of the cases matters: the first two leave the child open for the next, and the
    // last one closes it. A refused cancel stops before the close question, and Cancelled is told
    // after Closed, once the close has succeeded.
    for (const Case& c : cases) {
        log.clear();
        childListener.allowCancel = c.allowCancel;
        childListener.allowClose = c.allowClose;
        EXPECT_EQ(child.Cancel(), c.cancelled) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(child.IsOpen(), !c.cancelled) << c.name;
        // The parent resumes only in the case that really closes the child.
        EXPECT_EQ(parent.IsEnabled(), c.cancelled) << c.name;
    }
}

TEST_F(MenuTest, AListenerAddedTwiceIsToldOnce)
{
    Menu menu;
    // Both listeners now sit on one fresh menu, apart from the fixture's pair.
    menu.AddListener(&parentListener);
    menu.AddListener(&parentListener);
    menu.AddListener(&childListener);
    menu.Open();
    // The null item is enough here, since the recorder does not look at it.
    menu.NotifyItemChosen(nullptr);
    // Listeners are told in the order they were added; the repeated add neither doubles the
    // parent's lines nor moves them behind the child's.
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent Opened", "child Opened", "parent ItemChosen", "child ItemChosen"}));
    // Being told of a choice does not by itself close or disable the menu.
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_TRUE(menu.IsEnabled());
}

} // namespace
