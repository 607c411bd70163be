// DBGItem: the owner, the copied application handle and the validity flag.
#include "orldapi/items/dbg_item.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

// Checks how an item's owner, application handle and validity flag change together when it is
// made, given another owner or destroyed. Where a handle matters, the test sets it on the session
// before making the item, because the item takes it over at that moment. The setters are then
// tried one at a time, and destroy is tried both on a shared item and on one that lives on the
// stack.
class Item : public test::ScriptedKernelTest {
protected:
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
};

TEST_F(Item, AnItemWithoutOwnerHasNoHandleYet) {
    EXPECT_EQ(&DBGITEM(), &DBGITEM());
    const auto item = DBGITEM().New();
    EXPECT_EQ(item->getOwner(), nullptr);
    EXPECT_TRUE(item->getAppHandle().isNil());
    EXPECT_TRUE(item->getValid());
    EXPECT_EQ(valueToText(item->getAsArray()), "{}");
}

TEST_F(Item, TheOwnersHandleIsCopiedWhenTheOwnerIsSet) {
    session->handle = 7;
    const auto item = DBGITEM().New(session);
    EXPECT_EQ(item->getOwner(), session);
    EXPECT_EQ(item->getAppHandle(), Value(7));

    // A copy: the item keeps the handle of the program loaded when it was made.
    session->handle = 9;
    // The session already says 9, but the item follows only when its owner is set again, even to
    // the same session.
    EXPECT_EQ(item->getAppHandle(), Value(7));
    EXPECT_EQ(item->setOwner(session), item);
    EXPECT_EQ(item->getAppHandle(), Value(9));
    item->setOwner(nullptr);
    EXPECT_EQ(item->getOwner(), nullptr);
    // Losing an owner leaves the number 0, whereas an item that never had one reads NIL.
    EXPECT_EQ(item->getAppHandle(), Value(0));
}

TEST_F(Item, SetAppHandleAndSetValidChangeOnlyTheirOwnField) {
    session->handle = 3;
    const auto item = DBGITEM().New(session);
    item->setAppHandle(12);
    EXPECT_EQ(item->getAppHandle(), Value(12));
    EXPECT_EQ(item->getOwner(), session);
    item->setValid(false);
    EXPECT_FALSE(item->getValid());
    EXPECT_EQ(item->getOwner(), session);
}

TEST_F(Item, DestroyDetachesTheItemAndMayBeRepeated) {
    session->handle = 5;
    const auto item = DBGITEM().New(session);
    // The second round starts without an owner and must still end in the same state.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(item->destroy(), item);
        EXPECT_EQ(item->getOwner(), nullptr);
        EXPECT_EQ(item->getAppHandle(), Value(0));
        EXPECT_FALSE(item->getValid());
    }
}

TEST_F(Item, AnItemNoSharedPointerOwnsIsDestroyedWithoutThrowing) {
    // This item lives on the stack, so destroy has no shared pointer to return and answers null,
    // yet it still resets the fields.
    DBGItem item;
    item.init(session);
    EXPECT_NO_THROW(EXPECT_EQ(item.destroy(), nullptr));
    EXPECT_FALSE(item.getValid());
    EXPECT_EQ(item.getAppHandle(), Value(0));
}

}  // namespace
}  // namespace orl
