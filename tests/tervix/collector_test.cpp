// The collector: cycles are freed when unreachable and kept intact while reachable; a
// program gives the same output when every safe point collects.
#include <gtest/gtest.h>

#include "runtime_support.h"
#include "tervix/heap.h"
#include "tervix/object.h"
#include "tervix/runtime.h"

namespace tvx {
namespace {

TEST(Collector, UnreachableCyclesAreFreedReachableOnesKept) {
    Runtime rt;
    rt.collect();
    const std::size_t base = rt.heap.objectCount();

    // a = {a}: an array that holds itself, reachable from a static.
    Value a = rt.makeArray(1);
    a.asArray()->items[0] = a;
    rt.statics.push_back(rt.makeCell(a));
    // b <-> c: two arrays holding each other, reachable from nothing.
    Value b = rt.makeArray(1), c = rt.makeArray(1);
    b.asArray()->items[0] = c;
    c.asArray()->items[0] = b;
    // A block whose captured cell holds the block itself, unreachable.
    BlockObj* blk = rt.heap.make<BlockObj>(rt.heap.make<Proto>());
    CellObj* cell = rt.makeCell(Value::heap(Type::Block, blk));
    blk->upvals.push_back(cell);

    rt.collect();
    EXPECT_EQ(rt.heap.objectCount(), base + 2);  // the static's cell and the self-holding array
    ASSERT_TRUE(rt.statics.back()->value.isArray());
    ArrayObj* kept = rt.statics.back()->value.asArray();
    ASSERT_EQ(kept->items.size(), 1u);
    EXPECT_EQ(kept->items[0].asArray(), kept);

    rt.statics.pop_back();
    rt.collect();
    EXPECT_EQ(rt.heap.objectCount(), base);
}

TEST(Collector, PinnedValuesSurvive) {
    Runtime rt;
    rt.collect();
    const std::size_t base = rt.heap.objectCount();
    Value t = rt.makeText("kept while pinned");
    {
        Heap::Pin pin(rt.heap, t);
        rt.collect();
        EXPECT_EQ(rt.heap.objectCount(), base + 1);
        EXPECT_EQ(t.text(), "kept while pinned");
    }
    rt.collect();
    EXPECT_EQ(rt.heap.objectCount(), base);
}

// Objects kept in arrays they hold, closures over locals that outlive their maker, texts
// grown in place, sorting with a block: all while every statement and block entry collects.
constexpr const char* kBusyProgram = R"(
CLASS Node
   VAR aOwner, nValue := 0
   METHOD init
ENDCLASS

METHOD Node:init(aOwner, n)
   ::aOwner := aOwner
   ::nValue := n
   AAdd(aOwner, Self)
RETURN Self

PROCEDURE Main
   LOCAL aList := {}, i, c := "", aBlocks := {}, aNums := {}, nSum := 0
   FOR i := 1 TO 40
      Node():new(aList, i)
      c += Str(i, 3)
      AAdd(aBlocks, MakeCounter(i))
      AAdd(aNums, (i * 37) % 41)
   NEXT
   ASort(aNums, , , {|a, b| a > b})
   AEval(aBlocks, {|b| nSum += Eval(b)})
   ? Len(aList), aList[40]:nValue, aList[7]:aOwner == aList, Len(c), nSum
   ? aNums[1], aNums[40], Right(c, 6)
RETURN

FUNCTION MakeCounter(n)
   LOCAL nCount := n
RETURN {|| ++nCount}
)";

TEST(Collector, ProgramOutputIsTheSameWhenEverySafePointCollects) {
    test::ScratchDir dir;
    const test::RunResult normal = test::runSource(kBusyProgram, false);
    const test::RunResult stressed = test::runSource(kBusyProgram, true);
    ASSERT_TRUE(normal.errors.empty());
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_EQ(normal.out, "40 40 .T. 120 860\n40 1  39 40\n");
    EXPECT_EQ(stressed.out, normal.out);
    EXPECT_EQ(stressed.exitCode, 0);
}

}  // namespace
}  // namespace tvx
