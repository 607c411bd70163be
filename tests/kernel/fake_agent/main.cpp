// A stand-in for the debug agent of a Tervix program, for the process kernel's tests. It
// speaks the channel protocol (orldapi/kernel/protocol.h) with its own framing code, so that
// the kernel's framing is checked against the protocol as written, not against itself.
//
//   fake_agent [mode]
//     script   (default) a program of 8 lines in "main.tvx": go runs to the next breakpoint
//              (lines 4 and 6 take one) or to the end, which exits with code 3; a step runs
//              one line; locals nCount and cName; "nCount * 2" evaluates to 84
//     loop     go runs until a stop request arrives
//     echo     every answer's result is the request without its sequence, by-reference
//              arguments come back as "R1", "R2", ...
//     error    go stops at a runtime error on line 5; the next go ends the program with 1
//     crash    go crashes with a segmentation fault
//     garbage  go writes bytes that are no frame
//     huge     go writes a frame header claiming 4 GiB
//     close    go closes the channel and the process lives on
//     exit     go exits with code 5 without an answer
//     nohello  exits with code 7 before saying hello
//     hang     never says hello
//     oldhello says hello in protocol version 99
//     refuse   refuses the load with error 257
//     chatty   before every answer a frame that answers nothing ({0, "NOTE"})
//     nodebug  a program without debug information: breakpoints, locals and file names are
//              refused with error 257 (the references still filled)
//     child    starts a child process first (it writes "child:<pid>" on standard output,
//              then sleeps); otherwise as script
//     slow     as script, but the first answer after the load's comes after 2 s
// Evaluations in every mode: "ARGS" the arguments joined by "|", "ENV:NAME" a variable,
// "STDIN" one line of standard input, "FDS" the open descriptors, "HANG" waits for a stop,
// "BIG:n" a text of n bytes, "SIZE:text" the length of the text.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orldapi/core/value.h"
#include "orldapi/core/value_text.h"

namespace {

using orl::Value;

int channel = -1;
std::string mode = "script";
std::vector<std::string> arguments;
std::set<long long> breakpoints;
long long line = 0;  // 0: before the first line

bool writeBytes(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(channel, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool readBytes(char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(channel, out + got, size - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void sendMessage(const Value& message) {
    const std::string body = orl::valueToText(message);
    std::string frame;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
    writeBytes(frame + body);
}

// The next message; the process ends when the kernel closes the channel.
Value receiveMessage() {
    unsigned char header[4];
    if (!readBytes(reinterpret_cast<char*>(header), 4)) std::exit(0);
    const std::uint32_t length = std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 |
                                 std::uint32_t{header[2]} << 8 | header[3];
    std::string body(length, '\0');
    if (!readBytes(body.data(), length)) std::exit(0);
    return orl::textToValue(body, "A");
}

Value answer(const Value& request, std::initializer_list<Value> rest) {
    Value message = Value::array({request.at(1)});
    for (const Value& element : rest) message.append(element);
    return message;
}

Value reason(const char* kind, const char* description = "") {
    return Value::array({kind, description});
}

// Waits for the stop notification; requests that come meanwhile are not expected.
void waitForStop() {
    for (;;) {
        const Value message = receiveMessage();
        if (message.at(1) == Value(0) && message.at(2) == Value("_DBGSTOP")) return;
    }
}

std::string openDescriptors() {
    std::string list;
    DIR* directory = ::opendir("/proc/self/fd");
    std::set<int> fds;
    while (dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != ::dirfd(directory)) fds.insert(fd);
    }
    ::closedir(directory);
    for (const int fd : fds) list += (list.empty() ? "" : ",") + std::to_string(fd);
    return list;
}

Value evaluate(const std::string& text) {
    if (text == "nCount * 2") return "N: 84";
    if (text == "ProcName()+\"(), LINE: \"+LTrim(Str(ProcLine()))")
        return "C: MAIN(), LINE: " + std::to_string(line);
    if (text == "ARGS") {
        std::string joined;
        for (const std::string& argument : arguments) joined += "|" + argument;
        return "C: " + joined;
    }
    if (text.rfind("ENV:", 0) == 0) {
        const char* value = std::getenv(text.substr(4).c_str());
        return value ? "C: " + std::string(value) : "U: NIL";
    }
    if (text == "STDIN") {
        std::string input;
        std::getline(std::cin, input);
        return "C: " + input;
    }
    if (text == "FDS") return "C: " + openDescriptors();
    if (text.rfind("BIG:", 0) == 0) {
        std::string big(std::strtoull(text.c_str() + 4, nullptr, 10), 'x');
        for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 256);
        return "C: " + big;
    }
    if (text.rfind("SIZE:", 0) == 0) return "N: " + std::to_string(text.size() - 5);
    if (text == "HANG") {
        waitForStop();
        return "oError:description : Evaluation stopped";
    }
    return "oError:description : Variable does not exist: " + text;
}

void endProgram(const Value& request, int code) {
    sendMessage(answer(request, {true, reason("end")}));
    std::exit(code);
}

void crash() {
    // The sanitizers' own handler would turn the signal into an exit; the default kills.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

void go(const Value& request) {
    if (mode == "loop") {
        waitForStop();
        sendMessage(answer(request, {true, reason("stop")}));
    } else if (mode == "crash") {
        crash();
    } else if (mode == "garbage") {
        writeBytes(std::string("\x00\x00\x00\x05hello", 9));
    } else if (mode == "huge") {
        writeBytes(std::string("\xFF\xFF\xFF\xFF", 4));
    } else if (mode == "close") {
        ::close(channel);
        for (;;) ::pause();
    } else if (mode == "exit") {
        std::exit(5);
    } else if (mode == "error") {
        if (line == 5) endProgram(request, 1);
        line = 5;
        sendMessage(answer(request, {true, reason("error", "Variable does not exist: nTotal")}));
    } else {
        const auto next = breakpoints.upper_bound(line);
        if (next == breakpoints.end()) endProgram(request, 3);
        line = *next;
        sendMessage(answer(request, {true, reason("breakpoint")}));
    }
}

void step(const Value& request) {
    if (++line > 8) endProgram(request, 3);
    sendMessage(answer(request, {true, reason("step")}));
}

Value echo(const Value& request) {
    Value result = Value::array();
    for (std::size_t i = 2; i <= request.len(); ++i) result.append(request.at(i));
    return answer(request, {result, "R1", "R2", "R3"});
}

void serve(const Value& request) {
    const std::string function = request.at(2).asString();
    if (request.at(1) == Value(0)) return;  // a stop while nothing runs does nothing
    if (mode == "chatty") sendMessage(Value::array({0, "NOTE"}));
    static bool slowed = false;
    if (mode == "slow" && function != "_DBGLOADAPPLICATION" && !slowed) {
        slowed = true;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    if (function == "_DBGLOADAPPLICATION") {
        sendMessage(mode == "refuse" ? answer(request, {false, 257}) : answer(request, {true}));
    } else if (mode == "nodebug" && function == "_DBGSETUSERBREAKPOINT") {
        sendMessage(answer(request, {false, 257}));
    } else if (mode == "nodebug" && function == "_DBGREADLOCALS") {
        sendMessage(answer(request, {false, Value::array(), 0, 257}));
    } else if (mode == "nodebug" && function == "_DBGGETFILENAMES") {
        sendMessage(answer(request, {false, Value::array(), 257}));
    } else if (mode == "echo") {
        sendMessage(function == "_DBGGO" ? answer(request, {true, reason("breakpoint")})
                                         : echo(request));
    } else if (function == "_DBGGO") {
        go(request);
    } else if (function == "_DBGSTEPOVER" || function == "_DBGSTEPINTO") {
        step(request);
    } else if (function == "_DBGSETUSERBREAKPOINT") {
        const long long at = request.at(5).asInteger();
        const bool taken = request.at(4) == Value("main.tvx") && (at == 4 || at == 6);
        if (taken) breakpoints.insert(at);
        sendMessage(answer(request, {taken}));
    } else if (function == "_DBGRESETUSERBREAKPOINT") {
        sendMessage(answer(request, {breakpoints.erase(request.at(5).asInteger()) > 0}));
    } else if (function == "_DBGGETCURRENTFILEANDLINE") {
        sendMessage(line > 0 ? answer(request, {true, "main.tvx", line})
                             : answer(request, {false}));
    } else if (function == "_DBGREADLOCALS") {
        const Value records = Value::array(
            {"\\$HANDLE00000011 L1 nCount N: 42", "\\$HANDLE00000012 L2 cName C: Miller"});
        sendMessage(answer(request, {true, records, 2}));
    } else if (function == "_DBGEXECUTEMACRO") {
        sendMessage(answer(request, {evaluate(request.at(3).asString())}));
    } else if (function == "_DBGGETFILENAMES") {
        sendMessage(answer(request, {true, Value::array({"main.tvx"})}));
    } else {
        sendMessage(answer(request, {false}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) mode = argv[1];
    arguments.assign(argv + 1, argv + argc);
    std::fputs("out:started\n", stdout);
    std::fflush(stdout);
    std::fputs("err:started\n", stderr);
    const char* fd = std::getenv("TERVIX_DEBUG_FD");
    if (!fd) return 9;  // no channel: a plain program
    channel = std::atoi(fd);
    if (mode == "nohello") return 7;
    if (mode == "child") {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel);
            std::printf("child:%ld\n", static_cast<long>(::getpid()));
            std::fflush(stdout);
            for (;;) ::pause();
        }
    }
    if (mode == "hang")
        for (;;) ::pause();
    ::unsetenv("TERVIX_DEBUG_FD");
    sendMessage(Value::array({0, "HELLO", mode == "oldhello" ? 99 : 1, mode != "nodebug"}));
    for (;;) serve(receiveMessage());
}
