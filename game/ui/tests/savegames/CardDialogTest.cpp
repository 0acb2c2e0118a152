/*
 * Drives the card dialog template with a dialog whose states do nothing but log, so that the order
 * of its calls can be compared as a list of strings. A request only stores a pending state; the
 * next Update exits and deletes the current one, enters the pending one and updates it. The
 * subscription to the game hook changes with those switches and not with the request. Heard
 * empties the log, so a comparison covers what happened since the one before. CardDialogTimer is
 * tested by itself at the end.
 */
#include "game/ui/savegames/CardDialog.h"

#include "tests/support/ScopedService.h"
#include "tests/support/TestGameHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class ProbeDialog;

// A state that writes what happens to it into its dialog's log as "<what> <name>", and requests the
// state of the name it was given for Enter there.
class ProbeState : public CardDialogState<ProbeDialog> {
public:
    ProbeState(ProbeDialog* dialog, std::string name, std::string requestInEnter = "");
    // Deletion is logged through the dialog too, so a state must not outlive the dialog's log.
    ~ProbeState() override { Note("delete"); }
    void Enter() override;
    void Exit() override { Note("exit"); }
    void Update(float) override { Note("update"); }
    void CardChanged() override { Note("card"); }

private:
    void Note(const char* what);

    std::string m_name;
    std::string m_requestInEnter;
};

class NoneProbeState final : public ProbeState {
public:
    explicit NoneProbeState(ProbeDialog* dialog, std::string requestInEnter = "")
        : ProbeState(dialog, "none", std::move(requestInEnter))
    {
    }
    bool IsIdle() const override { return true; }
};

class ProbeDialog final : public CardDialog<ProbeDialog, ProbeState, NoneProbeState> {
public:
    // Begin enters the first idle state, which logs "enter none". It runs in this body because the
    // log does not exist yet while the base is being constructed.
    ProbeDialog() : CardDialog(nullptr) { Begin(); }
    // The states go here, while the log member is still alive; deleted any later, they would write
    // to a destroyed vector.
    ~ProbeDialog() override { DeleteStates(); }

    void Request(const std::string& name, const std::string& requestInEnter = "")
    {
        RequestStateChange(new ProbeState(this, name, requestInEnter));
    }
    void RequestIdle(const std::string& requestInEnter)
    {
        RequestStateChange(new NoneProbeState(this, requestInEnter));
    }
    GameMenu* ParentMenu() const { return nullptr; }

    std::vector<std::string> log;
};

ProbeState::ProbeState(ProbeDialog* dialog, std::string name, std::string requestInEnter)
    : CardDialogState(dialog), m_name(std::move(name)), m_requestInEnter(std::move(requestInEnter))
{
}

void ProbeState::Enter()
{
    Note("enter");
    if (!m_requestInEnter.empty())
        GetDialog()->Request(m_requestInEnter);
}

void ProbeState::Note(const char* what)
{
    GetDialog()->log.push_back(std::string(what) + " " + m_name);
}

class CardDialogTest : public testing::Test {
protected:
    // The log since the last call.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        heard.swap(dialog->log);
        return heard;
    }

    vyktest::ScopedService<GameSpecificBase, TestGameHook> hook;
    // Declared after the hook and so destroyed before it, which matters to a test that ends with
    // the dialog subscribed.
    std::unique_ptr<ProbeDialog> dialog = std::make_unique<ProbeDialog>();
};

using Log = std::vector<std::string>;

TEST_F(CardDialogTest, ARequestWaitsForTheNextUpdateWhichSubscribesOnLeavingIdle)
{
    EXPECT_EQ(Heard(), Log{"enter none"});
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_TRUE(dialog->CurrentState()->IsIdle());

    dialog->Request("a");
    EXPECT_TRUE(dialog->IsActive()) << "a pending state";
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(dialog->IsSubscribed());

    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), (Log{"exit none", "delete none", "enter a", "update a"}));
    EXPECT_TRUE(dialog->IsSubscribed());
    EXPECT_EQ(dialog->PendingState(), nullptr);
    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), Log{"update a"});
}

TEST_F(CardDialogTest, CloseThenUpdateZeroLeavesItIdleAndUnsubscribedInTheSameFrame)
{
    dialog->Request("a");
    dialog->Update(0.1f);
    Heard();
    // Close replaces nothing by itself: the dialog counts as active until an update has put the
    // idle state in place, and one of zero length is enough.
    dialog->Close();
    EXPECT_TRUE(dialog->IsActive());
    dialog->Update(0.0f);
    EXPECT_EQ(Heard(), (Log{"exit a", "delete a", "enter none", "update none"}));
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_FALSE(dialog->IsSubscribed());
}

TEST_F(CardDialogTest, ASecondRequestBeforeAnUpdateDeletesTheFirstUnrun)
{
    Heard();
    dialog->Request("a");
    dialog->Request("b");
    // The replaced state logs neither enter nor exit, as it was never current.
    EXPECT_EQ(Heard(), Log{"delete a"});
    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), (Log{"exit none", "delete none", "enter b", "update b"}));
}

TEST_F(CardDialogTest, ARequestMadeInEnterIsAppliedOnTheFollowingUpdate)
{
    Heard();
    dialog->Request("a", "b");
    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), (Log{"exit none", "delete none", "enter a", "update a"}));
    // The request from Enter survives the update that made it, and "a" still gets its own update
    // before "b" takes over.
    EXPECT_NE(dialog->PendingState(), nullptr);
    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), (Log{"exit a", "delete a", "enter b", "update b"}));
}

TEST_F(CardDialogTest, IdleReachedWithAStateRequestedInItsEnterStaysSubscribed)
{
    dialog->Request("a");
    dialog->Update(0.1f);
    // This idle state asks for "b" as it is entered, so the dialog is idle and has a pending state
    // at once. That keeps it active and subscribed.
    dialog->RequestIdle("b");
    dialog->Update(0.1f);
    EXPECT_TRUE(dialog->CurrentState()->IsIdle());
    EXPECT_TRUE(dialog->IsSubscribed());
    EXPECT_TRUE(dialog->IsActive());
    Heard();
    dialog->Update(0.1f);
    EXPECT_EQ(Heard(), (Log{"exit none", "delete none", "enter b", "update b"}));
    EXPECT_TRUE(dialog->IsSubscribed());
}

TEST_F(CardDialogTest, OnlyCardChangesOfUnitZeroReachTheCurrentStateThroughTheHook)
{
    dialog->Request("a");
    dialog->Update(0.1f);
    Heard();
    hook->NotifyCardEvent(1);
    EXPECT_TRUE(Heard().empty());
    hook->NotifyCardEvent(0);
    EXPECT_EQ(Heard(), Log{"card a"});

    dialog->Close();
    dialog->Update(0.0f);
    Heard();
    hook->NotifyCardEvent(0);
    EXPECT_TRUE(Heard().empty()) << "unsubscribed while idle";
}

TEST(CardDialogTimerTest, TheWorkIsDueOnceOnTheUpdateTheDelayIsReached)
{
    CardDialogTimer timer;
    EXPECT_FALSE(timer.Elapse(1.0f, 0.2f)) << "not started";
    timer.Start();
    // Both steps are exact in binary: 0.0625 is short of the delay, 0.125 reaches it, and the
    // timer then stops, so later calls give false.
    const bool due[] = {false, true, false, false};
    for (bool expected : due)
        EXPECT_EQ(timer.Elapse(0.0625f, 0.125f), expected);
    EXPECT_FALSE(timer.IsRunning());
}

} // namespace
