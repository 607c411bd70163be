// The interactive prompt. Line editing and history come from libedit (BSD licence; Debian's
// libedit-dev) when it was found at build time, else lines are read plainly.
//
// CTRL-C while the program runs: the debuggee is started in the debugger's own process group,
// so a SIGINT from the terminal would reach (and end) it too. While a command runs, the
// terminal therefore sends CTRL-C as a character (ISIG off), and a watcher thread that reads
// it asks the session to stop. A SIGINT from elsewhere (kill -INT) stops the program as well.
#include "tools/orldbg/interactive.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "tools/orldbg/cli/debugger.h"

#ifdef ORLDBG_HAVE_LIBEDIT
#include <histedit.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLDBG_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORLDBG_ADDRESS_SANITIZER 1
#endif

#ifdef ORLDBG_ADDRESS_SANITIZER
// libedit keeps the wide copies (wcsdup) of the name and help text of a function added with
// EL_ADDFN after el_end; LeakSanitizer would fail every sanitizer run of the prompt on them.
extern "C" const char* __lsan_default_suppressions() { return "leak:wcsdup\n"; }
#endif
#endif

namespace orldbg {

namespace {

constexpr const char* kPrompt = "(orldbg) ";

int signalPipe[2] = {-1, -1};

void onInterrupt(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// While a command runs: CTRL-C read from the terminal, or a SIGINT, asks for a stop.
class InterruptWatcher {
public:
    explicit InterruptWatcher(cli::Debugger& debugger) : debugger_(debugger) {
        if (::pipe(signalPipe) == 0) {
            struct sigaction action {};
            action.sa_handler = onInterrupt;
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGINT, &action, &previous_);
        }
        haveTerminal_ = ::tcgetattr(0, &saved_) == 0;
        thread_ = std::thread([this] { watch(); });
    }
    ~InterruptWatcher() {
        done_ = true;
        thread_.join();
        ::sigaction(SIGINT, &previous_, nullptr);
        for (int& fd : signalPipe) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // Around one command: the terminal hands CTRL-C over as a character.
    void commandStarts() {
        if (haveTerminal_) {
            ::tcgetattr(0, &saved_);
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ISIG | ICANON | ECHO));
            quiet.c_cc[VMIN] = 1;
            quiet.c_cc[VTIME] = 0;
            ::tcsetattr(0, TCSANOW, &quiet);
        }
        inCommand_ = true;
    }
    void commandEnds() {
        inCommand_ = false;
        if (haveTerminal_) ::tcsetattr(0, TCSANOW, &saved_);
    }

private:
    void watch() {
        while (!done_) {
            pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {0, POLLIN, 0}};
            const nfds_t count = inCommand_ && haveTerminal_ ? 2 : 1;
            if (::poll(fds, count, 50) <= 0) continue;
            bool interrupt = false;
            if (fds[0].revents & POLLIN) {
                char bytes[16];
                interrupt = ::read(signalPipe[0], bytes, sizeof bytes) > 0;
            }
            if (count == 2 && (fds[1].revents & POLLIN) && inCommand_) {
                char bytes[64];
                const ssize_t n = ::read(0, bytes, sizeof bytes);
                for (ssize_t i = 0; i < n; ++i) interrupt = interrupt || bytes[i] == 3;
            }
            if (interrupt && inCommand_) debugger_.requestStop();
        }
    }

    cli::Debugger& debugger_;
    struct sigaction previous_ {};
    termios saved_{};
    bool haveTerminal_ = false;
    std::atomic<bool> inCommand_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

bool runOne(cli::Debugger& debugger, InterruptWatcher& watcher, const std::string& line) {
    watcher.commandStarts();
    const bool goOn = debugger.execute(line);
    watcher.commandEnds();
    return goOn;
}

#ifdef ORLDBG_HAVE_LIBEDIT

struct EditorContext {
    cli::Debugger* debugger = nullptr;
};

const char* prompt(EditLine*) { return kPrompt; }

std::string commonPrefix(const std::vector<std::string>& words) {
    std::string prefix = words.front();
    for (const std::string& word : words) {
        std::size_t n = 0;
        while (n < prefix.size() && n < word.size() && prefix[n] == word[n]) ++n;
        prefix.resize(n);
    }
    return prefix;
}

unsigned char completeWord(EditLine* editor, int) {
    EditorContext* context = nullptr;
    el_get(editor, EL_CLIENTDATA, &context);
    const LineInfo* info = el_line(editor);
    if (!context || !info) return CC_ERROR;
    const std::string line(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
    const std::size_t blank = line.find_last_of(" \t");
    const std::size_t wordStart = blank == std::string::npos ? 0 : blank + 1;
    const std::vector<std::string> candidates = context->debugger->complete(line, wordStart);
    if (candidates.empty()) return CC_ERROR;
    const std::string typed = line.substr(wordStart);
    const std::string common = commonPrefix(candidates);
    if (candidates.size() == 1) {
        std::string rest = common.substr(std::min(typed.size(), common.size()));
        const char last = common.empty() ? ' ' : common.back();
        if (last != '/' && last != ':') rest += ' ';
        el_insertstr(editor, rest.c_str());
        return CC_REFRESH;
    }
    if (common.size() > typed.size()) {
        el_insertstr(editor, common.substr(typed.size()).c_str());
        return CC_REFRESH;
    }
    std::string listing = "\n";
    for (const std::string& candidate : candidates) listing += candidate + "  ";
    listing += "\n";
    std::fputs(listing.c_str(), stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
}

std::string historyPath() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.orldbg_history" : std::string();
}

#endif

}  // namespace

void runInteractive(cli::Debugger& debugger) {
    InterruptWatcher watcher(debugger);
#ifdef ORLDBG_HAVE_LIBEDIT
    EditorContext context{&debugger};
    EditLine* editor = el_init("orldbg", stdin, stdout, stderr);
    History* history = ::history_init();
    HistEvent event;
    const std::string path = historyPath();
    if (editor && history) {
        ::history(history, &event, H_SETSIZE, 1000);
        ::history(history, &event, H_SETUNIQUE, 1);
        if (!path.empty()) ::history(history, &event, H_LOAD, path.c_str());
        el_set(editor, EL_EDITOR, "emacs");
        el_set(editor, EL_PROMPT, prompt);
        el_set(editor, EL_HIST, ::history, history);
        el_set(editor, EL_CLIENTDATA, &context);
        el_set(editor, EL_ADDFN, "orldbg-complete", "Complete a command, file or variable",
               completeWord);
        el_set(editor, EL_BIND, "^I", "orldbg-complete", nullptr);
        el_source(editor, nullptr);  // the user's ~/.editrc, if any
        for (;;) {
            int count = 0;
            errno = 0;
            const char* read = el_gets(editor, &count);
            if (!read || count <= 0) {
                if (errno == EINTR) {
                    std::fputs("\n", stdout);
                    continue;
                }
                std::fputs("\n", stdout);
                break;
            }
            std::string line(read);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.find_first_not_of(" \t") != std::string::npos) {
                ::history(history, &event, H_ENTER, line.c_str());
                if (!path.empty()) ::history(history, &event, H_SAVE, path.c_str());
            }
            if (!runOne(debugger, watcher, line)) break;
        }
        ::history_end(history);
        el_end(editor);
        return;
    }
    if (history) ::history_end(history);
    if (editor) el_end(editor);
#endif
    std::string line;
    for (;;) {
        std::cout << kPrompt << std::flush;
        if (!std::getline(std::cin, line)) break;
        if (!runOne(debugger, watcher, line)) break;
    }
}

}  // namespace orldbg
