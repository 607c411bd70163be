// setBreakpoints: the client's breakpoints of one source file become records of the session's
// breakpoint table, with the condition, the hit rules and the log message mapped onto the
// record's own fields.
#include "tools/orldbg/dap/breakpoint_options.h"
#include "tools/orldbg/dap/server.h"

namespace orldbg::dap {

void Server::setBreakpoints(const Json& request, const Json& arguments) {
    if (running_) return fail(request, "the program is running: pause it first");
    if (!arguments.contains("source") || !arguments["source"].is_object())
        return fail(request, "setBreakpoints needs a source");
    const std::string file = arguments["source"].value("path", "");
    if (file.empty()) return fail(request, "setBreakpoints needs a source with a path");
    if (!session_) session_ = orl::DEBUGAPI().New();
    if (!prepareLogFile()) return fail(request, "cannot make a temporary folder");

    // The file's breakpoints are replaced as a whole: what the client sends is all it wants
    // there now. Hit counts start again from 0 whenever the file's breakpoints change.
    const orl::Value old = session_->getBreakpointsOfFile(file);
    std::vector<long> oldLines;
    for (std::size_t i = 1; i <= old.len(); ++i)
        oldLines.push_back(static_cast<long>(old.at(i).at(orl::BP_LINE).asInteger()));
    for (const long line : oldLines) session_->resetBreakpoint(file, line);

    Json answers = Json::array();
    const Json wanted = arguments.contains("breakpoints") && arguments["breakpoints"].is_array()
                            ? arguments["breakpoints"]
                            : Json::array();
    std::map<std::pair<std::string, long>, int> kept;
    for (const Json& breakpoint : wanted) {
        const long line = breakpoint.value("line", 0L);
        auto& id = breakpointIds_[{file, line}];
        if (id == 0) id = nextBreakpointId_++;
        kept[{file, line}] = id;
        Json answer = {{"id", id}, {"line", line}, {"verified", false}};

        std::optional<HitRules> rules = HitRules{};
        const std::string hitCondition = breakpoint.value("hitCondition", "");
        if (!hitCondition.empty()) rules = parseHitCondition(hitCondition);
        if (!rules) {
            answer["message"] =
                "hit condition not understood: " + hitCondition + " (use N, >= N, == N or % N)";
            answers.push_back(answer);
            continue;
        }
        session_->setBreakpoint(file, line);
        orl::Value record = orl::deepCopy(session_->getBreakpointOfFile(file, line));
        const std::string condition = breakpoint.value("condition", "");
        record.set(orl::BP_CONDITION, condition.empty() ? orl::BP_DEFAULT_CONDITION : condition);
        record.set(orl::BP_FIRST_HIT, rules->firstHit);
        record.set(orl::BP_LAST_HIT, rules->lastHit);
        record.set(orl::BP_EVERY_NTH, rules->everyNth);
        record.set(orl::BP_HIT_COUNT, 0);
        const std::string logMessage = breakpoint.value("logMessage", "");
        if (!logMessage.empty()) {
            // A log point: the message goes to the log file (read back after each stop) and
            // the program runs on.
            record.set(orl::BP_STOP, false);
            record.set(orl::BP_MESSAGE_ACTION, orl::BP_MESSAGE_TO_FILE);
            record.set(orl::BP_MESSAGE_TEMPLATE, messageTemplateOf(logMessage));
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
}

}  // namespace orldbg::dap
