// The GUI's control of the engine thread: create it with its head start,
// stop it for the close, park and resume it, and a few thread helpers.
#pragma once

#include <thread>

class SimFrame;

// The engine thread's handle and its system thread id, kept by operation 1;
// 0 until the thread is created.
extern std::thread::native_handle_type g_engine_thread;
extern int g_engine_thread_id;

// Operations:
//  1 creates the engine thread (engine_thread_proc) and gives it a head start
//    of ENGINE_HEAD_START_MS; 0, or -1 when it cannot be created.
//  2 stops it for the close: g_stop = 1 and the quit flag, then waits up to
//    ENGINE_CLOSE_WAIT_MS for it to leave its loops, running the calls it
//    hands to the GUI thread meanwhile; 0 when it stopped and was joined, 1
//    when it is still working.
//  3 parks it at a release point (refused, -1, with the busy line in the log,
//    while a long operation runs); 4 resumes it; 0.
//  Any other operation does nothing and gives -1.
int engine_thread_control(int op);

// Operation 1, then the main frame is raised (the argument is not used: the
// frame is g_main_frame). The result of operation 1.
int start_engine_thread(SimFrame* frame);

// The calling thread's system id.
int current_thread_id();
// 1 on the engine thread, else 0.
int in_engine_thread();
// Logs "<name>[<thread id>] = <value>\n", red on the engine thread, else black.
void log_thread_value(const char* name, int value);
// Ends the engine's work from inside: sends the callback code CB_THREAD_EXIT
// (which the dispatcher logs as unknown), then raises the quit flag, on which
// the engine leaves its loops and its thread ends.
void exit_engine_thread();
