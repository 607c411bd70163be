// DbgItemCollection: adopted element arrays, iteration, eval, destruction of removed
// elements, the names cache, clones and deep copies.
#include "orldapi/items/item_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "orldapi/core/deep_copy.h"
#include "probe_item.h"

namespace orl {
namespace {

using test::probe;
using test::ProbeItem;

using Log = std::vector<std::string>;

// A collection holding probes with the given names, all noting their destroys in log.
std::shared_ptr<DbgItemCollection> collectionOf(const std::vector<std::string>& names,
                                                const std::shared_ptr<Log>& log) {
    // New without arguments gives an unnamed, empty collection and add appends, so the names land
    // at positions 1, 2 and so on in the order given; tests below count on that when they replace
    // or remove by position.
    auto collection = DBGITEMCOLLECTION().New();
    for (const auto& name : names) collection->add(probe(name, log));
    return collection;
}

// The cursor must start at 0, and iterate moves it to the next position before get reads there.
// The element is used without a null check, so the collection may hold no null pointers. Each name
// read raises a probe's nameCalls, so calling this would upset a test that counts those calls.
std::vector<std::string> namesIn(const DbgItemCollection& collection) {
    std::vector<std::string> names;
    std::size_t cursor = 0;
    while (collection.iterate(cursor))
        names.push_back(collection.get(cursor)->getName().asString());
    return names;
}

TEST(ItemCollection, InitAdoptsTheGivenArrayItself) {
    // Comparing addresses shows that two calls hand out the same class object, not two equal ones.
    EXPECT_EQ(&DBGITEMCOLLECTION(), &DBGITEMCOLLECTION());
    const auto empty = DBGITEMCOLLECTION().New();
    EXPECT_TRUE(empty->name().isNil());
    EXPECT_EQ(empty->len(), 0u);

    auto elements = std::make_shared<ItemVector>(ItemVector{probe("a")});
    const auto collection = DBGITEMCOLLECTION().New("locals", elements);
    EXPECT_EQ(collection->name(), Value("locals"));
    // The push goes through the caller's pointer, past the collection's own add. Seeing "b"
    // afterwards is possible only if the collection holds this very vector and not a copy of it.
    elements->push_back(probe("b"));
    EXPECT_EQ(namesIn(*collection), (std::vector<std::string>{"a", "b"}));
}

TEST(ItemCollection, AddAndGetUsePositionsFromOne) {
    const auto collection = DBGITEMCOLLECTION().New();
    const auto first = probe("a");
    // add answers the position the element got, which equals the new length.
    EXPECT_EQ(collection->add(first), 1u);
    EXPECT_EQ(collection->add(probe("b")), 2u);
    EXPECT_EQ(collection->get(1), first);
    // With two elements, 3 is the first position past the end and 0 lies just before the first;
    // both give a null pointer and nothing is thrown.
    EXPECT_EQ(collection->get(3), nullptr);
    EXPECT_EQ(collection->get(0), nullptr);
}

TEST(ItemCollection, IterationVisitsEveryPositionAndEndsWithAFreshCursor) {
    const auto collection = DBGITEMCOLLECTION().New();
    // A cursor of 0 stands before the first element. An empty collection answers false at once and
    // leaves it there.
    std::size_t cursor = 0;
    EXPECT_FALSE(collection->iterate(cursor));
    EXPECT_EQ(cursor, 0u);

    collection->add(probe("a"));
    collection->add(probe("b"));
    // The test does not reset the cursor between the passes. The second pass sees positions 1 and
    // 2 again because the call that ended the first one put the cursor back to 0.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<std::size_t> visited;
        while (collection->iterate(cursor)) visited.push_back(cursor);
        EXPECT_EQ(visited, (std::vector<std::size_t>{1, 2}));
        EXPECT_EQ(cursor, 0u);
    }

    // Elements added during a loop are visited when the loop reaches them.
    std::vector<std::string> seen;
    // The length grows from 2 to 3 while the cursor is at 1, so iterate has to compare with the
    // current length and not with one taken at the start. The test for position 1 makes the add
    // happen once; adding on each step would keep the loop going.
    while (collection->iterate(cursor)) {
        seen.push_back(collection->get(cursor)->getName().asString());
        if (cursor == 1) collection->add(probe("c"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));

    // A cursor far beyond the end ends the loop; it never wraps around to a position.
    cursor = std::numeric_limits<std::size_t>::max();
    // One more than the largest size_t is 0 in unsigned arithmetic, which would pass a simple
    // comparison with the length 3. The end therefore has to be recognised without relying on that
    // sum.
    EXPECT_FALSE(collection->iterate(cursor));
    EXPECT_EQ(cursor, 0u);
}

TEST(ItemCollection, EvalPassesElementPositionAndExtra) {
    const auto collection = DBGITEMCOLLECTION().New();
    EXPECT_TRUE(
        collection->eval([](const ItemPtr&, std::size_t, const Value&) { return Value("x"); })
            .isNil());

    collection->add(probe("a"));
    collection->add(probe("b"));
    std::vector<std::string> calls;
    // The answer of eval is the block's last one: the block gives 10 for "a" and 20 for "b", and
    // the 10 is dropped. The extra argument "!" reaches each call unchanged.
    const Value last = collection->eval(
        [&calls](const ItemPtr& element, std::size_t position, const Value& extra) {
            calls.push_back(element->getName().asString() + std::to_string(position) +
                            extra.asString());
            return Value(static_cast<int>(position) * 10);
        },
        "!");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1!", "b2!"}));
    EXPECT_EQ(last, Value(20));
    // No block is like a NIL block: nothing runs and the answer is NIL, nothing is thrown.
    EXPECT_TRUE(collection->eval(DbgItemCollection::Block{}).isNil());
}

TEST(ItemCollection, EvalKeepsTheElementWhileTheBlockAddsElements) {
    const auto collection = DBGITEMCOLLECTION().New();
    collection->add(probe("a"));
    std::vector<std::string> names;
    // The block takes the element by reference. Growing a vector by 64 elements moves its storage,
    // so a reference straight into the array would dangle when the name is read after the loop;
    // eval must hold the pointer itself during the call.
    collection->eval([&](const ItemPtr& element, std::size_t position, const Value&) {
        // Adding grows the array; the element given to the block must stay readable.
        if (position == 1)
            for (int i = 0; i < 64; ++i) collection->add(probe("more"));
        names.push_back(element->getName().asString());
        return Value();
    });
    // One original plus 64 added elements make 65, so eval also visits what the block appended.
    // The check is an ASSERT because front on an empty vector is undefined.
    ASSERT_EQ(names.size(), 65u);
    EXPECT_EQ(names.front(), "a");
}

TEST(ItemCollection, SetDestroysTheOldElementAndStoresNothingBeyondTheEnd) {
    auto log = std::make_shared<Log>();
    const auto collection = collectionOf({"a", "b"}, log);
    const auto replacement = probe("c", log);
    // set answers the element it stored, and the element that was at position 2 notes its destroy
    // in the log.
    EXPECT_EQ(collection->set(2, replacement), replacement);
    EXPECT_EQ(*log, Log{"b"});
    // With length 2, position 3 is refused rather than appended to. The refused probes "d" and "e"
    // are not destroyed either: the log still holds just "b" at the end.
    EXPECT_EQ(collection->set(3, probe("d", log)), nullptr);
    EXPECT_EQ(collection->set(0, probe("e", log)), nullptr);
    EXPECT_EQ(namesIn(*collection), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(*log, Log{"b"});
}

TEST(ItemCollection, RemovingDestroysTheRemovedElementsAndClosesTheGap) {
    auto log = std::make_shared<Log>();
    const auto collection = collectionOf({"a", "b", "c"}, log);
    // Taking out "b" moves "c" from position 3 to 2, so the next call with 3 already points past
    // the end and answers false.
    EXPECT_TRUE(collection->removeByIndex(2));
    EXPECT_FALSE(collection->removeByIndex(3));
    EXPECT_FALSE(collection->removeByIndex(0));
    EXPECT_EQ(namesIn(*collection), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(*log, Log{"b"});

    // remove: the first occurrence, or every one with lRemAll; a stranger changes nothing.
    const auto twice = probe("t", log);
    // The same object is added four times, which fills positions 3 to 6. Removing the first
    // occurrence leaves five elements, and lRemAll then takes the other three in one call.
    for (int i = 0; i < 2; ++i) {
        collection->add(twice);
        collection->add(twice);
    }
    EXPECT_TRUE(collection->remove(twice, false));
    EXPECT_EQ(collection->len(), 5u);
    EXPECT_TRUE(collection->remove(twice, true));
    EXPECT_EQ(namesIn(*collection), (std::vector<std::string>{"a", "c"}));
    // The answer is true although nothing was taken out, so it does not tell a caller whether the
    // element was found; the length does.
    EXPECT_TRUE(collection->remove(probe("stranger"), true));
    EXPECT_EQ(collection->len(), 2u);
}

TEST(ItemCollection, ClearSetCollectionAndDestroyDestroyTheElementsInOrder) {
    auto log = std::make_shared<Log>();
    auto collection = collectionOf({"a", "b"}, log);
    EXPECT_EQ(collection->clear(), collection);
    EXPECT_EQ(collection->len(), 0u);
    EXPECT_EQ(*log, (Log{"a", "b"}));

    // The probes of all phases share one log, so it has to be emptied before each new expectation.
    log->clear();
    collection = collectionOf({"a", "b"}, log);
    auto replacement = std::make_shared<ItemVector>(ItemVector{probe("c", log)});
    // The elements of the old array are destroyed in order, while "c" from the new array stays
    // untouched. The answer is the array that was passed in.
    EXPECT_EQ(collection->setCollection(replacement), replacement);
    EXPECT_EQ(*log, (Log{"a", "b"}));
    replacement->push_back(probe("d", log));  // the collection sees the caller's changes
    EXPECT_EQ(namesIn(*collection), (std::vector<std::string>{"c", "d"}));

    log->clear();
    // With false the collection is emptied but "c" and "d" get no destroy, hence the empty log;
    // with true below, the elements are destroyed in order.
    EXPECT_EQ(collection->destroy(false), collection);
    EXPECT_EQ(collection->len(), 0u);
    EXPECT_TRUE(log->empty());
    collection = collectionOf({"a", "b"}, log);
    collection->destroy(true);
    EXPECT_EQ(collection->len(), 0u);
    EXPECT_EQ(*log, (Log{"a", "b"}));
}

TEST(ItemCollection, FindByNameBuildsItsCacheOnceAndKeepsItCurrent) {
    const auto collection = DBGITEMCOLLECTION().New();
    const auto a = probe("a");
    const auto b = probe("b");
    collection->add(a);
    collection->add(b);
    collection->add(probe("a"));

    EXPECT_EQ(collection->findByName("b"), 2u);
    EXPECT_EQ(collection->findByName("a"), 1u);  // the first of two
    EXPECT_EQ(collection->findByName("A"), 0u);  // names compare exactly
    EXPECT_EQ(collection->findByName(Value()), 0u);
    // The sum is one getName call each for positions 1 and 2 over four look-ups, misses included.
    // The second "a" is not held by the test, so its calls are not counted here.
    EXPECT_EQ(a->nameCalls + b->nameCalls, 2);  // one pass for all these look-ups

    // add and set keep the cache current without asking the other elements again.
    collection->add(probe("new"));
    EXPECT_EQ(collection->findByName("new"), 4u);
    collection->set(1, probe("c"));
    // The cache has to know later duplicates too: once position 1 stops being "a", the answer
    // moves on to position 3.
    EXPECT_EQ(collection->findByName("a"), 3u);  // the other "a" is the first now
    EXPECT_EQ(collection->findByName("c"), 1u);
    collection->set(3, probe("b"));
    // Position 3 held the last "a" and now holds a second "b", so "a" is gone while "b" still
    // answers its first position, 2.
    EXPECT_EQ(collection->findByName("a"), 0u);
    EXPECT_EQ(collection->findByName("b"), 2u);
    EXPECT_EQ(a->nameCalls + b->nameCalls, 2);

    // A rename is seen at once.
    b->rename("renamed");
    EXPECT_EQ(collection->findByName("renamed"), 2u);
    EXPECT_EQ(collection->findByName("b"), 3u);

    // A removal moves the elements after it up.
    collection->removeByIndex(1);
    // Before the removal the order was "c", "renamed", "b", "new"; without "c" the others move to
    // 1, 2 and 3.
    EXPECT_EQ(collection->findByName("renamed"), 1u);
    EXPECT_EQ(collection->findByName("new"), 3u);
    EXPECT_EQ(collection->findByName("c"), 0u);
}

TEST(ItemCollection, FindByNameSeesElementsTheCallerAddsToTheAdoptedArray) {
    const auto elements = std::make_shared<ItemVector>(ItemVector{probe("a")});
    const auto collection = DBGITEMCOLLECTION().New(Value(), elements);
    // This miss comes first on purpose of order: the names are looked up while the array has one
    // element, so the push below happens behind the collection's back and a stale cache would
    // answer 0 for "b".
    EXPECT_EQ(collection->findByName("b"), 0u);
    elements->push_back(probe("b"));
    EXPECT_EQ(collection->findByName("b"), 2u);
    collection->add(probe("c"));
    EXPECT_EQ(collection->findByName("c"), 3u);
}

TEST(ItemCollection, AClonesArrayIsItsOwnButItsElementsAreShared) {
    auto log = std::make_shared<Log>();
    const auto collection = DBGITEMCOLLECTION().New("watch");
    collection->add(probe("a", log));
    const auto copy = collection->clone();
    EXPECT_EQ(copy->name(), Value("watch"));
    copy->add(probe("b", log));
    EXPECT_EQ(collection->len(), 1u);
    EXPECT_EQ(copy->get(1), collection->get(1));
    // Clearing the copy destroys the probe that both arrays point to. The original still holds it
    // at position 1, but it is no longer valid there.
    copy->clear();
    EXPECT_FALSE(collection->get(1)->getValid());
}

TEST(ItemCollection, ADeepCopyHoldsCopiesOfTheElements) {
    const auto collection = DBGITEMCOLLECTION().New("vars");
    collection->add(probe("a"));
    const auto copy = deepCopy(Value(collection)).as<DbgItemCollection>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, collection);
    EXPECT_EQ(copy->name(), Value("vars"));
    ASSERT_EQ(copy->len(), 1u);
    EXPECT_NE(copy->get(1), collection->get(1));
    // In contrast to a clone, clearing the deep copy destroys the copied probe alone, so the
    // original's element stays valid.
    copy->clear();
    EXPECT_TRUE(collection->get(1)->getValid());
}

}  // namespace
}  // namespace orl
