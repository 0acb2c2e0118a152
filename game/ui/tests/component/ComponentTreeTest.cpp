/*
 * Checks how a component tree passes updates, draws, visibility and UI attachment down, and how it
 * copes with changes to its children. Recording components write every call into a journal, and
 * most tests compare that journal with the exact order expected. One fixture builds the same small
 * tree for each test and empties the journal afterwards, so only the calls a test causes are
 * compared.
 */
#include "game/ui/component/UI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A bare component that writes each call it gets into a shared journal.
class RecordingComponent : public Component {
public:
    // The journal is kept by reference, so it must outlive the component.
    RecordingComponent(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }

    void Update(float /*dt*/) override
    {
        // The entry is written before the callback runs, so whatever the callback causes appears
        // after this component's own update.
        m_journal.push_back("update " + m_name);
        if (onUpdate)
            onUpdate();
    }
    void Draw() override { m_journal.push_back("draw " + m_name); }
    // A null UI means the component has been taken off, and is written as a detach.
    void OnAttach(UI* ui) override { m_journal.push_back((ui ? "attach " : "detach ") + m_name); }

    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

// root -> (a -> (a1), b)
class ComponentTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (RecordingComponent* component : {&root, &a, &a1, &b})
            component->Init(Component::InitArgs());
        root.AddChild(&a);
        a.AddChild(&a1);
        root.AddChild(&b);
        // Drops whatever building the tree wrote, so each test starts from an empty journal.
        journal.clear();
    }

    // Declared before the components that refer to it: members are built in this order and
    // destroyed in reverse.
    std::vector<std::string> journal;
    RecordingComponent root{"root", journal};
    RecordingComponent a{"a", journal};
    RecordingComponent a1{"a1", journal};
    RecordingComponent b{"b", journal};
};

using Journal = std::vector<std::string>;

TEST_F(ComponentTreeTest, UpdatesAndDrawsParentBeforeChildrenInOrderAdded)
{
    // Depth first: a1 comes before b because the whole subtree of a finishes before the next
    // sibling starts.
    root.UpdateTree(0.1f);
    root.DrawTree();
    EXPECT_EQ(journal, (Journal{"update root", "update a", "update a1", "update b", "draw root", "draw a", "draw a1",
                                "draw b"}));
}

TEST_F(ComponentTreeTest, HiddenComponentHidesItsSubtreeButStillUpdates)
{
    a.SetVisible(false);
    EXPECT_FALSE(a1.IsVisible());
    // The component's own flag is untouched by the hidden parent; IsVisible also takes the
    // ancestors into account.
    EXPECT_TRUE(a1.OwnVisible());
    root.UpdateTree(0.1f);
    root.DrawTree();
    EXPECT_EQ(journal, (Journal{"update root", "update a", "update a1", "update b", "draw root", "draw b"}));
}

TEST_F(ComponentTreeTest, AttachToUIReachesTheWholeSubtreeAndNewChildrenFollow)
{
    UI ui;
    root.AttachToUI(&ui);
    EXPECT_EQ(journal, (Journal{"attach root", "attach a", "attach a1", "attach b"}));
    EXPECT_EQ(a1.GetUI(), &ui);

    journal.clear();
    // A separate journal keeps the late child's entries apart from those of the tree.
    std::vector<std::string> other;
    RecordingComponent late("late", other);
    a.AddChild(&late);
    EXPECT_EQ(late.GetUI(), &ui);
    a.RemoveChild(&late);
    EXPECT_EQ(late.GetUI(), nullptr);
    EXPECT_EQ(other, (Journal{"attach late", "detach late"}));
    EXPECT_FALSE(a.HasChild(&late));
}

TEST_F(ComponentTreeTest, ChildRemovingItselfAndALaterSiblingDuringUpdate)
{
    // Runs in the middle of the root's walk over its children, so the walk must survive losing
    // both the current child and one it has not reached. No UI was attached here, yet each removal
    // still reports a detach.
    a.onUpdate = [&] {
        root.RemoveChild(&b);
        root.RemoveChild(&a);
    };
    root.UpdateTree(0.1f);
    // a's own subtree still runs this frame; b, taken out before its turn, does not.
    EXPECT_EQ(journal, (Journal{"update root", "update a", "detach b", "detach a", "detach a1", "update a1"}));
    EXPECT_TRUE(root.Children().IsEmpty());
    EXPECT_EQ(a.Parent(), nullptr);
}

TEST_F(ComponentTreeTest, AddingAChildTwiceOrToANewParentKeepsOneParent)
{
    // The root already holds a and b, so adding a again must leave the count at 2.
    root.AddChild(&a);
    EXPECT_EQ(root.Children().Count(), 2);
    // Adding to b takes a away from the root without an explicit RemoveChild.
    b.AddChild(&a);
    EXPECT_FALSE(root.HasChild(&a));
    EXPECT_EQ(a.Parent(), &b);
}

TEST_F(ComponentTreeTest, DeletedChildLeavesItsParent)
{
    auto* doomed = new RecordingComponent("doomed", journal);
    root.AddChild(doomed);
    // The count goes from 3 back to 2 with no RemoveChild call: destroying a component takes it
    // out of its parent.
    delete doomed;
    EXPECT_EQ(root.Children().Count(), 2);
}

} // namespace
