// Threads: reading thread records, the thread's kernel operations, the session's thread
// methods and the thread list's refresh.
#include "orldapi/context/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "orldapi/context/thread_list.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/debug_api.h"

namespace orl {
namespace {

using ::testing::Return;

// The example record: blank, 1, two blanks, 420, blank, 3456, blank, two state words.
const std::string kExample = " 1  420 3456 SUSPENDED NOFOCUS";

// Expected reading of one record. The three flags are the inverse of state words: running, enabled
// and focus are true when SUSPENDED, DISABLED and NOFOCUS are absent.
struct RecordCase {
    const char* label;
    std::string record;
    double xid, handle, id;
    bool running, enabled, focus;
};

// The numbers sit in fixed columns, which is why the blanks in the records matter: in the example
// the xid ends at offset 1, the handle at offset 6 and the id at offset 11. A leading "*" pushes
// all of these one place to the right, yet the same numbers must come out.
TEST(ThreadRecord, ReadsSlotsAndStateWords) {
    const RecordCase cases[] = {
        {"example", kExample, 1, 420, 3456, false, true, false},
        {"marker", "*" + kExample, 1, 420, 3456, false, true, false},
        {"no state words", "12   7   99", 12, 7, 99, true, true, true},
        {"disabled", " 3  5   6    DISABLED", 3, 5, 6, true, false, true},
        {"words in any order", " 3  5   6    NOFOCUS DISABLED SUSPENDED", 3, 5, 6, false, false,
         false},
        {"lower-case words do not count", " 3  5   6    disabled suspended nofocus", 3, 5, 6, true,
         true, true},
        {"fields that are not numbers", "ab cdef ghij SUSPENDED", 0, 0, 0, false, true, true},
        {"short record", "4", 4, 0, 0, true, true, true},
        {"empty record", "", 0, 0, 0, true, true, true},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto thread = DBGTHREAD().New();
        // Each case must be accepted, even the empty string, which gives zero numbers and three
        // true flags. Refusal is kept for values that are no text.
        EXPECT_TRUE(STRINGTODBGTHREAD(c.record, *thread));
        EXPECT_EQ(thread->getXid(), c.xid);
        EXPECT_EQ(thread->getHandle(), c.handle);
        EXPECT_EQ(thread->getId(), c.id);
        EXPECT_EQ(thread->isRunning(), c.running);
        EXPECT_EQ(thread->isEnabled(), c.enabled);
        EXPECT_EQ(thread->hasFocus(), c.focus);
    }
}

// The record holds xid, handle and id, whereas the row starts with the id: 1, 420, 3456 becomes
// 3456, 1, 420. SUSPENDED and NOFOCUS put .F. in the fourth and sixth places, and the absent
// DISABLED leaves .T. in the fifth.
TEST(ThreadRecord, ExampleRowIsIdXidHandleThenFlags) {
    const auto thread = DBGTHREAD().New();
    ASSERT_TRUE(STRINGTODBGTHREAD(kExample, *thread));
    EXPECT_EQ(valueToText(thread->getAsArray()),
              valueToText(Value::array({"3456", "1", "420", ".F.", ".T.", ".F."})));
}

TEST(ThreadRecord, NoTextLeavesTheThreadUntouched) {
    // NIL, a number and an array are all refused, even though the array holds a record that could
    // be read by itself.
    for (const Value& record : {Value(), Value(42), Value::array({kExample})}) {
        SCOPED_TRACE(valueToText(record));
        const auto thread = DBGTHREAD().New();
        // Id 9 and running differ from a new thread's 0 and false, so a reset to the defaults
        // would show as well as a partial read. Enabled keeps its initial false, which reading a
        // record without DISABLED would turn true.
        thread->setId(9);
        thread->setRunning(true);
        EXPECT_FALSE(STRINGTODBGTHREAD(record, *thread));
        EXPECT_EQ(thread->getId(), 9);
        EXPECT_TRUE(thread->isRunning());
        EXPECT_FALSE(thread->isEnabled());
    }
}

// A new thread's flags are false, unlike those read from an empty record, so the reader has to set
// them to true itself when the state words are absent.
TEST(ThreadRecord, NewThreadHasZeroNumbersAndFalseFlags) {
    const auto thread = DBGTHREAD().New();
    EXPECT_EQ(valueToText(thread->getAsArray()),
              valueToText(Value::array({"0", "0", "0", ".F.", ".F.", ".F."})));
    EXPECT_EQ(thread->className(), "DBGThread");
    // The class object and its instances answer with the same class name.
    EXPECT_EQ(DBGTHREAD().className(), "DBGThread");
}

// Of the five positions asked for, the first holds NIL and the last two lie beyond the three
// elements, so two threads remain. They move up without gaps: the result's index is not the
// record's index.
TEST(ThreadRecord, ArrayReaderSkipsRecordsThatCannotBeRead) {
    const auto session = DEBUGAPI().New();
    session->handle = 7;
    const Value records = Value::array({Value(), kExample, " 2  421 3457"});
    // A count beyond the array reads NIL there and makes no thread of it.
    const auto threads = STRINGARRAYTODBGTHREADARRAY(records, 5, session);
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0]->getId(), 3456);
    EXPECT_EQ(threads[1]->getId(), 3457);
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(threads[0]->getOwner(), session);
    // The thread takes its application handle from the session that owns it, here 7.
    EXPECT_EQ(threads[1]->getAppHandle(), Value(7));
}

// The four kernel operations: which kernel function, and which flag the answer sets.
using Expectation = void (*)(test::MockKernel&, const Value& answer);

// One row per operation. Pointers to member functions let a single loop run all four and read back
// the flag that belongs to each.
struct OperationCase {
    const char* label;
    Value (DBGThread::*operation)();
    Expectation expect;  // the one kernel call, with application and thread handle
    bool (DBGThread::*flag)() const;
    // The flag's value after a true answer; after a false answer the test expects the opposite
    // value.
    bool flagWhenKernelSaysTrue;
};

class ThreadOperations : public test::MockKernelTest {};

// Each operation runs once with a true and once with a false answer. For disable the last column
// is false, so a true answer must leave isEnabled false and a false answer must leave it true.
TEST_F(ThreadOperations, CallTheKernelWithBothHandlesAndSetTheFlagFromItsAnswer) {
    const OperationCase cases[] = {
        {"disable", &DBGThread::disable,
         [](test::MockKernel& k, const Value& answer) {
             // 7 is the session's handle and 420 the thread's handle from the example record, so
             // passing the xid 1 or the id 3456 would not match.
             EXPECT_CALL(k, _DBGDISABLETHREAD(Value(7), Value(420))).WillOnce(Return(answer));
         },
         &DBGThread::isEnabled, false},
        {"enable", &DBGThread::enable,
         [](test::MockKernel& k, const Value& answer) {
             EXPECT_CALL(k, _DBGENABLETHREAD(Value(7), Value(420))).WillOnce(Return(answer));
         },
         &DBGThread::isEnabled, true},
        {"setFocus", &DBGThread::setFocus,
         [](test::MockKernel& k, const Value& answer) {
             EXPECT_CALL(k, _DBGSETTHREADFOCUS(Value(7), Value(420))).WillOnce(Return(answer));
         },
         &DBGThread::hasFocus, true},
        {"removeFocus", &DBGThread::removeFocus,
         [](test::MockKernel& k, const Value& answer) {
             EXPECT_CALL(k, _DBGREMOVETHREADFOCUS(Value(7), Value(420))).WillOnce(Return(answer));
         },
         &DBGThread::hasFocus, false},
    };
    const auto session = DEBUGAPI().New();
    session->handle = 7;
    for (const OperationCase& c : cases) {
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (answer ? " succeeds" : " fails"));
            // The thread needs the session as its owner, because the application handle in the
            // kernel call comes from there.
            const auto thread = DBGTHREAD().New(session);
            ASSERT_TRUE(STRINGTODBGTHREAD(kExample, *thread));
            // Start from the opposite of the expected flag, so that setting it shows.
            thread->setEnabled(!(answer == c.flagWhenKernelSaysTrue));
            // Both flags are preset although only one is checked, since the row decides which of
            // them that is.
            thread->setFocusState(!(answer == c.flagWhenKernelSaysTrue));
            // The expectation has to be in place before the operation runs. The same mock serves
            // all eight rounds, so it is verified and cleared at the end of each one.
            c.expect(*kernel, Value(answer));
            // The operation hands back the kernel's answer as well as storing it in the flag.
            EXPECT_EQ((*thread.*c.operation)(), Value(answer));
            EXPECT_EQ((*thread.*c.flag)(), answer == c.flagWhenKernelSaysTrue);
            ::testing::Mock::VerifyAndClearExpectations(kernel.get());
        }
    }
}

class SessionThreads : public test::ScriptedKernelTest {
protected:
    // Google Test builds a new fixture for each test, so changes to the session don't carry over
    // from one test to the next.
    std::shared_ptr<DebugAPI> session = DEBUGAPI().New();
    void SetUp() override { session->handle = 3; }
};

TEST_F(SessionThreads, GetThreadsGivesNewOwnedThreadsInRecordOrder) {
    kernel->threads = Value::array({" 1  420 3456 SUSPENDED", "* 2  421 3457"});
    const auto threads = session->getThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0]->getHandle(), 420);
    EXPECT_EQ(threads[1]->getHandle(), 421);
    EXPECT_EQ(threads[1]->getOwner(), session);
    // A second call reads the same records into new objects, so threads from two calls can't be
    // matched by pointer. The first result is still held here, which keeps a new thread from
    // reusing its address.
    EXPECT_NE(session->getThreads()[0], threads[0]);
}

// In the first case threads 12 and 13 both run, and the expected 12 shows that record order
// decides.
TEST_F(SessionThreads, CurrentThreadIsTheFirstRunningOne) {
    struct Case {
        const char* label;
        Value records;
        bool readable;
        double expectedId;  // 0: no thread
    } cases[] = {
        {"second of three running",
         Value::array({" 1  1   11   SUSPENDED", " 2  2   12", " 3  3   13"}), true, 12},
        {"all suspended", Value::array({" 1  1   11   SUSPENDED", " 2  2   12   SUSPENDED"}), true,
         0},
        {"no threads", Value::array(), true, 0},
        {"threads unreadable", Value::array({" 2  2   12"}), false, 0},
        {"records not an array", Value("2  2   12"), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kernel->threads = c.records;
        // The unreadable case still holds a running thread's record, so the null result must come
        // from the failed read and not from a lack of records.
        kernel->threadsReadable = c.readable;
        const auto current = session->getCurrentThread();
        // Zero can stand for "no thread" because no record in the table has the id 0.
        if (c.expectedId == 0) {
            EXPECT_EQ(current, nullptr);
        } else {
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->getId(), c.expectedId);
        }
        if (!c.readable) {
            EXPECT_TRUE(session->getThreads().empty());
        }
    }
}

TEST_F(SessionThreads, CurrentThreadIdIsTheKernelsAnswerUnchanged) {
    // The answer is deliberately no number, so any conversion on the way would show.
    kernel->currentThread = "T-9";
    EXPECT_EQ(session->getCurrentThreadId(), Value("T-9"));
}

// One step of a refresh sequence: the kernel's records before the refresh, and what the
// refresh must answer and leave behind.
struct RefreshStep {
    const char* label;
    Value records;
    bool readable;
    // 0 when nothing changed, 1 when some records changed, 2 when the list was rebuilt or the
    // records could not be read.
    int result;
    // Each entry in these steps is a pair of the record's position, counted from 1, and 1. The
    // array is empty for result 0 and stays NIL for result 2.
    std::string changes;      // the change array's text after the refresh
    bool sameItems;           // the items are the objects from before
    std::vector<double> ids;  // the items' ids after the refresh
};

class ThreadListRefresh : public SessionThreads {};

// The steps share one list and build on each other, so their order matters: each result depends on
// the records stored by earlier steps. "Both changed", for example, compares with the step before
// it: record 1 gains NOFOCUS, while record 2 loses SUSPENDED and its id goes from 3457 to 3458.
TEST_F(ThreadListRefresh, FollowsTheKernelsRecordsStepByStep) {
    const Value two = Value::array({" 1  420 3456", " 2  421 3457"});
    const Value secondChanged = Value::array({" 1  420 3456", " 2  421 3457 SUSPENDED"});
    const Value bothChanged = Value::array({" 1  420 3456 NOFOCUS", " 2  421 3458"});
    const Value three = Value::array({" 1  420 3456", " 2  421 3457", " 3  422 3459"});
    const RefreshStep steps[] = {
        {"first refresh fills the list", two, true, 2, "NIL", false, {3456, 3457}},
        {"second rebuilds: nothing stored yet", two, true, 2, "NIL", false, {3456, 3457}},
        {"unchanged", two, true, 0, "{}", true, {3456, 3457}},
        {"second record changed", secondChanged, true, 1, "{{2, 1}}", false, {3456, 3457}},
        {"both changed", bothChanged, true, 1, "{{1, 1}, {2, 1}}", false, {3456, 3458}},
        {"unreadable", three, false, 2, "NIL", true, {3456, 3458}},
        {"one more thread", three, true, 2, "NIL", false, {3456, 3457, 3459}},
        {"unchanged again", three, true, 0, "{}", true, {3456, 3457, 3459}},
    };
    const auto list = DBGTHREADLIST().New(session);
    for (const RefreshStep& step : steps) {
        SCOPED_TRACE(step.label);
        kernel->threads = step.records;
        kernel->threadsReadable = step.readable;
        // This copy keeps the old items alive through the refresh, so that their validity can
        // still be checked afterwards.
        const std::vector<ItemPtr> before = list->getItems();
        Value changes;
        EXPECT_EQ(list->refresh(changes), step.result);
        EXPECT_EQ(valueToText(changes), step.changes);
        const std::vector<ItemPtr> after = list->getItems();
        if (!before.empty()) {
            // The vectors hold pointers, so they are equal only if the same objects stand at the
            // same positions; equal contents in new objects don't count.
            EXPECT_EQ(after == before, step.sameItems);
        }
        // The size check must stop the test on failure, because the loop below indexes step.ids by
        // the item's position.
        ASSERT_EQ(after.size(), step.ids.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto thread = std::dynamic_pointer_cast<DBGThread>(after[i]);
            ASSERT_NE(thread, nullptr);
            EXPECT_EQ(thread->getId(), step.ids[i]);
            EXPECT_TRUE(thread->getValid());
        }
        // Items replaced by a refresh are marked invalid and destroyed.
        if (!step.sameItems) {
            for (const ItemPtr& old : before) EXPECT_FALSE(old->getValid());
        }
    }
}

TEST_F(ThreadListRefresh, ChangesAreAppendedToTheCallersArray) {
    kernel->threads = Value::array({" 1  420 3456", " 2  421 3457"});
    const auto list = DBGTHREADLIST().New(session);
    // Two refreshes are needed before a change can be reported: the first fills the list and the
    // second stores the records that the third compares with.
    list->refresh();
    list->refresh();
    kernel->threads.set(1, " 1  420 3456 DISABLED");
    // This entry stands for what the caller collected earlier. The refresh must keep it and add
    // its own {1, 1} behind it.
    Value changes = Value::array({Value::array({9, 4})});
    EXPECT_EQ(list->refresh(changes), 1);
    EXPECT_EQ(valueToText(changes), "{{9, 4}, {1, 1}}");
}

TEST_F(ThreadListRefresh, AListWithoutOwnerStaysEmpty) {
    // The kernel does have a record to offer, so the empty list is due to the missing session
    // alone.
    kernel->threads = Value::array({" 1  420 3456"});
    const auto list = DBGTHREADLIST().New();
    EXPECT_EQ(list->refresh(), 2);
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(list->className(), "DBGThreadList");
}

}  // namespace
}  // namespace orl
