// Loading and running a whole program: sources to a runtime, then statics, INIT procedures,
// the first procedure, EXIT procedures; unhandled errors reported on standard error and in
// ORLERROR.LOG, faults of the runtime itself in ORLFATAL.LOG.
#pragma once

#include <string>
#include <vector>

#include "tervix/errors.h"
#include "tervix/parser.h"
#include "tervix/runtime.h"

namespace tvx {

// Reads, parses and compiles the files into the runtime; answers every error. With
// `absolutePaths` the runtime keeps each file's absolute name (debug information).
std::vector<Diagnostic> loadSources(Runtime& rt, const std::vector<std::string>& paths,
                                    bool absolutePaths = false);

// Compiles source texts given in memory (tests): name/text pairs.
std::vector<Diagnostic> loadTexts(Runtime& rt,
                                  const std::vector<std::pair<std::string, std::string>>& files);

// Runs a loaded program with its command-line arguments; answers the exit code.
int runProgram(Runtime& rt, const std::vector<std::string>& args);

// Writes an unhandled error (raised in thread `threadId`) to standard error and ORLERROR.LOG;
// answers the exit code 1.
int reportUnhandled(Runtime& rt, const RaisedError& e, std::uint32_t threadId);

// Writes ORLFATAL.LOG for a fault of the runtime itself and answers the exit code 3.
int reportFatal(const std::string& what);

inline constexpr int kExitError = 1;
inline constexpr int kExitCompile = 2;
inline constexpr int kExitFatal = 3;

}  // namespace tvx
