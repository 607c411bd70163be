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
// nCount is the value of the variable passed by reference. The agent numbers handles in the
// order they are first read: the frame's three locals get firstHandle and the two after it.
void inShowCustomer(ScriptedKernel& kernel, const std::string& file, int line, int nCount,
                    int firstHandle = 1);

// Stopped in Main at a line before 43 (nothing read yet there but the position).
void inMainAt(ScriptedKernel& kernel, const std::string& file, int line);

// Stopped at the first line of Person:init (13), called by new from line 41.
void inPersonInit(ScriptedKernel& kernel, const std::string& file);

// Stopped in Main at line 43, before the call: the loop ran, the customer is made.
void inMainBeforeTheCall(ScriptedKernel& kernel, const std::string& file);

// Stopped at the first line of ShowCustomer (48) after a step into the call: cName is NIL.
void enteringShowCustomer(ScriptedKernel& kernel, const std::string& file, int firstHandle);

// Stopped in Main at line 44, after the call; nCount as ShowCustomer left it. The locals of
// ShowCustomer's frame (handles firstHandle to firstHandle + 2) are gone.
void inMainAfterTheCall(ScriptedKernel& kernel, const std::string& file, int nCount,
                        int firstHandle = 1);

// The runtime's settings, locale and memory as the views read them (Set, SetLocale, Memory).
void settings(ScriptedKernel& kernel);

// The program ended with exit code 0.
void ended(ScriptedKernel& kernel);

}  // namespace orl::test::customers
