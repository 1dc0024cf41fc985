// The engine thread's life: start, park and resume, close. Nothing here knows
// the engine; the body is handed in.
//
// The engine thread marks itself the engine thread and holds the model lock
// while it runs its body; it lets the lock go only at its release points
// (engine_sleep and the waits for the GUI). Parking is the other thread taking
// the model lock: the engine then stands at one of those points until the lock
// is given back. Closing raises the quit flag and waits for the body to return;
// a thread is never killed in the middle of its work.
#pragma once

#include <thread>

namespace platform {

using EngineBody = void (*)();

// Starts the engine thread running body and waits up to head_start_ms, or
// until the thread ends, before it returns. False when a started thread has
// not been closed yet or the thread cannot be created.
bool start_engine_thread(EngineBody body, int head_start_ms);

// True from the start until the body has returned.
bool engine_thread_alive();

// The last started engine thread: its handle and its system thread id (the
// kernel's id, as current_system_thread_id gives it); 0 before the first start.
std::thread::native_handle_type engine_thread_handle();
int engine_thread_system_id();
// The kernel's id of the calling thread.
int current_system_thread_id();

// Takes the model lock for the calling thread, waiting at most wait_ms for the
// engine to reach a release point. False when it did not get the lock (and
// always on the engine thread itself, which holds the lock already).
bool park_engine_thread(int wait_ms);
// Gives the lock taken by park_engine_thread back to the engine.
void resume_engine_thread();

// The quit flag: raised by request_engine_quit and close_engine_thread; the
// engine's loops look at it and leave. It is lowered again once the thread has
// ended and been joined, by a wait or close while no thread runs, and by the
// next start, so that engine code run afterwards on another thread is not told
// to quit.
bool engine_quit_requested();
void request_engine_quit();

// Waits up to wait_ms for the body to return. True when it has returned (the
// thread is then joined), or when no thread is running; false when it is still
// working, in which case nothing changes and the caller may wait again.
bool wait_engine_thread(int wait_ms);
// Lets go of a thread that did not stop: the caller ends the process next,
// without running static destructors under it (_exit after flushing its files).
void abandon_engine_thread();

// Raises the quit flag and waits up to wait_ms for the body to return. True
// when it returned and the thread has been joined; false when it is still
// working, in which case the thread is let go (abandon_engine_thread). True at
// once when no thread was started.
bool close_engine_thread(int wait_ms);

// For tests: while set, every start fails as when the system has no thread
// left to give.
void refuse_engine_thread_starts(bool refuse);

}  // namespace platform
