// The agent's answers to the debugger's requests at a stop (every kernel function but the
// run commands): {sequence, result, by-reference arguments after the call [, error]}.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "tervix/debug/agent_state.h"
#include "tervix/debug/value_texts.h"
#include "tervix/opcodes.h"

namespace tvx::debug {
namespace {

// Changes a to z only; other bytes, such as those of accented letters, pass unchanged whatever the
// locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A procedure name in kernel or readable form ("(I)ORDER:SAVE") as the kernel form.
std::string kernelForm(std::string name) {
    name = upper(name);
    // The block mark goes first, so that "(B)(I)ORDER:SAVE" still reaches the method test below
    // and ends as the name of the method the block was made in.
    if (name.rfind("(B)", 0) == 0) name.erase(0, 3);
    if ((name.rfind("(I)", 0) == 0 || name.rfind("(C)", 0) == 0) &&
        name.find(':') != std::string::npos) {
        // For "(I)ORDER:SAVE" the colon is at 8, so five characters from 3 give ORDER, name[1]
        // gives I, and the result is "@ORDER@I@SAVE".
        const std::size_t colon = name.find(':');
        return "@" + name.substr(3, colon - 3) + "@" + name[1] + "@" + name.substr(colon + 1);
    }
    return name;
}

// Echoes the request's first element, its sequence number, ahead of the results; positions count
// from 1.
Message reply(const Message& request, std::initializer_list<Message> rest) {
    Message m = Message::array({request.at(1)});
    for (const Message& v : rest) m.append(v);
    return m;
}

}  // namespace

std::vector<FrameInfo> Agent::frames() const { return walkFrames(reported()); }

std::size_t Agent::contextFrame() const {
    const std::vector<FrameInfo> visible = frames();
    if (visible.empty()) return SIZE_MAX;
    // The selection may date from a deeper stack, so it is clamped: 4 with three visible frames
    // gives the outermost, number 2. The result indexes Thread::frames, which need not match the
    // position in the visible list.
    return visible[std::min(selectedFrame, visible.size() - 1)].frameIndex;
}

bool Agent::isClassMethod(const Proto* p) const {
    // The method's entry in the class that declares it says which kind it is (a block made
    // in a method carries the method's names).
    const Symbol* cs = rt.find(p->className);
    Symbol* ms = rt.find(p->methodName);
    const ClassInfo* c = cs ? cs->cls : nullptr;
    const Member* m = c && ms ? c->find(ms) : nullptr;
    // An inherited entry has another owner and does not count. Any failed lookup answers false, so
    // such a method is named as an instance method.
    return m && m->owner == c && m->kind == Member::ClassMethod;
}

// Methods: "@CLASS@I@METHOD" for an instance method, "@CLASS@C@METHOD" for a class method.
std::string Agent::kernelName(const Proto* p) const {
    if (!p) return "";
    // A class's variable initialiser has no method name and so falls through to its plain name.
    if (!p->className.empty() && !p->methodName.empty())
        return "@" + p->className + (isClassMethod(p) ? "@C@" : "@I@") + p->methodName;
    return p->name;
}

std::string Agent::readableName(const Proto* p) const {
    if (!p) return "";
    if (!p->className.empty() && !p->methodName.empty())
        return (isClassMethod(p) ? "(C)" : "(I)") + p->className + ":" + p->methodName;
    std::string name = p->name;
    // Both markers are seven characters long, hence the 7: "@@INIT_SETUP" becomes "SETUP".
    for (const char* marker : {"@@INIT_", "@@EXIT_"})
        if (name.rfind(marker, 0) == 0) name.erase(0, 7);
    return name;
}

// The context of a variable read in frame `frameIndex` of the reported thread: {thread's
// kernel number, frame index, procedure in kernel form, readable form, the call}: the last
// ("thread id:frame serial") tells one call from a later one at the same depth.
Message Agent::context(std::size_t frameIndex) const {
    const Thread& th = reported();
    const double thread = th.id;
    // contextFrame's SIZE_MAX for an empty stack also ends here, giving frame index -1 and empty
    // names.
    if (frameIndex >= th.frames.size()) return Message::array({thread, -1, "", "", ""});
    const Frame& f = th.frames[frameIndex];
    const Proto* p = f.proto;
    const bool block = p->kind == ProtoKind::Block;
    return Message::array({thread, static_cast<double>(frameIndex),
                           (block ? "(B)" : "") + kernelName(p),
                           (block ? "(B)" : "") + readableName(p),
                           std::to_string(th.id) + ":" + std::to_string(f.serial)});
}

// Lines with code: those of the file's routines, blocks, methods and instance variable
// initialisers; file-static initialisers run before the program and take no breakpoint.
static bool takesBreakpoints(const Proto* p, std::size_t fileIndex) {
    return p->fileIndex == fileIndex && p->kind != ProtoKind::FileStatics;
}

// Patches the program's code in place. Every routine of the file is searched, since one line can
// hold statements of a procedure and of a block written inside it. Either form of the instruction
// is accepted, so marking a line twice changes nothing more.
void Agent::markBreakpointLine(std::size_t fileIndex, std::uint32_t line, bool on) {
    for (Proto* p : rt.routines) {
        if (!takesBreakpoints(p, fileIndex)) continue;
        for (const LineTable::Entry& e : p->lines.entries()) {
            if (e.line != line || e.pc >= p->code.size()) continue;
            std::uint32_t& word = p->code[e.pc];
            const Op op = opOf(word);
            // The word is rewritten only if it is a line instruction carrying this very line;
            // overwriting another instruction would corrupt the routine. The line number is kept
            // as the argument, so the change can be undone.
            if (argOf(word) != line || (op != Op::Line && op != Op::BreakLine)) continue;
            word = encode(on ? Op::BreakLine : Op::Line, line);
        }
    }
}

bool Agent::lineHasCode(std::size_t fileIndex, std::uint32_t line) const {
    // pcOfLine gives a negative result for a line without an instruction.
    for (const Proto* p : rt.routines)
        if (takesBreakpoints(p, fileIndex) && p->lines.pcOfLine(line) >= 0) return true;
    return false;
}

std::vector<std::uint32_t> Agent::codeLines(std::size_t fileIndex) const {
    std::vector<std::uint32_t> lines;
    for (const Proto* p : rt.routines)
        if (takesBreakpoints(p, fileIndex))
            for (const LineTable::Entry& e : p->lines.entries()) lines.push_back(e.line);
    std::sort(lines.begin(), lines.end());
    // A line with several statements, or shared by a procedure and its block, was collected more
    // than once; unique drops only neighbours, hence the sort before it.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Gives the index into rt.files, or -1. A full path match wins before shortened names are tried.
int Agent::fileIndexOf(const Message& file) const {
    if (!file.isString()) return -1;
    const std::string& wanted = file.asString();
    for (std::size_t i = 0; i < rt.files.size(); ++i)
        if (rt.files[i].path == wanted) return static_cast<int>(i);
    // A name without its folders ("shop.tvx", "src/shop.tvx") names the one source file whose
    // path ends with it, as users type file names at a debugger's prompt; an ambiguous name
    // names none.
    if (wanted.empty() || wanted.front() == '/') return -1;
    // The leading slash makes the match start at a folder border: "shop.tvx" fits "src/shop.tvx"
    // but not "src/myshop.tvx".
    const std::string tail = "/" + wanted;
    int found = -1;
    for (std::size_t i = 0; i < rt.files.size(); ++i) {
        const std::string& path = rt.files[i].path;
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // path shorter than the tail.
        if (path.size() > tail.size() &&
            path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
            if (found >= 0) return -1;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::string Agent::moduleName() const {
    // One module per program, named after the program file.
    std::error_code ec;
    // The link leads to the running executable, and stem drops the folders and the last extension:
    // "/opt/shop.bin" gives "SHOP". With the error code passed, a failed read gives an empty path
    // instead of throwing.
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).stem().string();
    if (ec || name.empty()) name = "MAIN";
    return upper(name);
}

std::vector<const Proto*> Agent::proceduresOf(int fileIndex) const {
    std::vector<const Proto*> list;
    // The initialisers of a class's variables are the runtime's, no procedure of the file.
    std::unordered_set<const Proto*> hidden;
    // These initialisers have the kind Method, so the kind test below would let them through. A
    // null entry in the set does no harm.
    for (const auto& c : rt.classes) hidden.insert(c->varInit);
    for (const Proto* p : rt.routines)
        if (static_cast<int>(p->fileIndex) == fileIndex && !hidden.count(p) &&
            (p->kind == ProtoKind::Procedure || p->kind == ProtoKind::Function ||
             p->kind == ProtoKind::InitProcedure || p->kind == ProtoKind::ExitProcedure ||
             p->kind == ProtoKind::Method))
            list.push_back(p);
    // Ascending first lines are a promise to _DBGGETPROCEDURELINE, which takes the last procedure
    // that starts at or before a line.
    std::stable_sort(list.begin(), list.end(),
                     [](const Proto* a, const Proto* b) { return a->firstLine < b->firstLine; });
    return list;
}

std::string Agent::searchSourceFile(const Message& file) const {
    if (!file.isString() || file.asString().empty()) return "";
    const std::string name = file.asString();
    // The program's own files first, by their full name or their name alone.
    for (const SourceFileInfo& s : rt.files)
        if (s.path == name || std::filesystem::path(s.path).filename() == name) return s.path;
    // Then the folders added to the search list, in the order they were added; the answer is
    // the file's full name. Only regular files count; a name with folders is taken below each.
    std::error_code ec;
    for (const std::string& folder : sourcePaths) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        // With the error code passed, a missing or unreadable folder counts as no match and the
        // search goes on to the next.
        if (std::filesystem::is_regular_file(candidate, ec))
            return std::filesystem::absolute(candidate, ec).lexically_normal().string();
    }
    return "";
}

std::string Agent::callStackText() {
    std::string text;
    std::size_t n = 0;
    const Thread& th = reported();
    for (const FrameInfo& f : frames()) {
        const Proto* p = th.frames[f.frameIndex].proto;
        text += std::to_string(n++) + ":" + (f.isBlock ? "(B)" : "") + kernelName(p) + " " +
                std::to_string(f.line) + "\n";
    }
    return text;
}

// Picks the branch by function name, the request's second element; a1 is the call's first
// argument. Where a call has by-reference arguments, their new values follow the result, and an
// error number comes last. The visible frames are taken once, before any branch changes the focus
// or selection.
Message Agent::answer(const Message& request) {
    const std::string f = request.at(2).asString();
    const Message a1 = request.at(3), a2 = request.at(4), a3 = request.at(5), a4 = request.at(6);
    const bool debugInfo = rt.debugImage;
    const std::vector<FrameInfo> visible = frames();

    if (f == "_DBGLOADAPPLICATION") return reply(request, {true});
    if (f == "_DBGAPICONFIGURE") {
        // Option 1: the automatic focus, on unless the third argument is .F.
        if (a2.isNumber() && a2.asInteger() == 1)
            setAutoFocus(!(a3.isLogical() && !a3.asLogical()));
        return reply(request, {true});
    }
    if (f == "_DBGSETUSERBREAKPOINT" || f == "_DBGRESETUSERBREAKPOINT") {
        if (!debugInfo) return reply(request, {false, kErrorNoDebugInfo});
        const int file = fileIndexOf(a2);
        const long long line = a3.asInteger();
        // The line must fit 32 bits, or it would spill into the file's half of the key below.
        if (file < 0 || line < 1 || line > 0xFFFFFFFFLL) return reply(request, {false});
        const std::uint64_t key = std::uint64_t(file) << 32 | static_cast<std::uint64_t>(line);
        const auto fileIndex = static_cast<std::size_t>(file);
        const auto lineNumber = static_cast<std::uint32_t>(line);
        if (f == "_DBGRESETUSERBREAKPOINT") {
            const bool was = breakpoints.erase(key) > 0;
            // The code is restored only when the breakpoint was in the set; resetting one that was
            // never set answers false and touches no code.
            if (was) markBreakpointLine(fileIndex, lineNumber, false);
            return reply(request, {was});
        }
        // A blank or comment line has no instruction to mark, so it is refused before the set is
        // changed; the set then holds only lines that can stop.
        if (!lineHasCode(fileIndex, lineNumber)) return reply(request, {false});
        breakpoints.insert(key);
        markBreakpointLine(fileIndex, lineNumber, true);
        return reply(request, {true});
    }
    if (f == "_DBGDELETEUSERBREAKPOINTS") {
        // The keys are the only record of which lines were patched, so the code is restored before
        // the set is cleared.
        for (const std::uint64_t key : breakpoints)
            markBreakpointLine(static_cast<std::size_t>(key >> 32),
                               static_cast<std::uint32_t>(key & 0xFFFFFFFFu), false);
        breakpoints.clear();
        return reply(request, {true});
    }
    if (f == "_DBGREADBREAKPOINTS") {
        // The empty list keeps the by-reference place filled, so the error number stays the third
        // value after the sequence.
        if (!debugInfo) return reply(request, {false, Message::array(), kErrorNoDebugInfo});
        Message lines = Message::array();
        const int file = fileIndexOf(a2);
        // A known file without code lines answers true with an empty list; only an unknown or
        // ambiguous name answers false.
        if (file >= 0)
            for (std::uint32_t l : codeLines(static_cast<std::size_t>(file))) lines.append(l);
        return reply(request, {file >= 0, lines});
    }
    if (f == "_DBGGETCURRENTFILEANDLINE") {
        // After the program's end there is no current line, even if frames are still visible.
        if (visible.empty() || ended) return reply(request, {false});
        return reply(request, {true, visible.front().file, visible.front().line});
    }
    if (f == "_DBGGETMODULES") return reply(request, {true, Message::array({moduleName()})});
    if (f == "_DBGGETFILENAMES" || f == "_DBGGETMODULEFILES") {
        Message files = Message::array();
        // The module's name is compared in upper case; another module's name gets an empty list,
        // still with true.
        if (f == "_DBGGETFILENAMES" || upper(a2.asString()) == moduleName())
            for (const SourceFileInfo& s : rt.files) files.append(s.path);
        return reply(request, {true, files});
    }
    if (f == "_DBGGETMODULEFILE")
        return reply(request, {fileIndexOf(a2) >= 0 ? Message(moduleName()) : Message()});
    if (f == "_DBGGETMODULEPROCEDURES") {
        Message names = Message::array();
        // The argument may name a source file or the whole module, and the latter takes in every
        // file. A name that is neither gives an empty list with true.
        std::vector<int> files;
        if (fileIndexOf(a2) >= 0) files.push_back(fileIndexOf(a2));
        if (upper(a2.asString()) == moduleName())
            for (std::size_t i = 0; i < rt.files.size(); ++i) files.push_back(static_cast<int>(i));
        for (int file : files)
            for (const Proto* p : proceduresOf(file)) names.append(kernelName(p));
        return reply(request, {true, names});
    }
    if (f == "_DBGGETFIRSTPROCEDURELINE" || f == "_DBGGETPROCEDURELINE") {
        const std::vector<const Proto*> procs = proceduresOf(fileIndexOf(a2));
        if (f == "_DBGGETFIRSTPROCEDURELINE") {
            // Brings the wanted name to kernel form, so "(I)Order:Save" typed by a user finds
            // "@ORDER@I@SAVE".
            const std::string wanted = kernelForm(a3.asString());
            for (const Proto* p : procs)
                if (kernelName(p) == wanted) return reply(request, {p->firstLine});
            return reply(request, {0});
        }
        const Proto* holder = nullptr;
        for (const Proto* p : procs)
            if (p->firstLine <= a3.asInteger()) holder = p;
        return reply(request, {holder ? Message(kernelName(holder)) : Message(0)});
    }
    if (f == "_DBGADDSOURCEPATH") {
        if (!a2.isString() || a2.asString().empty()) return reply(request, {false});
        // A folder added again keeps its first place in the search order.
        if (std::find(sourcePaths.begin(), sourcePaths.end(), a2.asString()) == sourcePaths.end())
            sourcePaths.push_back(a2.asString());
        return reply(request, {true});
    }
    if (f == "_DBGSEARCHSOURCEFILE") return reply(request, {searchSourceFile(a2)});
    if (f == "_DBGSETPROCEDURE") {
        // The frame by its number (0 innermost), else the innermost frame of the procedure.
        const std::string wanted = kernelForm(a2.asString());
        // The walk starts at the innermost frame, so in a recursion a name without a number picks
        // the latest call.
        for (std::size_t i = 0; i < visible.size(); ++i) {
            const std::string name = kernelName(reported().frames[visible[i].frameIndex].proto);
            const bool byNumber = a3.isNumber() && a3.asInteger() == static_cast<long long>(i);
            // With a number given, both must agree: number 2 with another procedure's name selects
            // nothing. An empty name fits any frame. On failure the earlier selection stays.
            if ((byNumber || !a3.isNumber()) && (name == wanted || wanted.empty())) {
                selectedFrame = i;
                return reply(request, {true});
            }
        }
        return reply(request, {false});
    }
    if (f == "_DBGGETCONTEXT") {
        if (visible.empty()) return reply(request, {false});
        // The third element of the context is the procedure in kernel form, with "(B)" before it
        // for a block.
        const Message ctx = context(contextFrame());
        return reply(request, {true, static_cast<double>(threadHandle(reported())),
                               static_cast<double>(selectedFrame), ctx.at(3)});
    }
    if (f == "_DBGEXECUTEMACRO") {
        // Even this failure comes back as text in the result's place, so the caller always gets a
        // string here.
        if (!a1.isString()) return reply(request, {"oError:description : no expression text"});
        return reply(request, {evaluate(a1.asString())});
    }
    if (f == "_DBGREADLOCALS" || f == "_DBGREADSTATICS") {
        Message records = Message::array();
        if (!debugInfo) return reply(request, {false, records, 0, kErrorNoDebugInfo});
        // Runs before the reply is built because it fills `records` through its reference.
        const Message count = localRecords(f == "_DBGREADSTATICS", records);
        return reply(request, {true, records, count});
    }
    if (f == "_DBGREADPRIVATEPUBLIC")
        return reply(request, {true, recordList(int(a3.asInteger()))});
    if (f == "_DBGGETVARLIST") return reply(request, {varList(a2, a3)});
    if (f == "_DBGREFRESHVARLIST") {
        Message records = a2;
        // refresh updates `records` through its reference; the reply then carries the status first
        // and the new rows in the by-reference place.
        const Message status = refresh(records, a3);
        return reply(request, {status, records});
    }
    if (f == "_DBGGETMEMBER") return reply(request, {memberText(a1)});
    if (f == "_DBGCONNEWNIL") {
        // handleFor also roots the new cell, which nothing else refers to, so it outlives the
        // request. Once the handle numbers are used up, the answer is an empty text.
        const std::uint32_t h =
            handles.handleFor(HandleEntry::ofCell(HandleEntry::Kind::Container, rt.makeCell()));
        return reply(request, {h ? Message(handleText(h)) : Message("")});
    }
    if (f == "_DBGCONRELEASE") {
        const std::uint32_t h = handleOfText(a1.asString());
        const HandleEntry* e = handles.find(h);
        // Only containers belong to the debugger to release. A variable's handle stays in the
        // table and still answers true; an unknown one answers false.
        if (e && e->kind == HandleEntry::Kind::Container) handles.release(h);
        return reply(request, {e != nullptr});
    }
    if (f == "_DBGGETELEMENTS") return reply(request, {elements(a2, a3, a4)});
    if (f == "_DBGREADCALLSTACK") return reply(request, {true, callStackText()});
    if (f == "_DBGGETINCALLSTACK") return reply(request, {false});
    if (f == "_DBGGETALLTHREADS") return reply(request, {true, threadRecords()});
    if (f == "_DBGGETCURRENTTHREAD")
        return reply(request, {static_cast<double>(threadHandle(stopped ? *stopped : main))});
    if (f == "_DBGDISABLETHREAD" || f == "_DBGENABLETHREAD" || f == "_DBGSETTHREADFOCUS" ||
        f == "_DBGREMOVETHREADFOCUS") {
        const auto [done, error] = threadOperation(f, a2);
        // The error number is added only when there is one, so a plain success or refusal has a
        // single result.
        return error ? reply(request, {done, error}) : reply(request, {done});
    }
    // An unknown function still gets an answer with its sequence number, so the debugger is not
    // left waiting.
    return reply(request, {false});
}

}  // namespace tvx::debug
