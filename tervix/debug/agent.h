// The debug agent: what the runtime calls when a debugger drives the program over the channel
// of the process kernel (docs/kernel.md). Without TERVIX_DEBUG_FD none of it runs and the
// statement hook costs the one flag test it always costs.
#pragma once

#include "tervix/runtime.h"

namespace tvx::debug {

// True once an agent is connected; set before the program's first statement, never cleared.
extern bool agentActive;

// Connects the agent when TERVIX_DEBUG_FD names the channel: says hello and serves the
// debugger until its first run command. False (and nothing done) without the variable.
bool startAgent(Runtime& rt);
// The program ended with `exitCode`: the waiting run command answers "end". Answers the
// exit code the process ends with.
int finishAgent(Runtime& rt, int exitCode);

// The statement hook's safe point (after the runtime's own attention work): stops, steps and
// breakpoints.
void onSafePoint(Thread& th);
// An error is being raised in `th`: when nothing will catch it, the program stops at the
// failing line before the error ends it.
void onRaise(Thread& th, const Value& error);
// Sleep(seconds) in a debugger's evaluation (the thread keeps the interpreter lock): a stop
// request ends the wait early.
void sleep(double seconds);
// A wait of program thread `th` that gave the interpreter lock up (Sleep): waits up to
// `seconds` and answers true when it ended early because `th` is to take a stop request (one
// waiting thread that is not disabled, and only while no thread holds the lock).
bool sleepUnlessStopped(const Thread& th, double seconds);
// A thread that waits without the interpreter lock and must not end its wait early
// (synchronize) asks now and then: true when it is to take the pending stop; it then takes
// the lock and calls onSafePoint.
bool claimStop(const Thread& th);
// A thread of the program ends (the interpreter lock held).
void onThreadEnd(Thread& th);

}  // namespace tvx::debug
