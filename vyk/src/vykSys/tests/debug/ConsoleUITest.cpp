/*
 * Drives the debug console with made-up input, a recording text device and a hand-moved clock, and
 * checks what it selects, opens, draws and stores. Frame() passes channel states to ConsoleKeys,
 * which act on the ConsoleUIStack, where open groups lie above the menu bar. Redraw() makes the
 * stack draw, and the test then looks lines up by their text. The option store, device and clock
 * are reached globally, so the fixture puts its own in place before it creates the console.
 */
#include "vykSys/debug/ConsoleUI.h"

#include "tests/support/TestText.h"
#include "vykSys/debug/ConsoleKeys.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugTextDevice.h"
#include "vykSys/debug/Options.h"
#include "vykSys/tests/DebugTestGroup.h"
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vyk::ConsoleUIActionItem;
using vyk::ConsoleUIEditItem;
using vyk::ConsoleKeys;
using vyk::ConsoleUIGroup;
using vyk::ConsoleUIMenu;
using vyk::ConsoleUIMenuBar;
using vyk::ConsoleUIScrollList;
using vyk::ConsoleUIStack;
using vyk::RecordingTextDevice;
using vyk::String;

constexpr int32_t kHeight = 480;
// Height of one 16-pixel row in drawing coordinates, where the screen is 2 units high with 0 in
// the middle: 32 / 480, about 0.067.
constexpr float kRow = 2.0f * 16 / kHeight;
constexpr float kX = ConsoleUIStack::kDrawX;

enum class Colour { kWhite, kRed, kYellow, kOther };

Colour ColourOf(const RecordingTextDevice::Line& line)
{
    if (line.red == 1 && line.green == 1 && line.blue == 1)
        return Colour::kWhite;
    if (line.red == 1 && line.green == 0 && line.blue == 0)
        return Colour::kRed;
    if (line.red == 1 && line.green == 1 && line.blue == 0)
        return Colour::kYellow;
    return Colour::kOther;
}

class FakeChannels : public vyk::InputChannels {
public:
    uint32_t ChannelState(int32_t channel) const override
    {
        // A channel the test did not mention counts as up, so a frame lists only the keys in use.
        auto it = states.find(channel);
        return it == states.end() ? vyk::kChannelUp : it->second;
    }
    void ConsumeChannel(int32_t channel) override { consumed.push_back(channel); }

    std::map<int32_t, uint32_t> states;
    // Grows over the whole test, since Frame() does not clear it; the last element is the latest
    // channel consumed.
    std::vector<int32_t> consumed;
};

class CountingKeys : public vyk::ConsoleKeys {
public:
    int closed = 0;
    int openedFromPad = 0;

protected:
    void OnClosed() override { ++closed; }
    void OnOpenedFromPad() override { ++openedFromPad; }
};

// A group that counts its destruction.
class CountedGroup : public ConsoleUIGroup {
public:
    CountedGroup(int32_t id, int* destroyed) : ConsoleUIGroup(id, S("counted")), m_destroyed(destroyed) {}
    ~CountedGroup() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// A key that goes down in this frame is both pressed and down; in later frames it is only down.
constexpr uint32_t kPressed = vyk::kChannelPressed | vyk::kChannelDown;
constexpr uint32_t kHeld = vyk::kChannelDown;

// Each test gets a console with its menu bar on a 640 x 480 recording device, its own options and its
// own clock.
class ConsoleUITest : public ::testing::Test {
protected:
    // The store and the device come first, so the console is created with the test's own ones in
    // place.
    void SetUp() override
    {
        previousStore = Args::SetStore(&store);
        previousDevice = vyk::DebugTextDevice::SetCurrent(&device);
        stack = ConsoleUIStack::Create();
        bar = new ConsoleUIMenuBar(1);
        stack->AppendEntry(bar);
    }
    void TearDown() override
    {
        // Also destroys the menu bar and the groups below it, which is why the tests do not delete
        // what they add to the bar.
        ConsoleUIStack::Destroy();
        // An empty group takes over the slot, so the test's flags are no longer registered when
        // the next test starts.
        const DebugFlagGroup empty;
        DebugFlags::Register(kTestGroup, &empty);
        vyk::DebugTextDevice::SetCurrent(previousDevice);
        Args::SetStore(previousStore);
    }

    // One frame of input: the given channel states, then the console keys.
    bool Frame(std::initializer_list<std::pair<int32_t, uint32_t>> states)
    {
        // Channels left over from the previous frame go back to up; a key stays held only if the
        // test lists it again.
        channels.states.clear();
        for (const auto& [channel, state] : states)
            channels.states[channel] = state;
        return keys.Update(channels);
    }

    void Redraw()
    {
        // Drops the lines of the previous draw, so a lookup cannot find a row that has since gone.
        device.Clear();
        stack->Draw();
    }

    // Draws and answers the line with this text, failing the test when it is not drawn.
    RecordingTextDevice::Line Drawn(const char* text)
    {
        const RecordingTextDevice::Line* line = device.Find(text);
        EXPECT_NE(line, nullptr) << "not drawn: " << text;
        // A blank line instead of a null dereference lets the test go on and report its other
        // failures too.
        return line ? *line : RecordingTextDevice::Line();
    }

    // Builds a list whose rows have the ids 1 to count and no callback. It is deleted when it
    // closes, so a test opens it and leaves the deleting to the console.
    ConsoleUIScrollList* ListOf(int count)
    {
        auto* list = new ConsoleUIScrollList(1000, S("List"));
        for (int i = 1; i <= count; ++i)
            list->AddChild(new ConsoleUIActionItem(i, S(("row " + std::to_string(i)).c_str()), nullptr));
        list->AddFlags(ConsoleUIGroup::kDeleteOnClose);
        return list;
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = nullptr;
    RecordingTextDevice device{640, kHeight};
    vyk::DebugTextDevice* previousDevice = nullptr;
    vyk::ManualClock clock;
    // Declared after clock, which it refers to, so that it is also destroyed before it.
    vyk::ScopedClock scopedClock{clock};
    ConsoleUIStack* stack = nullptr;
    ConsoleUIMenuBar* bar = nullptr;
    FakeChannels channels;
    CountingKeys keys;
};

DebugFlag g_testFlags[] = {
    {0, "Alpha", nullptr},
    {0, "Beta", nullptr},
    {0, "Gamma", nullptr},
};

TEST_F(ConsoleUITest, KeysWalkFromTheMenuBarIntoAFlagListAndBack)
{
    CreateDebugMenu();
    ASSERT_NE(DebugFlags::DebugMenu(), nullptr);
    DebugFlagGroup group;
    group.name = S("Test Flags");
    group.count = 3;
    group.flags = g_testFlags;
    DebugFlags::Register(kTestGroup, &group);

    EXPECT_FALSE(Frame({{ConsoleKeys::kActivateChannel, kPressed}})); // closed: the keys are not the console's
    Redraw();
    EXPECT_EQ(device.Lines().Count(), 0);

    EXPECT_TRUE(Frame({{ConsoleKeys::kOpenHold, kHeld}, {ConsoleKeys::kOpenPress, kPressed}}));
    EXPECT_TRUE(stack->IsActive());
    // Both opening channels are consumed in the order hold, press.
    EXPECT_EQ(channels.consumed, (std::vector<int32_t>{ConsoleKeys::kOpenHold, ConsoleKeys::kOpenPress}));
    Redraw();
    // The bar, centred on its one menu: the closed, selected "Debug" in red, a row above the middle.
    ASSERT_EQ(device.Lines().Count(), 1);
    RecordingTextDevice::Line debug = Drawn("Debug");
    EXPECT_FLOAT_EQ(debug.x, kX);
    EXPECT_FLOAT_EQ(debug.y, kRow);
    EXPECT_EQ(ColourOf(debug), Colour::kRed);

    Frame({{ConsoleKeys::kActivateChannel, kPressed}});
    // The bar and the menu opened from it.
    EXPECT_EQ(stack->EntryCount(), 2);
    Redraw();
    // The open menu: its title in yellow, then its one entry in red below it.
    debug = Drawn("Debug");
    EXPECT_EQ(ColourOf(debug), Colour::kYellow);
    EXPECT_FLOAT_EQ(debug.y, kRow);
    RecordingTextDevice::Line entry = Drawn("Test Flags");
    EXPECT_FLOAT_EQ(entry.y, 0.0f);
    EXPECT_EQ(ColourOf(entry), Colour::kRed);

    Frame({{ConsoleKeys::kActivateChannel, kPressed}});
    ASSERT_EQ(stack->EntryCount(), 3);
    EXPECT_EQ(stack->Top()->Id(), DebugFlags::kFlagListId);
    Redraw();
    // Three rows under the list's title, two rows up.
    EXPECT_FLOAT_EQ(Drawn("Test Flags").y, 2 * kRow);
    // The title is at 2 rows and each flag one row lower: Alpha at 1, Beta at 0, Gamma at -1. The
    // box is empty while a flag is not set.
    RecordingTextDevice::Line alpha = Drawn("[_] - Alpha");
    EXPECT_FLOAT_EQ(alpha.y, kRow);
    EXPECT_EQ(ColourOf(alpha), Colour::kRed);
    EXPECT_EQ(ColourOf(Drawn("[_] - Beta")), Colour::kWhite);
    EXPECT_FLOAT_EQ(Drawn("[_] - Gamma").y, -kRow);

    // Held: one step now, the next only once 250 ms have passed since it.
    Frame({{ConsoleKeys::kNextChannel, kPressed}});
    Frame({{ConsoleKeys::kNextChannel, kHeld}});
    clock.Advance(ConsoleKeys::kRepeatMicroseconds - 1);
    Frame({{ConsoleKeys::kNextChannel, kHeld}});
    // A row's id is the group number times 1000 plus the flag number. One microsecond short of the
    // repeat time, only the first press has counted, so Beta (flag 1) is selected.
    EXPECT_EQ(stack->Top()->Selected()->Id(), static_cast<int32_t>(kTestGroup * 1000 + 1));
    clock.Advance(1);
    Frame({{ConsoleKeys::kNextChannel, kHeld}});
    EXPECT_EQ(stack->Top()->Selected()->Id(), static_cast<int32_t>(kTestGroup * 1000 + 2));

    // Increase waits for the same repeat time as the steps, so the clock has to move on before it
    // can act.
    clock.Advance(ConsoleKeys::kRepeatMicroseconds);
    Frame({{ConsoleKeys::kIncreaseChannel, kPressed}});
    EXPECT_TRUE(DebugFlags::IsSet(kTestGroup, 2));
    // Only the changed flag is written to the store; registering the group and showing its list
    // wrote nothing.
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(Args::GetInt("Test Flags\\Gamma", -1), 1);
    Redraw();
    EXPECT_EQ(ColourOf(Drawn("[X] - Gamma")), Colour::kRed);

    // Back: the list goes (it is rebuilt on the next opening), then the menu, then the console.
    Frame({{ConsoleKeys::kBackChannel, kPressed}});
    EXPECT_EQ(stack->EntryCount(), 2);
    // The flag list was destroyed when it closed, so a search for its id must not find it.
    EXPECT_EQ(stack->FindGroup(DebugFlags::kFlagListId), nullptr);
    Frame({{ConsoleKeys::kBackChannel, kPressed}});
    EXPECT_EQ(stack->EntryCount(), 1);
    EXPECT_EQ(keys.closed, 0);
    // Back on the bar closes the console, and the frame still counts as the console's own.
    EXPECT_TRUE(Frame({{ConsoleKeys::kBackChannel, kPressed}}));
    EXPECT_FALSE(stack->IsActive());
    EXPECT_EQ(keys.closed, 1);
    EXPECT_EQ(channels.consumed.back(), ConsoleKeys::kBackChannel);
    // The bar stays on the stack while the console is closed, ready for the next opening.
    EXPECT_EQ(stack->EntryCount(), 1);
}

TEST_F(ConsoleUITest, OnlyTheFirstKeyOfAFrameCountsAndTheFourStepsShareOneRepeatClock)
{
    ConsoleUIScrollList* list = ListOf(3);
    list->Open();
    stack->SetActive(true);
    // The list learns how many rows fit when it is drawn; until then a step key would do nothing.
    Redraw();

    // Activate takes precedence over a held step key.
    int activated = 0;
    // The callback captures nothing, so it reaches the local count through a static pointer.
    static int* counter = nullptr;
    counter = &activated;
    list->AddChild(new ConsoleUIActionItem(9, S("action"), [](ConsoleUIActionItem*) { ++*counter; }));
    Frame({{ConsoleKeys::kPreviousChannel, kHeld}, {ConsoleKeys::kActivateChannel, kPressed}});
    // Row 1 has no callback, so activating it changes nothing; the held step key was passed over
    // in this frame.
    EXPECT_EQ(list->Selected()->Id(), 1);

    Frame({{ConsoleKeys::kPreviousChannel, kHeld}});
    // No step has been taken yet, so a held key steps at once. Going back from the first row wraps
    // round to the last, the added row 9.
    EXPECT_EQ(list->Selected()->Id(), 9);
    Frame({{ConsoleKeys::kActivateChannel, kPressed}});
    EXPECT_EQ(activated, 1);
    // A different step key right after is still within the repeat time.
    Frame({{ConsoleKeys::kNextChannel, kHeld}});
    EXPECT_EQ(list->Selected()->Id(), 9);
    clock.Advance(ConsoleKeys::kRepeatMicroseconds);
    Frame({{ConsoleKeys::kNextChannel, kHeld}});
    // Going forward from the last row wraps round to the first.
    EXPECT_EQ(list->Selected()->Id(), 1);
}

TEST_F(ConsoleUITest, AnActionThatAsksForTheConsoleToCloseClosesEveryGroup)
{
    auto* menu = new ConsoleUIMenu(5, S("Menu"));
    bar->AddChild(menu);
    menu->AddChild(new ConsoleUIActionItem(6, S("Open list"), [](ConsoleUIActionItem*) {
        // The list is built anew when the action runs and has no parent; kDeleteOnClose makes
        // closing it also free it.
        auto* list = new ConsoleUIScrollList(7, S("List"));
        list->AddChild(new ConsoleUIActionItem(8, S("Close all"), [](ConsoleUIActionItem*) {
            ConsoleUIStack::Instance()->RequestClose();
        }));
        list->AddFlags(ConsoleUIGroup::kDeleteOnClose);
        list->Open();
    }));
    Frame({{ConsoleKeys::kOpenHold, kHeld}, {ConsoleKeys::kOpenPress, kPressed}});
    Frame({{ConsoleKeys::kActivateChannel, kPressed}}); // opens the menu
    Frame({{ConsoleKeys::kActivateChannel, kPressed}}); // opens the list
    ASSERT_EQ(stack->EntryCount(), 3);

    // Activates "Close all". The callback only files a request, and by the end of the same frame
    // the list and the menu have been closed.
    Frame({{ConsoleKeys::kActivateChannel, kPressed}});
    EXPECT_FALSE(stack->IsActive());
    EXPECT_EQ(stack->EntryCount(), 1);
    EXPECT_FALSE(menu->IsOpen());
    // The request has already been taken, so none is left over for a later frame.
    EXPECT_FALSE(stack->TakeCloseRequest());
    EXPECT_EQ(keys.closed, 1);
}

// One key may serve as the open keys and the back key: it opens a closed console and, pressed on an open
// one, goes back (here from the bar, closing the console).
TEST_F(ConsoleUITest, TheOpenKeysOnAnOpenConsoleLeaveItsBackKeyToAct)
{
    const auto oneKey = [&] {
        return Frame({{ConsoleKeys::kOpenHold, kPressed},
                      {ConsoleKeys::kOpenPress, kPressed},
                      {ConsoleKeys::kBackChannel, kPressed}});
    };
    EXPECT_TRUE(oneKey());
    EXPECT_TRUE(stack->IsActive());
    // The press that opened the console must not also act as Back in the same frame, or the
    // console would close again at once.
    EXPECT_EQ(keys.closed, 0);
    EXPECT_TRUE(oneKey());
    EXPECT_FALSE(stack->IsActive());
    EXPECT_EQ(keys.closed, 1);
}

TEST_F(ConsoleUITest, ThePadOpensTheConsoleOnlyWhileItsDebugFlagIsSet)
{
    // The group must be large enough to contain kPadOpenFlag, since setting a flag number at or
    // beyond the count is ignored.
    DebugFlag common[28] = {};
    for (DebugFlag& flag : common)
        flag.name = "flag";
    DebugFlagGroup group;
    group.name = S("Debug Common");
    group.count = 28;
    group.flags = common;
    DebugFlags::Register(ConsoleKeys::kPadOpenGroup, &group);

    // With the flag clear the pad keys are not taken, and the frame is left to other users of the
    // input.
    EXPECT_FALSE(Frame({{ConsoleKeys::kPadOpenHold, kHeld}, {ConsoleKeys::kPadOpenPress, kPressed}}));
    EXPECT_FALSE(stack->IsActive());
    DebugFlags::Set(ConsoleKeys::kPadOpenGroup, ConsoleKeys::kPadOpenFlag);
    EXPECT_TRUE(Frame({{ConsoleKeys::kPadOpenHold, kHeld}, {ConsoleKeys::kPadOpenPress, kPressed}}));
    EXPECT_TRUE(stack->IsActive());
    EXPECT_EQ(keys.openedFromPad, 1);

    // The registered flags live in the local array above, and TearDown() only empties the test
    // group's slot, so this slot has to be emptied here.
    const DebugFlagGroup empty;
    DebugFlags::Register(ConsoleKeys::kPadOpenGroup, &empty);
}

TEST_F(ConsoleUITest, AScrollListShowsTheRowsThatFitAndScrollsToTheSelection)
{
    ConsoleUIScrollList* list = ListOf(40);
    list->Open();
    stack->SetActive(true);

    // Never drawn: it does not know its rows, so selection does nothing.
    EXPECT_FALSE(stack->SelectNext());
    EXPECT_EQ(list->Selected()->Id(), 1);

    Redraw();
    EXPECT_EQ(list->VisibleRows(), 22u); // (480 - 128) / 16
    // Title, then 22 rows centred: the title 11 rows above the middle.
    EXPECT_FLOAT_EQ(Drawn("List").y, 11 * kRow);
    EXPECT_FLOAT_EQ(Drawn("row 1").y, 10 * kRow);
    // Row 1 is 10 rows above the middle and row 22 is 21 rows below it: 10 - 21 = -11.
    EXPECT_FLOAT_EQ(Drawn("row 22").y, -11 * kRow);
    EXPECT_EQ(device.Find("row 23"), nullptr);
    EXPECT_EQ(device.Find(ConsoleUIScrollList::kMoreAbove), nullptr);
    // The marker for more rows below stands beside the last visible row, two row heights to the
    // left of the text.
    RecordingTextDevice::Line below = Drawn("\\\\//");
    EXPECT_FLOAT_EQ(below.x, kX - 2 * kRow);
    EXPECT_FLOAT_EQ(below.y, -11 * kRow);
    EXPECT_EQ(ColourOf(below), Colour::kWhite);

    for (int i = 0; i < 21; ++i)
        stack->SelectNext();
    // 21 steps lead from row 1 to row 22, the last that fits, so the list has not scrolled yet.
    // The next step selects row 23 and moves the first visible row to 2.
    EXPECT_EQ(list->FirstVisible(), 1u);
    stack->SelectNext();
    EXPECT_EQ(list->FirstVisible(), 2u);
    Redraw();
    RecordingTextDevice::Line above = Drawn("//\\\\");
    EXPECT_FLOAT_EQ(above.x, kX - 2 * kRow);
    EXPECT_FLOAT_EQ(above.y, 10 * kRow);
    EXPECT_FLOAT_EQ(Drawn("row 2").y, 10 * kRow);
    EXPECT_EQ(ColourOf(Drawn("row 23")), Colour::kRed);

    // From the first row back to the last: the list scrolls so the last row is the bottom one.
    for (int i = 0; i < 22; ++i)
        stack->SelectPrevious();
    // 22 steps back from row 23 reach row 1, and the list has scrolled up with the selection.
    EXPECT_EQ(list->Selected()->Id(), 1);
    EXPECT_EQ(list->FirstVisible(), 1u);
    stack->SelectPrevious();
    EXPECT_EQ(list->Selected()->Id(), 40);
    // With row 40 at the bottom and 22 rows visible, the first is 40 - 22 + 1 = 19.
    EXPECT_EQ(list->FirstVisible(), 19u);
    Redraw();
    EXPECT_FLOAT_EQ(Drawn("row 40").y, -11 * kRow);
    EXPECT_EQ(device.Find(ConsoleUIScrollList::kMoreBelow), nullptr);
    EXPECT_NE(device.Find(ConsoleUIScrollList::kMoreAbove), nullptr);
}

TEST_F(ConsoleUITest, AShortListIsCentredOnItsRowsAndHasNoMarkers)
{
    ConsoleUIScrollList* list = ListOf(3);
    list->Open();
    stack->SetActive(true);
    device.SetDisplaySize(640, 100); // smaller than the margin: still one row
    Redraw();
    // 100 - 128 is negative, so the row count must be held at one and not wrap round to a huge
    // unsigned number.
    EXPECT_EQ(list->VisibleRows(), 1u);
    EXPECT_NE(device.Find("row 1"), nullptr);
    EXPECT_EQ(device.Find("row 2"), nullptr);

    device.SetDisplaySize(640, kHeight);
    Redraw();
    // The title and three rows. The row count is worked out again at each draw, so the larger
    // display takes effect at once.
    EXPECT_EQ(device.Lines().Count(), 4);
    EXPECT_FLOAT_EQ(Drawn("List").y, 2 * kRow);
    EXPECT_FLOAT_EQ(Drawn("row 3").y, -kRow);

    // Drawing with no current device must do nothing. The recording device was cleared, so any
    // line found in it afterwards would come from this draw.
    vyk::DebugTextDevice::SetCurrent(nullptr);
    device.Clear();
    stack->Draw();
    vyk::DebugTextDevice::SetCurrent(&device);
    EXPECT_EQ(device.Lines().Count(), 0);
}

TEST_F(ConsoleUITest, FindChildSearchesDepthFirstInListOrder)
{
    auto* first = new ConsoleUIGroup(10, S("first"));
    auto* second = new ConsoleUIGroup(20, S("second"));
    auto* child = new ConsoleUIGroup(21, S("child"));
    auto* grandchild = new ConsoleUIGroup(99, S("grandchild"));
    // Has the same id as grandchild but sits directly under the bar. A search level by level would
    // find this one first; depth first, the whole of second is searched before it.
    auto* later = new ConsoleUIGroup(99, S("later"));
    first->AddChild(new ConsoleUIGroup(11, S("leaf")));
    child->AddChild(grandchild);
    second->AddChild(child);
    bar->AddChild(first);
    bar->AddChild(second);
    bar->AddChild(later);

    EXPECT_EQ(bar->FindChild(99), grandchild);
    EXPECT_EQ(bar->FindChild(12), nullptr);
    EXPECT_EQ(stack->FindGroup(1), bar); // works while the console is inactive
    EXPECT_EQ(stack->FindGroup(21), child);
}

TEST_F(ConsoleUITest, BackOnTheMenuBarClosesItsOpenPlainChildAndLeavesTheStack)
{
    auto* plain = new ConsoleUIGroup(3, S("plain"));
    bar->AddChild(plain);
    // Open() marks the group as open, but without kStackGroup it gets no entry of its own, so Back
    // has to close it through the bar.
    plain->Open();
    EXPECT_EQ(stack->EntryCount(), 1); // not a stack group: it is not pushed

    EXPECT_FALSE(stack->Back()); // inactive: nothing happens
    EXPECT_TRUE(plain->IsOpen());

    stack->SetActive(true);
    EXPECT_TRUE(stack->Back());
    EXPECT_FALSE(stack->IsActive());
    EXPECT_FALSE(plain->IsOpen());
    EXPECT_EQ(stack->EntryCount(), 1);
    EXPECT_EQ(stack->Top(), bar);
}

TEST_F(ConsoleUITest, ACheckItemCallsItsCallbackAndStoresItsFlag)
{
    // The function literal fills a static group and hands over its address, so the group outlives
    // the call.
    DebugFlags::Register(kTestGroup, [] {
        static DebugFlagGroup group;
        group.name = String::FromText("Test Flags");
        group.count = 3;
        group.flags = g_testFlags;
        return &group;
    }());
    static std::vector<std::pair<int32_t, uint32_t>> calls;
    calls.clear();
    auto record = [](int32_t value, uint32_t data) { calls.push_back({value, data}); };
    // The 7 is passed to the callback unchanged as its second argument.
    ConsoleUIEditItem<bool> item(kTestGroup * 1000 + 1, S("Beta"), false, record, 7);

    // Activating a check item calls its callback but changes neither its value nor its flag; only
    // Increase and Decrease do that.
    EXPECT_TRUE(item.Activate());
    EXPECT_FALSE(item.Value());
    EXPECT_FALSE(DebugFlags::IsSet(kTestGroup, 1));
    EXPECT_TRUE(item.Increase());
    EXPECT_TRUE(item.Value());
    EXPECT_TRUE(DebugFlags::IsSet(kTestGroup, 1));
    EXPECT_EQ(Args::GetInt("Test Flags\\Beta", -1), 1);
    EXPECT_TRUE(item.Decrease());
    EXPECT_FALSE(DebugFlags::IsSet(kTestGroup, 1));
    // One call each for Activate, Increase and Decrease. Activate passed 1 although the item's
    // value was false at that time.
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, uint32_t>>{{1, 7}, {1, 7}, {0, 7}}));

    // Ids that name no flag of a registered group change nothing.
    for (int32_t id : {int32_t(kTestGroup * 1000 + 3), int32_t(kTestGroup * 1000 + 999), 20000, -5}) {
        // The group has flags 0 to 2, so 3 and 999 are beyond its end; 20000 works out as group
        // 20, for which there is no slot, and -5 is negative.
        ConsoleUIEditItem<bool> other(id, S("other"), false, nullptr, 0);
        other.Increase();
    }
    // Beta's option is still the only one stored.
    EXPECT_EQ(store.Count(), 1);
}

TEST_F(ConsoleUITest, OpeningAFlagGroupTwiceBuildsTwoListsFromTheCurrentValues)
{
    // The menu has to exist before the group is registered, because registration is what adds the
    // group's entry to it.
    CreateDebugMenu();
    DebugFlagGroup group;
    group.name = S("Test Flags");
    group.count = 3;
    group.flags = g_testFlags;
    DebugFlags::Register(kTestGroup, &group);
    DebugFlags::Set(kTestGroup, 0);
    auto* entry = static_cast<ConsoleUIActionItem*>(stack->FindGroup(DebugFlags::kGroupEntryId + kTestGroup));
    ASSERT_NE(entry, nullptr);

    entry->Activate();
    entry->Activate();
    // The bar and two lists; the menu was not opened, since the entry is activated directly.
    ASSERT_EQ(stack->EntryCount(), 3);
    ConsoleUIGroup* top = stack->Top();
    // Both lists have the same id, and the search returns the lower one, so the top one must be a
    // separate object.
    EXPECT_NE(top, stack->FindGroup(DebugFlags::kFlagListId));
    EXPECT_EQ(top->ChildCount(), 3);
    EXPECT_TRUE(static_cast<ConsoleUIEditItem<bool>*>(top->Children().Front())->Value());
    // g_testFlags is shared by several tests and outlives this one, so Alpha is switched off
    // again.
    DebugFlags::Clear(kTestGroup, 0);
}

TEST_F(ConsoleUITest, GroupsNeverLeaveDanglingEntries)
{
    int destroyed = 0;
    // A delete-on-close child leaves its parent; the parent's selection moves to another child.
    auto* menu = new ConsoleUIMenu(5, S("Menu"));
    bar->AddChild(menu);
    auto* child = new CountedGroup(6, &destroyed);
    child->AddFlags(ConsoleUIGroup::kStackGroup | ConsoleUIGroup::kDeleteOnClose);
    menu->AddChild(child);
    menu->AddChild(new ConsoleUIGroup(7, S("stays")));
    child->Open();
    // Closing deletes child, so the pointer must not be used after this line.
    child->Close();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(menu->ChildCount(), 1);
    // The selection was on the deleted child, the first one added, and has to move on to avoid
    // pointing at freed memory.
    EXPECT_EQ(menu->Selected()->Id(), 7);
    EXPECT_EQ(stack->EntryCount(), 1);

    // Closing a stack group from below the top takes off its own entry, not the top one.
    menu->Open();
    ConsoleUIScrollList* list = ListOf(2);
    list->Open();
    // The menu lies under the list. Simply popping the top entry would remove the list and leave
    // the closed menu on the stack.
    menu->Close();
    ASSERT_EQ(stack->EntryCount(), 2);
    EXPECT_EQ(stack->Top(), list);

    // A group destroyed while on the stack leaves it.
    auto* loose = new CountedGroup(8, &destroyed);
    // Without kDeleteOnClose and without a parent, this group is the test's to delete; its
    // destructor must take it off the stack.
    loose->AddFlags(ConsoleUIGroup::kStackGroup);
    loose->Open();
    delete loose;
    EXPECT_EQ(stack->Top(), list);
}

TEST_F(ConsoleUITest, DestroyingTheConsoleClosesTheStackDownToTheBarAndDestroysIt)
{
    int destroyed = 0;
    auto* kept = new CountedGroup(5, &destroyed);
    kept->AddFlags(ConsoleUIGroup::kStackGroup);
    // Closing does not delete this group; it is destroyed along with the bar that owns it.
    bar->AddChild(kept);
    auto* list = new CountedGroup(6, &destroyed);
    // Has no parent, so being closed with the stack is what deletes it.
    list->AddFlags(ConsoleUIGroup::kStackGroup | ConsoleUIGroup::kDeleteOnClose);
    kept->Open();
    list->Open();
    CreateDebugMenu();

    ConsoleUIStack::Destroy();
    // Each group was destroyed exactly once, one by closing and the other through its parent.
    EXPECT_EQ(destroyed, 2);
    // TearDown() calls Destroy() again, which must therefore do nothing when there is no console.
    EXPECT_EQ(ConsoleUIStack::Instance(), nullptr);
    EXPECT_EQ(DebugFlags::DebugMenu(), nullptr);
    // A group registered after the console is gone gets no entry.
    DebugFlags::Register(kTestGroup, DebugFlags::CoreGroup(kDebugTiming));
}

} // namespace
