// A GoogleMock kernel: for tests that check which kernel calls were made with which arguments.
#pragma once

#include <gmock/gmock.h>

#include "orldapi/session/kernel.h"
#include "value_printer.h"

namespace orl::test {

// Stands in for the debug kernel with methods that do nothing of their own: GoogleMock records
// each call and answers as the test's ON_CALL or EXPECT_CALL says. A call without a scripted
// action returns a default-constructed Value and leaves its non-const Value& arguments as they
// were, so a test that needs results must supply both the answer and the out arguments. Set
// expectations before the code under test runs. They are verified when the mock is destroyed, so a
// shared_ptr that outlives the test delays that check. The override markers make the build fail
// when a signature here no longer matches DebugKernel.
class MockKernel : public DebugKernel {
public:
    // The arguments are inputs only and the handle is the return value, so a test that goes on to
    // use a loaded program must script that return.
    MOCK_METHOD(Value, _DBGLOADAPPLICATION, (const Value&, const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGDELETEAPPLICATION, (const Value&), (override));
    MOCK_METHOD(Value, _DBGAPICONFIGURE, (const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGHASDEBUGINFO, (), (override));
    MOCK_METHOD(Value, _DBGRUNSTATE, (const Value&), (override));
    MOCK_METHOD(Value, _DBGEXITCODE, (const Value&), (override));
    MOCK_METHOD(Value, _DBGLASTERROR, (), (override));
    MOCK_METHOD(Value, _DBGSTEPOVER, (const Value&), (override));
    MOCK_METHOD(Value, _DBGREDOSTEPOVER, (const Value&), (override));
    MOCK_METHOD(Value, _DBGSTEPBACK, (const Value&), (override));
    MOCK_METHOD(Value, _DBGSTEPINTO, (const Value&), (override));
    MOCK_METHOD(Value, _DBGGO, (const Value&), (override));
    MOCK_METHOD(Value, _DBGSTOP, (const Value&), (override));
    MOCK_METHOD(Value, _DBGKILLDEBUGGEE, (const Value&), (override));
    MOCK_METHOD(Value, _DBGSETUSERBREAKPOINT, (const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGRESETUSERBREAKPOINT, (const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGDELETEUSERBREAKPOINTS, (const Value&), (override));
    MOCK_METHOD(Value, _DBGREADBREAKPOINTS, (const Value&, const Value&, Value&), (override));
    // File and line come back through arguments 1 and 2, counted from 0: SetArgReferee<1> and
    // SetArgReferee<2>, joined by DoAll with the Return last, because DoAll answers with its last
    // action.
    MOCK_METHOD(Value, _DBGGETCURRENTFILEANDLINE, (const Value&, Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETMODULES, (const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETFILENAMES, (const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETMODULEFILES, (const Value&, const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETMODULEPROCEDURES, (const Value&, const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETCONTEXT, (const Value&, Value&, Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETMODULEFILE, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGADDSOURCEPATH, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGSEARCHSOURCEFILE, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGGETFIRSTPROCEDURELINE, (const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGGETPROCEDURELINE, (const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGSETPROCEDURE, (const Value&, const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGEXECUTEMACRO, (const Value&), (override));
    // Records and their count are separate out arguments (1 and 2). Script both, since the mock
    // does not derive the count from the records.
    MOCK_METHOD(Value, _DBGREADLOCALS, (const Value&, Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGREADSTATICS, (const Value&, Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGREADPRIVATEPUBLIC, (const Value&, Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGGETVARLIST, (const Value&, const Value&, const Value&), (override));
    // Argument 1 is both input and output, the list to be refreshed in place, while the return
    // value carries the status.
    MOCK_METHOD(Value, _DBGREFRESHVARLIST, (const Value&, Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGGETMEMBER, (const Value&, const Value&), (override));
    // Unscripted, this gives the same default Value each time. Tests that match a release to its
    // container need distinct handles, for example through a chain of WillOnce actions.
    MOCK_METHOD(Value, _DBGCONNEWNIL, (), (override));
    MOCK_METHOD(Value, _DBGCONRELEASE, (const Value&), (override));
    MOCK_METHOD(Value, _DBGGETELEMENTS, (const Value&, const Value&, const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGREADCALLSTACK, (const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETINCALLSTACK, (), (override));
    MOCK_METHOD(Value, _DBGGETALLTHREADS, (const Value&, Value&), (override));
    MOCK_METHOD(Value, _DBGGETCURRENTTHREAD, (const Value&), (override));
    MOCK_METHOD(Value, _DBGDISABLETHREAD, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGENABLETHREAD, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGSETTHREADFOCUS, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGREMOVETHREADFOCUS, (const Value&, const Value&), (override));
    MOCK_METHOD(Value, _DBGLISTWINDOWHANDLES, (), (override));
    MOCK_METHOD(Value, _GETWINDOWTEXT, (const Value&), (override));
};

}  // namespace orl::test
