/*
 * Checks a doubly linked list whose links live inside the elements, so linking allocates nothing
 * here. The tests own the elements and hold only a head pointer, which PushFront and Unlink
 * update. Walk then reads the list back as values and checks the back links on the way.
 */
#include "vykSys/memory/IntrusiveLinks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Element {
    int value = 0;
    Element* next = nullptr;
    Element* previous = nullptr;
};

using Links = vyk::IntrusiveLinks<Element, &Element::next, &Element::previous>;

// The values from the first element on, checking every back link on the way.
std::vector<int> Walk(const Element* first)
{
    std::vector<int> values;
    for (const Element* e = first; e; e = e->next) {
        // An element without a back link must be the first one, so a later element whose back link
        // was lost fails here.
        EXPECT_EQ(e->previous ? e->previous->next : first, e);
        values.push_back(e->value);
    }
    return values;
}

TEST(IntrusiveLinksTest, UnlinkKeepsTheRestInOrderWhereverTheElementStands)
{
    const struct {
        int unlinked;
        // PushFront reverses the order, so 0 stands last, 1 in the middle and 2 first.
        std::vector<int> left;
    } cases[] = {{0, {2, 1}}, {1, {2, 0}}, {2, {1, 0}}};
    for (const auto& c : cases) {
        Element elements[3] = {{0}, {1}, {2}};
        Element* first = nullptr;
        for (Element& e : elements)
            Links::PushFront(first, &e);
        ASSERT_EQ(Walk(first), (std::vector<int>{2, 1, 0}));

        Links::Unlink(first, &elements[c.unlinked]);
        EXPECT_EQ(Walk(first), c.left) << "unlinked " << c.unlinked;
        EXPECT_EQ(elements[c.unlinked].next, nullptr);
        EXPECT_EQ(elements[c.unlinked].previous, nullptr);
    }
}

TEST(IntrusiveLinksTest, UnlinkingAnElementOnNoListLeavesTheListAlone)
{
    Element listed{1};
    Element loose{2};
    Element* first = nullptr;
    Links::PushFront(first, &listed);
    Links::Unlink(first, &loose);
    EXPECT_EQ(first, &listed);
    Links::Unlink(first, &listed);
    // The element's links are null by now and the head is too, so a repeated Unlink must change
    // nothing.
    Links::Unlink(first, &listed);
    EXPECT_EQ(first, nullptr);
}

TEST(IntrusiveLinksTest, ForEachVisitsEveryElementInOrderWhileTheVisitedOnesLeave)
{
    Element elements[4] = {{0}, {1}, {2}, {3}};
    Element* first = nullptr;
    for (Element& e : elements)
        Links::PushFront(first, &e);
    std::vector<int> visited;
    Links::ForEach(first, [&](Element* e) {
        visited.push_back(e->value);
        // Unlink clears the element's next, so the walk can only go on from 3 to 2 if it took the
        // next element before this call.
        if (e->value % 2 == 1)
            Links::Unlink(first, e);
    });
    EXPECT_EQ(visited, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(Walk(first), (std::vector<int>{2, 0}));
}

} // namespace
