/*
 * Drives a small state machine whose states and start and stop hooks write each call into a
 * journal, so that a test can compare the whole order of calls at once. A state joins its machine
 * on construction and leaves it on destruction. SetPendingState only notes the next state, and
 * ApplyPendingState makes the switch. The journal belongs to the machine, so the machine has to
 * outlive its states.
 */
#include "vykSys/containers/GenericEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Machine;

// A state that writes its calls into the machine's journal under its name.
class JournalState : public vyk::GenericState<Machine> {
public:
    JournalState(Machine* machine, std::string name);
    ~JournalState() override;
    void Discard() override;
    void Enter() override;
    void Exit() override;

private:
    std::string m_name;
};

class Machine : public vyk::GenericEntity<JournalState> {
public:
    std::vector<std::string> journal;

protected:
    void OnStatesStart() override { journal.push_back("start"); }
    void OnStatesStop() override { journal.push_back("stop"); }
};

// The members are defined here, after Machine, because they use its journal and need the complete
// type.
JournalState::JournalState(Machine* machine, std::string name) : GenericState(machine), m_name(std::move(name)) {}

JournalState::~JournalState()
{
    Entity()->journal.push_back("delete " + m_name);
}

void JournalState::Discard()
{
    Entity()->journal.push_back("discard " + m_name);
}

void JournalState::Enter()
{
    Entity()->journal.push_back("enter " + m_name);
}

void JournalState::Exit()
{
    Entity()->journal.push_back("exit " + m_name);
}

using Journal = std::vector<std::string>;

TEST(GenericEntityTest, APendingStateBecomesCurrentOnlyWhenApplied)
{
    // Declared before its states and so destroyed after them: their destructors still write to its
    // journal.
    Machine machine;
    JournalState a(&machine, "a");
    JournalState b(&machine, "b");
    EXPECT_EQ(machine.StateCount(), 2);
    machine.SetPendingState(&a, false);
    EXPECT_EQ(machine.CurrentState(), nullptr);
    machine.ApplyPendingState();
    machine.SetPendingState(&b, false);
    machine.ApplyPendingState();
    // Nothing is pending the second time, so b is neither left nor entered again.
    machine.ApplyPendingState();
    machine.SetPendingState(nullptr, false);
    machine.ApplyPendingState();
    // A null pending state leaves b and then stops the machine. No "start" appears: entering the
    // first state this way does not call OnStatesStart.
    EXPECT_EQ(machine.journal, (Journal{"enter a", "exit a", "enter b", "exit b", "stop"}));
}

TEST(GenericEntityTest, AnOwnedPendingStateReplacedBeforeItIsAppliedIsDiscardedAndDeleted)
{
    Machine machine;
    JournalState kept(&machine, "kept");
    machine.SetPendingState(new JournalState(&machine, "first"), true);
    // The true flag hands the state to the machine, which calls Discard and then deletes it when
    // another takes its place; neither owned state is ever entered.
    machine.SetPendingState(new JournalState(&machine, "second"), true);
    machine.SetPendingState(&kept, false);
    EXPECT_EQ(machine.StateCount(), 1);
    machine.ApplyPendingState();
    EXPECT_EQ(machine.journal,
              (Journal{"discard first", "delete first", "discard second", "delete second", "enter kept"}));
}

TEST(GenericEntityTest, AStateThatGoesLeavesTheMachine)
{
    Machine machine;
    {
        JournalState gone(&machine, "gone");
        machine.SetPendingState(&gone, false);
        // The state is current when its scope ends, so its destruction has to clear the machine's
        // current pointer too.
        machine.ApplyPendingState();
    }
    EXPECT_EQ(machine.CurrentState(), nullptr);
    EXPECT_EQ(machine.StateCount(), 0);
}

} // namespace
