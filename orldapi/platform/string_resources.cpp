// String resources by id: help texts of the commands, kernel error and exit messages.
#include "orldapi/platform/string_resources.h"

#include <map>

namespace orl {

// Finds a fixed text by its number and returns a copy; the default Platform::stringResource
// answers from here. Ids are grouped by use, with the kernel's error texts running from 256 to
// 279. Several exit texts are fragments that bring their own leading blank or comma, so they can
// be joined directly: 500 followed by 502 reads "Program terminated, Exit Code: ".
std::string builtinStringResource(int id) {
    // Built once, at the first call, even if threads arrive together, and constant afterwards, so
    // look-ups need no lock. Of two entries with the same id the map would silently keep one, so a
    // new text needs an unused id.
    static const std::map<int, std::string> resources = {
        // Command help texts.
        {1, "help     : displays list of commands"},
        {2, "vl <var> : creates a variable list"},
        {3, "rvl      : refreshes a variable list"},
        {400, "help rvl vl"},
        // Kernel error numbers.
        {256, "OS System error"},
        {257, "File has no debug information"},
        {258, "Invalid handle"},
        {259, "Debug-Application cannot be started"},
        {260, "Debug-Interface is used by another application"},
        {261, "Debug-Application terminated"},
        {262, "File could not be opened"},
        {263, "Debuggee was stopped"},
        {264, "Unknown Exception"},
        {265, "No connection to debugge"},
        {266, "Pipe cannot be created"},
        {267, "Pipe cannot be connected"},
        {268, "Pipe communication error: conn"},
        {269, "Pipe communication error:trans"},
        {270, "Pipe communication error:exit"},
        {271, "Pipe communication error:flush"},
        {272, "Pipe communication error:disc"},
        {273, "Error creating debuggee process"},
        {274, "Invalid process info"},
        {275, "Invalid debug info"},
        {276, "User interface not running"},
        {277, "The answer is too large (over 64 MiB)"},
        {278, "Debuggee is stopped by a signal"},
        {279, "Debuggee did not answer in time"},
        // Exit messages.
        {500, "Program terminated"},
        {501, " by CTRL-C Exception"},
        {502, ", Exit Code: "},
        {503, " Exit Code not available"},
        {504, "Exception"},
        {505, " abnormally, see "},
        {506, "File was not compiled/linked with Tervix debug information"},
        {507, "Possible DLL version conflict"},
        // Explanations of the kernel's errors 277 to 279.
        {508, "the debugger's channel carries at most 64 MiB per message"},
        {509, "SIGCONT lets it go on"},
        {510, "it may hang; a stop request or a kill ends the wait"},
    };
    // 258 finds "Invalid handle"; 280 reaches the end and gives an empty string.
    const auto found = resources.find(id);
    return found == resources.end() ? std::string() : found->second;
}

}  // namespace orl
