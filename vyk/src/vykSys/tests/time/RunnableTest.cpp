/*
 * Checks a container that runs its members in the order they were added and passes each the same
 * argument. Letter members append to one shared record, so the string shows who ran and in which
 * order. A Letter can also remove or add a member from inside its own Run, which is how the tests
 * change the container in the middle of a run.
 */
#include "vykSys/time/Runnable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Appends its letter to a shared record when run, and may then remove a member of its container.
class Letter : public vyk::Runnable {
public:
    Letter(char letter, std::string& record) : m_letter(letter), m_record(record) {}

    void Run(uintptr_t argument) override
    {
        m_record += m_letter;
        lastArgument = argument;
        if (container && toRemove)
            container->Remove(toRemove);
        if (container && toAdd)
            container->Add(toAdd);
    }

    uintptr_t lastArgument = 0;
    // With no container set, Run only records; otherwise it applies toRemove and then toAdd, where
    // set.
    vyk::RunnableContainer* container = nullptr;
    vyk::Runnable* toRemove = nullptr;
    vyk::Runnable* toAdd = nullptr;

private:
    char m_letter;
    std::string& m_record;
};

TEST(RunnableTest, ContainerRunsEachMemberOnceInOrderWithTheSameValue)
{
    std::string record;
    Letter a('a', record), b('b', record), c('c', record);
    vyk::RunnableContainer container;
    container.Add(&a);
    container.Add(&b);
    container.Add(&a); // already there
    container.Add(nullptr);
    container.Add(&c);
    EXPECT_EQ(container.Count(), 3);

    container.Run(42);
    EXPECT_EQ(record, "abc");
    EXPECT_EQ(b.lastArgument, 42u);

    container.Remove(&b);
    container.Remove(&b); // absent: nothing changes
    EXPECT_FALSE(container.Contains(&b));
    EXPECT_TRUE(container.Contains(&c));
    container.Run(0);
    EXPECT_EQ(record, "abcac");
}

TEST(RunnableTest, MembersMayChangeTheContainerWhileItRuns)
{
    struct Case {
        const char* what;
        int remover;  // index of the member that removes
        int removed;  // index of the member it removes
        const char* firstRun;
        const char* secondRun;
    };
    // In "one already run", c removes a while running; a walk by plain index would then skip d
    // once the list closes up, yet d must still run. In "the next one", c is gone before its turn
    // and only d follows b. The second run repeats the removal, by then of an absent member.
    const Case cases[] = {
        {"itself", 1, 1, "abcd", "acd"},
        {"one already run", 2, 0, "abcd", "bcd"},
        {"the next one", 1, 2, "abd", "abd"},
        {"the last one", 0, 3, "abc", "abc"},
    };
    for (const Case& c : cases) {
        std::string record;
        Letter members[] = {{'a', record}, {'b', record}, {'c', record}, {'d', record}};
        vyk::RunnableContainer container;
        for (Letter& member : members)
            container.Add(&member);
        members[c.remover].container = &container;
        members[c.remover].toRemove = &members[c.removed];

        container.Run(0);
        EXPECT_EQ(record, c.firstRun) << c.what;
        record.clear();
        container.Run(0);
        EXPECT_EQ(record, c.secondRun) << c.what;
    }
}

TEST(RunnableTest, MemberAddedDuringARunRunsInThatRun)
{
    std::string record;
    Letter a('a', record), b('b', record);
    vyk::RunnableContainer container;
    container.Add(&a);
    a.container = &container;
    a.toAdd = &b;
    // b lands behind a, and the run still in progress goes on to it.
    container.Run(0);
    EXPECT_EQ(record, "ab");
}

} // namespace
