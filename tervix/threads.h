// Tervix threads: one operating-system thread per Tervix thread, one interpreter lock.
//
// Only the thread holding the interpreter lock runs Tervix code or touches the heap, the
// symbols, the statics, the work areas or the output buffer. The holder gives the lock up
//   - at a safe point of the statement hook when another thread has waited for it longer than
//     the switch interval (the waiter raises Runtime::attention; attend() yields), and
//   - while it waits in Sleep() or in Thread:synchronize(), with every value it needs
//     reachable from its own stack.
// So every thread other than the holder is parked at a safe point or in one of those waits,
// and the collector (run by the holder at a safe point) may trace every thread's stack.
//
// The lock is handed out first come, first served (a ticket queue), so a busy thread cannot
// take it straight back from a thread that waits.
//
// HOOKS FOR THE DEBUG AGENT
//   - A stop: while the agent serves a stop in one thread, that thread holds the lock, so no
//     other thread runs Tervix code; nothing more is needed to stop them all. Evaluations at
//     the stop (a budget or a handle resolver set) keep the lock, even in Sleep and
//     synchronize (inDebuggerEvaluation).
//   - setThreadDisabled(rt, id, true): that thread does not take the lock again until it is
//     enabled; if it holds the lock it gives it up at its next safe point. (Disabling every
//     thread that is not stopped is fine; disabling the only one that could run hangs the
//     program, as it would in any debugger.)
//   - Reading any thread's frames: Runtime::threads lists every live thread (main first, then
//     in start order); while the reader holds the lock, every other thread's frames, stack and
//     privates are exact (they were saved at the safe point where it parked).
#pragma once

#include <cstdint>

#include "tervix/runtime.h"

namespace tvx {

// Thrown in a thread the runtime ends (the program is ending): it unwinds the thread's C++
// stack with the lock held. Tervix code cannot catch it (it is no RaisedError).
struct ThreadEnd {};

// Made by the Runtime at start (the main thread holds the lock from then on); owns the lock
// and the started threads.
std::unique_ptr<ThreadSystem, ThreadSystemDeleter> makeThreadSystem(Runtime& rt);

// The statement hook's part (from attend()): gives the lock to a waiting thread when one has
// waited long enough, waits while the thread is disabled, and ends the thread (ThreadEnd, or
// QuitSignal in the main thread) when the program is ending.
void threadSafePoint(Thread& th);

// Sleep(seconds): waits without the lock (seconds <= 0 still lets waiting threads run).
void sleepUnlocked(Thread& th, double seconds);

// The end of the program (the main routine returned, or QUIT, or an error): every other
// thread is ended at its next safe point or wait and joined. Answers the exit code a failing
// thread asked for (0 when none failed). Called by the main thread holding the lock.
int endOtherThreads(Runtime& rt);

// The debug agent's hook: keeps a thread (by ThreadID) from running, or lets it run again.
// Answers false when no live thread has that number.
bool setThreadDisabled(Runtime& rt, std::uint32_t id, bool disabled);

// True while the debugger evaluates a text in the thread (a budget or a handle resolver is
// set): it neither gives the lock up nor ends there, so the other threads stay stopped.
bool inDebuggerEvaluation(const Thread& th);

// Defines the class THREAD and the thread built-ins (ThreadObject, ThreadID).
void defineThreadClass(Runtime& rt);

}  // namespace tvx
