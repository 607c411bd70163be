// The scripted kernel's play of programs/customers.tvx: the answers the real runtime gives for
// the program (files, procedures, lines) and for its stops, as canned texts and records.
#pragma once

#include <string>

#include "scripted_kernel.h"

namespace orl::test::customers {

// The program's static answers: its one file and module, procedures, first lines, lines
// that take breakpoints, the main thread; loaded and stopped at its entry.
void program(ScriptedKernel& kernel, const std::string& file);

// Stopped in ShowCustomer (called from line 43) at a line of 48 to 52, before that line runs.
// nCount is the value of the variable passed by reference.
void inShowCustomer(ScriptedKernel& kernel, const std::string& file, int line, int nCount);

// Stopped in Main at line 44, after the call; nCount as ShowCustomer left it.
void inMainAfterTheCall(ScriptedKernel& kernel, const std::string& file, int nCount);

// The program ended with exit code 0.
void ended(ScriptedKernel& kernel);

}  // namespace orl::test::customers
