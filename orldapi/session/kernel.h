// The debug kernel: the engine that starts the debuggee (a Tervix program in a process of its
// own), controls it and reads it, as the library calls it. One member per kernel function,
// spelled as the kernel spells them, arguments in its order; arguments the kernel fills are
// passed by reference (Value&). The kernel is process-wide: orl::setDebugKernel installs one,
// and the library calls nothing else to reach the debuggee. Everything a kernel must answer is
// written here, so that a kernel can be written from this header alone.
//
// Ground rules
// - A kernel answers and does not throw: every failure is an answer (false, 0, "", NIL, an
//   empty array, an error text) and a number _DBGLASTERROR gives afterwards. The library
//   still calls it only through a guard (debugKernel()) that turns an escaping exception into
//   the refusing kernel's answer for that function and makes _DBGLASTERROR answer 265.
// - "true" means the logical .T. and nothing else: a number 1 or a text counts as failure
//   wherever the library tests an answer for success. Numbers (handles, lines, counts, codes)
//   are Numeric values; the library reads whole numbers from them by truncation.
// - h is the application handle _DBGLOADAPPLICATION gave, a number other than 0. The library
//   passes 0 while nothing is loaded: _DBGAPICONFIGURE(0, 1, .F.) when a session is created in
//   a host that switches focus itself, _DBGDELETEAPPLICATION(0) for an unload with nothing
//   loaded, and run, read and thread calls a front end makes without a program. Such calls
//   answer their failure (false, 0, "", an empty array).
// - A by-reference argument may be filled in place or replaced by a new value; the library
//   reads the variable after the call and ignores it when the answer says failure.
// - Functions without h (_DBGEXECUTEMACRO, _DBGGETMEMBER, _DBGCONNEWNIL, _DBGCONRELEASE,
//   _DBGGETINCALLSTACK, _DBGHASDEBUGINFO, _DBGLASTERROR, the window functions) act on the
//   program that is loaded and stopped now.
// - Threads: the library holds no lock around kernel calls. A front end may call _DBGSTOP
//   (and _DBGRUNSTATE) from another thread while _DBGGO blocks; every other call comes while
//   the debuggee is stopped or not running. The texts a stop is read from (threads, call
//   stack, variables) must stay the same within one stop: lists read them several times.
//
// Texts and records shared by several functions
//
// Handle text. A value the kernel holds for the library is named by a handle, a number from 1
// to 4294967295 (0 means "no handle"). Its text is "\$HANDLE" (backslash, dollar, HANDLE)
// followed by the handle as exactly eight upper-case hexadecimal digits, sixteen characters in
// all: handle 26 is "\$HANDLE0000001A" (HANDLETOSTR). A handle names the variable's slot, not
// a copy of its value: in an evaluated text a handle text stands wherever a variable may
// ("\$HANDLE0000001A[2]:cName", "\$HANDLE00000011:=100"), and an assignment through it changes
// the variable the program holds.
//
// Typed value text (the answer of a successful evaluation): the type letter, ":", one blank,
// then the value text: "N: 42", "C: abc", "L: .F.", "D: 20241224", "U: NIL",
// "A: {1, \"two\", .T.}", "O: Customer", "B: {|x| x + 1}". The library takes character 1 as
// the letter and the value from character 4 on.
//
// Error text (the answer of a failed evaluation): "oError:description : " (kErrorPrefix)
// followed by the error's description on one line, so the description starts at character 22:
// "oError:description : Variable does not exist: cMissing". The answer must begin with the
// marker; conditions, the idle test and array lengths also find it anywhere in an answer, so
// a character result that holds "oError:description" reads as an error.
//
// Value texts, by type letter: "U" NIL; "L" .T. or .F.; "N" the number in decimal notation,
// whole numbers without a decimal point, others with the shortest digits that read back to the
// same double ("42", "-1.5", "0.1"); "D" eight digits yyyymmdd, eight blanks for the empty
// date; "C" the characters of the string, unquoted; "O" the name of the object's class; "A"
// "{" elements joined by ", " "}", character elements in double quotes (in single quotes or
// [...] when they hold a double quote), dates as eight digits, objects as their class name,
// nested arrays in braces, an array that holds itself as "{...}"; "B" the code block's source
// text. Letters: C N D L A O B U, and "M" (held as a plain value).
//
// Variable record text (one variable, one line): the handle text of the variable, a blank, one
// token without blanks (the library skips it; a storage-class letter and an ordinal such as
// "L1" serve), a blank, the name (no blanks), a blank, the type letter, ":", a blank, the value
// text to the end of the line (blanks around it do not count):
// "\$HANDLE00000011 L1 nCount N: 42". A record without "\$HANDLE" or without a letter is skipped.
//
// Record list text (privates, publics, fields): variable records one after another in one
// text, each beginning with "\$HANDLE"; the text is cut at every "\$HANDLE" but the first
// character, and blanks between records do not count. A record whose text holds "@PARA" or
// "_QZ2DEBUGGERRUNNING" anywhere is the debugger's own and is left out. A character value
// holding "\$HANDLE" cuts its record in two.
//
// System-data record: an array of 12 elements describing one value (names SD_* in
// variables/system_data.h): 1 name (for an array element the element's own name, "[1]"; the
// library puts the array's name in front); 2 value text; 3 type letter; 4 storage-type code;
// 5 change flags, bits 1 value text changed, 2 type changed, 4 validity changed, 8 a further
// flag shown as "R", 0 when nothing changed since the last refresh; 6 valid (logical, false
// when out of scope); 7 handle (a number, 0 for none; for an element the array's handle);
// 8 handle text of element 7 (leave NIL and the library fills it from element 7); 9 for a
// member the parent's system data; 10 the context the kernel read the variable in, an array
// whose element 4 is shown as the procedure's name; 11 for a value inside an array the path of
// positions from the value of element 7, outermost first; 12 the kernel's own, never read.
// Elements 9 to 12 must come back unchanged from a refresh.
//
// Storage-type codes (bit values, named as STCONV names them): 1 local, 2 fstatic, 4 mstatic
// (6 static: either), 8 private, 16 public, 32 field, 64 member of an object; 128 "result"
// marks values the library evaluated itself.
//
// Member text (_DBGGETMEMBER): lines separated by a line feed (character 10), every line but
// the last trimmed of blanks. Member lines first: the handle text of the member's value, ";",
// the member's name, a blank, its type letter, ":", a blank, its value text to the line's end:
// "\$HANDLE00000021;cName C: Miller". A line holding "Super Classes" anywhere is the header;
// every line after it is a super-class line: a handle text under which that super class's own
// members are read at the next level, ";", then text the library does not read. A member line
// without a handle part ends the reading; one without ":" after its ";" is skipped. Each level
// lists only the members its own class declares: inherited ones come from their super-class
// line, or they appear twice.
//   "\$HANDLE00000031;cName C: Smith\n\$HANDLE00000032;nAge N: 42\nSuper Classes:\n"
//   "\$HANDLE00000040;Person"
//
// Thread record text (one per thread): an optional "*" first (the thread that stopped), then
// the fields in fixed slots, each number left-aligned and padded with blanks to fill its slot
// (blanks after a slot do not count; a number longer than its slot cannot be read): xid (2
// characters, the runtime's thread number, 1 to 99), handle (4 characters, what the thread
// functions take, 1 to 9999), id (4 characters, the system's thread id, say modulo 10000), then
// state words in any order:
// "SUSPENDED" (not running), "DISABLED" (kept from running), "NOFOCUS" (not the focus thread);
// without a word the opposite holds. The library compares records as texts between stops, so
// a record changes only when a state changes. Examples: "*1  420 3456" (running, enabled,
// focus) and " 2  421 3457 SUSPENDED NOFOCUS".
//
// Call-stack text (_DBGREADCALLSTACK): one entry per line, lines separated by a line feed,
// innermost frame first; each entry is the frame number (0 innermost), ":", the procedure's
// name in kernel form, a blank, the line number: "0:SHOWTOTAL 13\n1:MAIN 7\n". Kernel forms of
// names: plain names upper case ("MAIN"); methods "@" class "@I@" method and class methods "@"
// class "@C@" method ("@ORDER@I@SAVE"); start-up and exit procedures "@@INIT_" / "@@EXIT_" +
// name; a code block running as a frame carries "(B)" before its name. An entry becomes a row
// of the call-stack list only when its procedure is among the _DBGGETMODULEPROCEDURES names of a
// file _DBGGETFILENAMES lists and its first line is not after the entry's line.
//
// File names: one spelling per file, the same in _DBGGETFILENAMES, _DBGGETCURRENTFILEANDLINE,
// the call stack and the breakpoint functions; the library matches breakpoints to the current
// position by equal texts.
//
// Error numbers (_DBGLASTERROR): 0 none; 256 to 279 are the library's messages of those ids
// (256 "OS System error", 257 "File has no debug information", 258 "Invalid handle", 259
// "Debug-Application cannot be started", 260 "Debug-Interface is used by another application",
// 261 "Debug-Application terminated", 262 "File could not be opened", 263 "Debuggee was
// stopped", 264 "Unknown Exception", 265 "No connection to debugge", 266 "Pipe cannot be
// created", 267 "Pipe cannot be connected", 268 to 272 pipe communication errors (connect,
// transfer, exit, flush, disconnect), 273 "Error creating debuggee process", 274 "Invalid
// process info", 275 "Invalid debug info", 276 "User interface not running", 277 "The answer
// is too large (over 64 MiB)", 278 "Debuggee is stopped by a signal", 279 "Debuggee did not
// answer in time"); a negative
// number is an exception code of the debuggee (-1073741819, C0000005, a crash); any other
// number is an operating-system error number (errno).
//
// Exit codes (_DBGEXITCODE): the program's code once it ended, -1 while none is known, and
// -1073741510 (C000013A) for a program ended by CTRL-C or killed. A program that ends by an
// unhandled error leaves "ORLERROR.LOG" (a failure of the runtime itself "ORLFATAL.LOG") in the
// current directory of the library's host.
#pragma once

#include <memory>

#include "orldapi/core/value.h"

namespace orl {

// Error answers of _DBGEXECUTEMACRO start with this marker; the description
// follows at character 22 (after "oError:description : ").
inline constexpr const char* kErrorMarker = "oError:description";
inline constexpr const char* kErrorPrefix = "oError:description : ";

class ORLDAPI_API DebugKernel {
public:
    virtual ~DebugKernel();

    // --- program ---

    // Starts the program file under the debugger, stopped before its first line; answers the
    // new application handle (a number other than 0), or 0 with _DBGLASTERROR set (262 the
    // file is missing or unreadable, 257 it has no debug information, 273 no process could be
    // made). file is a text holding ".exe" (the library adds it to a name without ".EXE" in any
    // case, and searches PATH where the host's loader would not); arguments, startupOption and environment come as
    // the front end gave them, NIL when it gave none (arguments: a text or an array of texts;
    // environment: NIL to inherit, or an array of "NAME=value" texts). Right after the load the
    // library sets its breakpoints and may read threads, before the first run.
    virtual Value _DBGLOADAPPLICATION(const Value& file, const Value& arguments,
                                      const Value& startupOption, const Value& environment) = 0;
    // Ends the program (the debuggee process, if it still runs) and forgets the handle and its
    // breakpoints; answers true when a program was released. Also called with 0.
    virtual Value _DBGDELETEAPPLICATION(const Value& h) = 0;
    // option 1: on (a logical) switches automatic focus, the kernel bringing the debuggee's
    // windows forward at a stop. The answer is not used. Called with h 0 before any load.
    virtual Value _DBGAPICONFIGURE(const Value& h, const Value& option, const Value& on) = 0;
    // True when the loaded program carries debug information; passed on to the front end.
    virtual Value _DBGHASDEBUGINFO() = 0;
    // The run state, passed on: 0 nothing loaded or the program ended, 1 loaded and stopped,
    // 2 running (seen only from another thread while _DBGGO blocks). A front end's run loop
    // ends at 0.
    virtual Value _DBGRUNSTATE(const Value& h) = 0;
    // The exit code (see above); -1 while the program runs or none is known.
    virtual Value _DBGEXITCODE(const Value& h) = 0;
    // The error number of the last call that failed (see above), 0 after success.
    virtual Value _DBGLASTERROR() = 0;

    // --- run: each answers true when the debuggee ran and stopped again or ended, false when
    // it could not run (nothing loaded, the program ended) ---

    // Runs to the next line of the current procedure or of a caller, stopping earlier at a
    // breakpoint on the way. The first step after load stops at the program's first line.
    virtual Value _DBGSTEPOVER(const Value& h) = 0;
    // Repeats the last step over; false (with an error number) where the kernel cannot.
    virtual Value _DBGREDOSTEPOVER(const Value& h) = 0;
    // Steps back one line; false (with an error number) where the kernel cannot replay.
    virtual Value _DBGSTEPBACK(const Value& h) = 0;
    // Like step over, but stops at the first line of a procedure the line calls.
    virtual Value _DBGSTEPINTO(const Value& h) = 0;
    // Runs until the debuggee stops at a line that holds a breakpoint (before that line runs),
    // is stopped by _DBGSTOP, or ends; returns only then. Every breakpoint stops here: hit
    // counts, conditions and messages are the library's work, and it calls _DBGGO again when a
    // hit should not stop.
    virtual Value _DBGGO(const Value& h) = 0;
    // Asks a running debuggee to stop at its next line; may come from another thread while
    // _DBGGO blocks, which then returns. True when the request was taken.
    virtual Value _DBGSTOP(const Value& h) = 0;
    // Ends the debuggee at once; afterwards _DBGEXITCODE answers -1073741510 and the run state
    // is 0. The handle stays valid until _DBGDELETEAPPLICATION.
    virtual Value _DBGKILLDEBUGGEE(const Value& h) = 0;

    // --- breakpoints: the kernel keeps a set of (file, line) where a run stops ---

    // Sets a breakpoint; true when the line takes one (a line that runs, of a file of the
    // program, spelled as _DBGGETFILENAMES spells it), anything else is refused. Setting one
    // twice keeps one. Also used for the temporary breakpoint of a run to a line.
    virtual Value _DBGSETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) = 0;
    // Removes a breakpoint; true when it was there.
    virtual Value _DBGRESETUSERBREAKPOINT(const Value& h, const Value& file, const Value& line) = 0;
    // Removes every breakpoint; answers true when done (passed on).
    virtual Value _DBGDELETEUSERBREAKPOINTS(const Value& h) = 0;
    // Fills lines with the file's line information: an ascending array of the line numbers
    // that take a breakpoint. The answer is not used.
    virtual Value _DBGREADBREAKPOINTS(const Value& h, const Value& file, Value& lines) = 0;

    // --- source: reads answer true when they filled their variables ---

    // The position of the stop: file (a text, as _DBGGETFILENAMES spells it) and line (a
    // number); false before the first run or step and after the end.
    virtual Value _DBGGETCURRENTFILEANDLINE(const Value& h, Value& file, Value& line) = 0;
    // Fills an array of the program's module names (upper case, "CUSTOMERS").
    virtual Value _DBGGETMODULES(const Value& h, Value& modules) = 0;
    // Fills an array of the program's source file names, each in the one spelling the kernel
    // uses everywhere (best absolute).
    virtual Value _DBGGETFILENAMES(const Value& h, Value& files) = 0;
    // Fills an array of the file names of one module.
    virtual Value _DBGGETMODULEFILES(const Value& h, const Value& module, Value& files) = 0;
    // Fills procedures with the procedure names (kernel form, see the call-stack text) of a
    // file or a module, in the order they are declared. The library hands in an empty array,
    // except that the session's getProcedures hands the same array for every file in turn: a
    // kernel that appends gives the procedures of all files there, one that replaces the last
    // file's.
    virtual Value _DBGGETMODULEPROCEDURES(const Value& h, const Value& fileOrModule,
                                          Value& procedures) = 0;
    // The current frame as three values that only the kernel reads (the library keeps them
    // and shows them as they are), for instance the focus thread's handle, the selected frame
    // number (0 innermost) and the procedure's kernel-form name.
    virtual Value _DBGGETCONTEXT(const Value& h, Value& a, Value& b, Value& c) = 0;
    // The module a file belongs to, NIL when none.
    virtual Value _DBGGETMODULEFILE(const Value& h, const Value& file) = 0;
    // Adds a directory to the list searched for source files; true when added (passed on).
    virtual Value _DBGADDSOURCEPATH(const Value& h, const Value& path) = 0;
    // The full name of a source file found on the search list, "" when not found (passed on).
    virtual Value _DBGSEARCHSOURCEFILE(const Value& h, const Value& file) = 0;
    // The first line (its heading) of a procedure of a file, 0 when unknown. The procedure
    // comes in kernel form or readable form ("(I)ORDER:SAVE"): accept both, ignoring case.
    virtual Value _DBGGETFIRSTPROCEDURELINE(const Value& h, const Value& file,
                                            const Value& procedure) = 0;
    // The kernel-form name of the procedure that holds line b of file a, 0 when none (passed
    // on unchanged).
    virtual Value _DBGGETPROCEDURELINE(const Value& h, const Value& a, const Value& b) = 0;
    // Makes a frame the context of locals, statics and evaluations until the next run command:
    // procedure in kernel form, a and b as the front end gave them (the frame); true when done.
    virtual Value _DBGSETPROCEDURE(const Value& h, const Value& procedure, const Value& a,
                                   const Value& b) = 0;

    // --- evaluation ---

    // Evaluates one Tervix expression in the current frame of the stopped debuggee and answers
    // a typed value text ("N: 84") or an error text ("oError:description : ..."), never
    // anything else: with nothing loaded or stopped the error text's description is "No
    // connection to debugge", as the refusing kernel answers. Handle texts stand for the values
    // they name; an assignment answers the assigned value ("\$HANDLE00000011:=100" gives "N: 100").
    // Every failure (unknown name, syntax error, runtime error in called code) is an error text
    // and leaves the program stopped where it was; breakpoints do not stop inside an
    // evaluation. Texts the library sends: "IsDebug(53086035)", "ThreadObject() == NIL",
    // "ThreadObject():active", "ThreadObject() == NIL .OR. ThreadObject():active == .F."
    // (.OR. must not evaluate its right side when the left is .T.), breakpoint conditions
    // (answer "L: .T." or "L: .F."), the message expressions between "%", "Len(<handle>...)",
    // "<handle>...:=<literal>", "<handle>...:<method>(<args>)", "<handle>...:<ClassName>" (the
    // object seen as a super class, an "O" answer), "<container> := <handle>...",
    // "ClassObject(\"<name>\"):classDescribe(5)" (an array whose entries are arrays starting
    // with a base class's name), "ClassObject(<text>):<method>(<args>)", "<function>(<args>)",
    // "Set(<n>)", "Set(<n>, <value>)", "SetLocale(<n>)", "Memory(<n>)", "WorkSpaceList()" (an
    // array of aliases), "Select()", "Select(\"<alias>\")", "dbSelectArea('<number>')",
    // watches and the front end's own expressions. Literals come as "[text]", "\"text\"" or
    // 'text' (joined by "+", control characters as Chr(n)), plain decimal numbers, .T., .F.,
    // NIL, SToD("yyyymmdd") and arrays of these in braces.
    virtual Value _DBGEXECUTEMACRO(const Value& text) = 0;

    // --- variables ---

    // Fills records (handed in as an empty array) with the variable record texts of the
    // current procedure's locals and count (handed in as NIL) with their number; true when
    // read. The library reads at most count records and skips those it cannot read.
    virtual Value _DBGREADLOCALS(const Value& h, Value& records, Value& count) = 0;
    // The same for the statics visible in the current procedure (file-wide and module ones).
    virtual Value _DBGREADSTATICS(const Value& h, Value& records, Value& count) = 0;
    // Fills text with one record list text: selector 1 the public variables, 2 the private
    // variables visible now, 3 the fields of the current work area's record; true when read.
    virtual Value _DBGREADPRIVATEPUBLIC(const Value& h, Value& text, const Value& selector) = 0;
    // The system-data records of the variables that match: name "*" for all, otherwise equal
    // names (ignoring case); storageType a code of bits (NIL or 0 for every class); element 4
    // of each record is the variable's own class. Anything but an array when nothing matches.
    virtual Value _DBGGETVARLIST(const Value& h, const Value& name, const Value& storageType) = 0;
    // The kernel updates the records of the array in place: for each record (found by its
    // handle, element 7, and path, element 11; by name and storage type when the handle is 0)
    // it writes elements 2, 3 and 6 as they stand now and element 5 (0 when nothing changed,
    // else the change bits), leaving the other elements as they came. refreshType is the
    // list's storage-type code, with bit 16384 for a list that follows the current procedure.
    // Answers 0, or 2 when it replaced the array's records by the variables of a new context
    // (only with bit 16384, when the current procedure changed; never for lists of array
    // elements or members, storage 64).
    virtual Value _DBGREFRESHVARLIST(const Value& h, Value& records, const Value& refreshType) = 0;
    // The member text of an object at a level: objectHandle a handle number (level 1, the
    // object's own members) or a handle text (a container's, or a super-class line's for
    // levels 2, 3, ...); "" when there is nothing to read.
    virtual Value _DBGGETMEMBER(const Value& objectHandle, const Value& level) = 0;
    // The handle text of a new container in the debuggee that holds NIL; "" when none can be
    // made. The library fills it by an evaluated assignment and gives it back.
    virtual Value _DBGCONNEWNIL() = 0;
    // Gives a container made by _DBGCONNEWNIL back; called once per container; the answer is
    // not used.
    virtual Value _DBGCONRELEASE(const Value& containerHandleText) = 0;
    // The system-data records of count elements of the array that sysData (the array's own
    // record) describes, from startPos (at least 1) on, in order; count is -1 when the
    // library could not learn the length: answer the elements to the end then. Each record
    // holds at least the element's own name ("[1]"), its value text and its letter; leave
    // element 8 NIL (the library builds the element's texts from the array's handle and the
    // path). A range beyond the end is clipped. Not an array: no elements.
    virtual Value _DBGGETELEMENTS(const Value& h, const Value& sysData, const Value& startPos,
                                  const Value& count) = 0;

    // --- call stack and threads ---

    // Fills text (handed in as "") with the call-stack text; only a true answer lets it be used.
    virtual Value _DBGREADCALLSTACK(const Value& h, Value& text) = 0;
    // True while the call stack must not be rebuilt now (the kernel is between frames); false
    // otherwise.
    virtual Value _DBGGETINCALLSTACK() = 0;
    // Fills records with an array of thread record texts, one per thread; false when the
    // threads cannot be read.
    virtual Value _DBGGETALLTHREADS(const Value& h, Value& records) = 0;
    // The handle of the thread the debuggee stopped in (passed on unchanged).
    virtual Value _DBGGETCURRENTTHREAD(const Value& h) = 0;
    // thread is a thread's handle (from its record). Each answers true when done: the thread
    // was kept from running / allowed to run again / made the focus thread (whose frames the
    // kernel reports and evaluates in) / no longer the focus thread.
    virtual Value _DBGDISABLETHREAD(const Value& h, const Value& thread) = 0;
    virtual Value _DBGENABLETHREAD(const Value& h, const Value& thread) = 0;
    virtual Value _DBGSETTHREADFOCUS(const Value& h, const Value& thread) = 0;
    virtual Value _DBGREMOVETHREADFOCUS(const Value& h, const Value& thread) = 0;

    // --- windows ---

    // An array of the handles of the desktop's top-level windows (an empty array where there
    // are none); the platform finds each one's process.
    virtual Value _DBGLISTWINDOWHANDLES() = 0;
    // The title of a window, "" when unknown.
    virtual Value _GETWINDOWTEXT(const Value& windowHandle) = 0;
};

// A kernel that refuses everything: loading gives handle 0 and the last error is 259
// ("Debug-Application cannot be started"). Its answers are the failure answers that the
// library's guard and the process kernel give when a kernel cannot answer.
class ORLDAPI_API RefusingKernel : public DebugKernel {
public:
    Value _DBGLOADAPPLICATION(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGDELETEAPPLICATION(const Value&) override;
    Value _DBGAPICONFIGURE(const Value&, const Value&, const Value&) override;
    Value _DBGHASDEBUGINFO() override;
    Value _DBGRUNSTATE(const Value&) override;
    Value _DBGEXITCODE(const Value&) override;
    Value _DBGLASTERROR() override;
    Value _DBGSTEPOVER(const Value&) override;
    Value _DBGREDOSTEPOVER(const Value&) override;
    Value _DBGSTEPBACK(const Value&) override;
    Value _DBGSTEPINTO(const Value&) override;
    Value _DBGGO(const Value&) override;
    Value _DBGSTOP(const Value&) override;
    Value _DBGKILLDEBUGGEE(const Value&) override;
    Value _DBGSETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGRESETUSERBREAKPOINT(const Value&, const Value&, const Value&) override;
    Value _DBGDELETEUSERBREAKPOINTS(const Value&) override;
    Value _DBGREADBREAKPOINTS(const Value&, const Value&, Value&) override;
    Value _DBGGETCURRENTFILEANDLINE(const Value&, Value&, Value&) override;
    Value _DBGGETMODULES(const Value&, Value&) override;
    Value _DBGGETFILENAMES(const Value&, Value&) override;
    Value _DBGGETMODULEFILES(const Value&, const Value&, Value&) override;
    Value _DBGGETMODULEPROCEDURES(const Value&, const Value&, Value&) override;
    Value _DBGGETCONTEXT(const Value&, Value&, Value&, Value&) override;
    Value _DBGGETMODULEFILE(const Value&, const Value&) override;
    Value _DBGADDSOURCEPATH(const Value&, const Value&) override;
    Value _DBGSEARCHSOURCEFILE(const Value&, const Value&) override;
    Value _DBGGETFIRSTPROCEDURELINE(const Value&, const Value&, const Value&) override;
    Value _DBGGETPROCEDURELINE(const Value&, const Value&, const Value&) override;
    Value _DBGSETPROCEDURE(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGEXECUTEMACRO(const Value&) override;
    Value _DBGREADLOCALS(const Value&, Value&, Value&) override;
    Value _DBGREADSTATICS(const Value&, Value&, Value&) override;
    Value _DBGREADPRIVATEPUBLIC(const Value&, Value&, const Value&) override;
    Value _DBGGETVARLIST(const Value&, const Value&, const Value&) override;
    Value _DBGREFRESHVARLIST(const Value&, Value&, const Value&) override;
    Value _DBGGETMEMBER(const Value&, const Value&) override;
    Value _DBGCONNEWNIL() override;
    Value _DBGCONRELEASE(const Value&) override;
    Value _DBGGETELEMENTS(const Value&, const Value&, const Value&, const Value&) override;
    Value _DBGREADCALLSTACK(const Value&, Value&) override;
    Value _DBGGETINCALLSTACK() override;
    Value _DBGGETALLTHREADS(const Value&, Value&) override;
    Value _DBGGETCURRENTTHREAD(const Value&) override;
    Value _DBGDISABLETHREAD(const Value&, const Value&) override;
    Value _DBGENABLETHREAD(const Value&, const Value&) override;
    Value _DBGSETTHREADFOCUS(const Value&, const Value&) override;
    Value _DBGREMOVETHREADFOCUS(const Value&, const Value&) override;
    Value _DBGLISTWINDOWHANDLES() override;
    Value _GETWINDOWTEXT(const Value&) override;
};

// The kernel the library calls now, behind the library's guard: an exception a kernel lets
// escape becomes that function's failure answer (the refusing kernel's) and _DBGLASTERROR
// answers 265 ("No connection to debugge") until the next call that returns normally.
ORLDAPI_API std::shared_ptr<DebugKernel> debugKernel();
// The kernel as installed, for a front end that reaches members of its own kernel class.
ORLDAPI_API std::shared_ptr<DebugKernel> installedDebugKernel();
// Installs a kernel; null restores the default, the process-wide orl::ProcessKernel that debugs
// Tervix executables (orldapi/kernel/process_kernel.h).
ORLDAPI_API void setDebugKernel(std::shared_ptr<DebugKernel> kernel);

}  // namespace orl
