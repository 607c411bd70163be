// setBreakpoints: the client's breakpoints of one source file become records of the session's
// breakpoint table, with the condition, the hit rules and the log message mapped onto the
// record's own fields.
#include <filesystem>

#include "tools/orldbg/dap/breakpoint_options.h"
#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {
namespace {

namespace fs = std::filesystem;

struct Wanted {
    long line = 0;
    std::string condition;
    std::string hitCondition;
    std::string logMessage;
};

// True when `path` ends with `tail` at a folder boundary ("a/b/c.tvx" ends with "b/c.tvx").
bool endsWithPath(const std::string& path, const std::string& tail) {
    if (tail.size() > path.size() ||
        path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return tail.size() == path.size() || path[path.size() - tail.size() - 1] == '/';
}

}  // namespace

std::string Server::programSpelling(const std::string& clientPath) {
    if (!session_ || session_->handle == orl::Value(0)) return clientPath;
    // The program spells its files as they were given to the build: maybe relative, maybe
    // from another folder. The client names them by absolute path.
    const orl::Value files = session_->getFiles();
    std::vector<std::string> sameName;
    for (std::size_t i = 1; i <= files.len(); ++i) {
        const std::string spelled = files.at(i).asString();
        if (spelled == clientPath) return spelled;
        std::error_code ec;
        if (fs::absolute(spelled, ec).lexically_normal() == fs::path(clientPath).lexically_normal())
            return spelled;
        if (fs::path(spelled).filename() == fs::path(clientPath).filename() &&
            (endsWithPath(clientPath, spelled) ||
             endsWithPath(spelled, fs::path(clientPath).filename().string())))
            sameName.push_back(spelled);
    }
    return sameName.size() == 1 ? sameName.front() : clientPath;
}

int Server::breakpointIdAt(const std::string& file, long line) const {
    const auto found = breakpointIds_.find({file, line});
    return found == breakpointIds_.end() ? 0 : found->second;
}

void Server::adoptProgramSpellings() {
    // Breakpoints set before the launch are kept under the client's path; the program may
    // spell that file otherwise: they move to its spelling, keeping their settings.
    std::map<std::pair<std::string, long>, int> moved;
    for (const auto& [place, id] : breakpointIds_) {
        const std::string spelled = programSpelling(place.first);
        if (spelled != place.first) {
            const orl::Value record =
                orl::deepCopy(session_->getBreakpointOfFile(place.first, place.second));
            session_->resetBreakpoint(place.first, place.second);
            if (record.len() == orl::BP_RECORD_LENGTH) {
                session_->setBreakpoint(spelled, place.second);
                orl::Value adopted = record;
                adopted.set(orl::BP_STATE, session_->getBreakpointState(spelled, place.second));
                session_->modifyBreakpoint(spelled, adopted);
            }
        }
        moved[{spelled, place.second}] = id;
    }
    breakpointIds_ = std::move(moved);
}

void Server::setBreakpoints(const Json& request, const Json& arguments) {
    if (!arguments.contains("source") || !arguments["source"].is_object())
        return fail(request, "setBreakpoints needs a source");
    const std::string clientPath = arguments["source"].value("path", "");
    if (clientPath.empty()) return fail(request, "setBreakpoints needs a source with a path");
    std::vector<Wanted> wanted;
    if (arguments.contains("breakpoints") && arguments["breakpoints"].is_array())
        for (const Json& breakpoint : arguments["breakpoints"])
            wanted.push_back({breakpoint.value("line", 0L), breakpoint.value("condition", ""),
                              breakpoint.value("hitCondition", ""),
                              breakpoint.value("logMessage", "")});
    if (noDebug_) {
        Json answers = Json::array();
        for (const Wanted& breakpoint : wanted)
            answers.push_back({{"verified", false},
                               {"line", breakpoint.line},
                               {"message", "running without debugging"}});
        return respond(request, {{"breakpoints", answers}});
    }
    if (!session_) session_ = orl::DEBUGAPI().New();
    if (!prepareLogFile()) return fail(request, "cannot make a temporary folder");
    if (phase_ == Phase::Ended) return fail(request, "the program has ended");

    // The kernel takes breakpoints only from a stopped program: a running one is stopped
    // for the change and runs on after it, without the client seeing a stop.
    const bool resume = pauseForChange();
    const std::string file = programSpelling(clientPath);

    // The file's breakpoints are replaced as a whole: what the client sends is all it wants
    // there now. Hit counts start again from 0 whenever the file's breakpoints change.
    const orl::Value old = session_->getBreakpointsOfFile(file);
    std::vector<long> oldLines;
    for (std::size_t i = 1; i <= old.len(); ++i)
        oldLines.push_back(static_cast<long>(old.at(i).at(orl::BP_LINE).asInteger()));
    for (const long line : oldLines) session_->resetBreakpoint(file, line);

    Json answers = Json::array();
    std::map<std::pair<std::string, long>, int> kept;
    for (const Wanted& breakpoint : wanted) {
        const long line = breakpoint.line;
        auto& id = breakpointIds_[{file, line}];
        if (id == 0) id = nextBreakpointId_++;
        kept[{file, line}] = id;
        Json answer = {{"id", id}, {"line", line}, {"verified", false}};

        std::optional<HitRules> rules = HitRules{};
        if (!breakpoint.hitCondition.empty()) rules = parseHitCondition(breakpoint.hitCondition);
        if (!rules) {
            answer["message"] = "hit condition not understood: " + breakpoint.hitCondition +
                                " (use N, >= N, == N or % N)";
            answers.push_back(answer);
            continue;
        }
        session_->setBreakpoint(file, line);
        orl::Value record = orl::deepCopy(session_->getBreakpointOfFile(file, line));
        record.set(orl::BP_CONDITION,
                   breakpoint.condition.empty() ? orl::BP_DEFAULT_CONDITION : breakpoint.condition);
        record.set(orl::BP_FIRST_HIT, rules->firstHit);
        record.set(orl::BP_LAST_HIT, rules->lastHit);
        record.set(orl::BP_EVERY_NTH, rules->everyNth);
        record.set(orl::BP_HIT_COUNT, 0);
        if (!breakpoint.logMessage.empty()) {
            // A log point: the message goes to the log file (read back after each stop) and
            // the program runs on.
            record.set(orl::BP_STOP, false);
            record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_TO_FILE);
            record.set(orl::BP_MESSAGE_TEMPLATE, messageTemplateOf(breakpoint.logMessage));
            record.set(orl::BP_MESSAGE_FILE, logFile_);
        }
        session_->modifyBreakpoint(file, record);

        const orl::Value state = session_->getBreakpointState(file, line);
        if (state == orl::Value(orl::BP_STATE_SET)) {
            answer["verified"] = true;
        } else if (state == orl::Value(orl::BP_STATE_TABLE_ONLY)) {
            answer["message"] = "set when the program starts";
        } else {
            answer["message"] = "no code on this line";
            session_->resetBreakpoint(file, line);
        }
        answers.push_back(answer);
    }
    // Forget the ids of this file's lines the client no longer wants.
    for (auto it = breakpointIds_.begin(); it != breakpointIds_.end();) {
        if (it->first.first == file && !kept.count(it->first))
            it = breakpointIds_.erase(it);
        else
            ++it;
    }
    respond(request, {{"breakpoints", answers}});
    if (resume) startWorker(runKind_, false);  // a step goes on as a step from where it is
}

}  // namespace orldbg::dap
