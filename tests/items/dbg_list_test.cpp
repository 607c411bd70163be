// DBGList: the list operations over its collection, display rows and the destroy cascade.
#include "orldapi/items/dbg_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"
#include "probe_item.h"

namespace orl {
namespace {

using test::probe;
using Log = std::vector<std::string>;

// Exercises a list's positions, its display rows and the way it destroys what it holds. Each test
// gets its own session as owner and its own log, in which probe items write their names when
// destroyed, so both the number and the order of destructions can be compared. The tests go from
// plain adding and reading to replacing, removing and clearing, then to nested lists and deep
// copies.
class List : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(List, ANewListIsOwnedAndShowsOneEmptyRow) {
    EXPECT_EQ(&DBGLIST(), &DBGLIST());
    session->handle = 4;
    const auto list = DBGLIST().New(session);
    EXPECT_EQ(list->getOwner(), session);
    EXPECT_EQ(list->getAppHandle(), Value(4));
    EXPECT_EQ(list->count(), 0u);
    EXPECT_TRUE(list->getItems().empty());
    // An empty list still displays one row of six empty texts, although getItems returns nothing.
    EXPECT_EQ(valueToText(list->getItemsAsArray()), "{{\"\", \"\", \"\", \"\", \"\", \"\"}}");
    EXPECT_EQ(list->refresh(), 0);
}

TEST_F(List, ItemsAndRowsComeInListOrder) {
    const auto list = DBGLIST().New(session);
    const auto first = DBGITEM().New(session);
    // The result of add is the new item's position, counted from 1.
    EXPECT_EQ(list->add(first), 1u);
    EXPECT_EQ(list->add(DBGITEM().New(session)), 2u);
    EXPECT_EQ(valueToText(list->getItemsAsArray()), "{{}, {}}");
    EXPECT_EQ(list->getItems().front(), first);
    EXPECT_EQ(list->getItem(1), first);
    EXPECT_EQ(list->getItem(3), nullptr);

    list->add(probe("named"));
    // Asking for one position gives that row itself, without the outer array; a position past the
    // end gives NIL.
    EXPECT_EQ(valueToText(list->getItemsAsArray(3)), "{\"named\"}");
    EXPECT_TRUE(list->getItemsAsArray(4).isNil());
    EXPECT_EQ(list->findByName("named"), 3u);
}

TEST_F(List, SetItemDestroysTheOldItemTwiceAndIgnoresPositionsBeyondTheEnd) {
    const auto list = DBGLIST().New(session);
    const auto old = probe("old", log);
    list->add(old);
    const auto replacement = probe("new", log);
    EXPECT_TRUE(list->setItem(1, replacement));
    // Replacing an item calls its destroy two times, so an item's destroy has to bear repetition.
    EXPECT_EQ(old->destroys, 2);
    EXPECT_FALSE(old->getValid());
    EXPECT_EQ(list->getItem(1), replacement);

    const auto beyond = probe("beyond", log);
    // Position 2 of a one-item list is answered with true, but nothing is stored and the item
    // passed in stays undestroyed. The result therefore does not tell whether the item was taken.
    EXPECT_TRUE(list->setItem(2, beyond));
    EXPECT_EQ(list->count(), 1u);
    EXPECT_EQ(beyond->destroys, 0);
}

TEST_F(List, RemovingAndClearingDestroyTheItemsConcerned) {
    const auto list = DBGLIST().New(session);
    const auto twice = probe("twice", log);
    list->add(probe("a", log));
    list->add(twice);
    list->add(twice);
    // Removal by item takes out the first match alone: a, twice, twice becomes a, twice. The
    // object left at position 2 is the one just destroyed.
    EXPECT_TRUE(list->removeItem(twice));
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(list->getItem(2), twice);
    EXPECT_TRUE(list->removeByIndex(1));
    EXPECT_FALSE(list->removeByIndex(5));
    EXPECT_EQ(*log, (Log{"twice", "a"}));
    EXPECT_TRUE(list->clear());
    EXPECT_EQ(list->count(), 0u);
    // The last entry comes from clear, which destroys the second reference to an object that
    // removeItem had already destroyed once.
    EXPECT_EQ(*log, (Log{"twice", "a", "twice"}));
}

TEST_F(List, DestroyCascadesThroughNestedListsAndDetachesEverything) {
    session->handle = 8;
    const auto outer = DBGLIST().New(session);
    const auto inner = DBGLIST().New(session);
    const auto deep = probe("deep", log);
    // Given an owner here so that the loss of it can be seen after the cascade.
    deep->setOwner(session);
    inner->add(deep);
    outer->add(probe("first", log));
    outer->add(inner);
    outer->add(probe("last", log));

    EXPECT_EQ(outer->destroy(), outer);
    // The inner list is no probe and logs nothing, but its item appears between its neighbours:
    // the cascade finishes a nested list before it goes on to the next item.
    EXPECT_EQ(*log, (Log{"first", "deep", "last"}));
    EXPECT_EQ(outer->count(), 0u);
    EXPECT_EQ(inner->count(), 0u);
    for (const ItemPtr& item : std::vector<ItemPtr>{outer, inner, deep}) {
        EXPECT_FALSE(item->getValid());
        EXPECT_EQ(item->getAppHandle(), Value(0));
        EXPECT_EQ(item->getOwner(), nullptr);
    }
}

TEST_F(List, ADeepCopyIsAListWithItsOwnItems) {
    const auto list = DBGLIST().New(session);
    list->add(probe("a", log));
    const auto copy = deepCopy(Value(list)).as<DBGList>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->className(), "DBGList");
    // The owner is shared with the copy and not copied along, while the items below are new
    // objects.
    EXPECT_EQ(copy->getOwner(), session);
    ASSERT_EQ(copy->count(), 1u);
    EXPECT_NE(copy->getItem(1), list->getItem(1));
    // Destroying the copy must reach its own items and leave those of the source valid.
    copy->destroy();
    EXPECT_EQ(list->count(), 1u);
    EXPECT_TRUE(list->getItem(1)->getValid());
}

}  // namespace
}  // namespace orl
