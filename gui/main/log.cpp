#include "gui/main/log.h"

#include <wx/textctrl.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "engine/gui_api.h"
#include "gui/main/handover.h"
#include "gui/main/latin1.h"
#include "gui/main/sim_panel.h"

long g_log_line_start = 0;
int g_log_inplace = 0;

namespace {

// (red, green, blue) by kind & 0xf; 15 is white on white.
constexpr unsigned char kKindColours[16][3] = {
    {0, 0, 0},     {0, 0, 255},   {0, 100, 0},  {255, 0, 0},   {100, 50, 30}, {100, 50, 150},
    {200, 70, 0},  {0, 0, 0},     {0, 0, 0},    {0, 0, 255},   {0, 255, 0},   {255, 0, 0},
    {0, 255, 255}, {0, 0, 255},   {0, 255, 0},  {255, 255, 255},
};

enum class LogOp { kWrite, kClear, kNotImplemented };

struct LogEntry {
  LogOp op;
  std::string text;
  int kind;
};

std::mutex g_queue_mutex;
std::deque<LogEntry> g_queue;
bool g_flush_queued = false;

const char kNotImplemented[] = "Vorel command not implemented.\n";

wxTextCtrl* log_control() { return g_main_panel != nullptr ? g_main_panel->log_ctrl : nullptr; }

void to_stderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// GTK scrolls to new text only while the log shows its very end, which it
// does not while it still scrolls to an earlier line: the log scrolls to what
// was written itself.
void append_in_view(wxTextCtrl* log, const wxString& text) {
  log->AppendText(text);
  log->ShowPosition(log->GetLastPosition());
}

// The log routine's own steps, on the GUI thread.
void write_log(const std::string& text, int kind) {
  wxTextCtrl* log = log_control();
  if (log == nullptr) {
    to_stderr(text);
    return;
  }
  const bool inplace = (kind & LOG_INPLACE) != 0;
  log->SetDefaultStyle(wxTextAttr(log_kind_colour(kind), *wxWHITE));
  const long end = log->GetLastPosition();
  // The line start can lie past the end only after the log was emptied.
  if (g_log_line_start > end) g_log_line_start = end;
  if (inplace || g_log_inplace) {
    log->SetInsertionPoint(g_log_line_start);
    log->Remove(g_log_line_start, end);
  } else {
    g_log_line_start = end;
  }
  append_in_view(log, from_utf8_or_latin1(text));
  g_log_inplace = inplace ? 1 : 0;
}

void clear_now() {
  wxTextCtrl* log = log_control();
  if (log != nullptr) log->Clear();
  g_log_line_start = 0;
}

void not_implemented_now() {
  wxTextCtrl* log = log_control();
  if (log == nullptr)
    to_stderr(kNotImplemented);
  else
    append_in_view(log, kNotImplemented);
}

void run_entry(const LogEntry& e) {
  switch (e.op) {
    case LogOp::kWrite:
      write_log(e.text, e.kind);
      break;
    case LogOp::kClear:
      clear_now();
      break;
    case LogOp::kNotImplemented:
      not_implemented_now();
      break;
  }
}

// Writes the queued entries. The flush that the first queued entry asked for
// (from_job) also lets the next entry ask again; a flush of the GUI thread's
// own leaves that flush pending, so there is one at a time.
void flush_queue(bool from_job) {
  std::deque<LogEntry> batch;
  {
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    batch.swap(g_queue);
    if (from_job) g_flush_queued = false;
  }
  for (const LogEntry& e : batch) run_entry(e);
}

// Off the GUI thread: queues the entry; the first entry after a flush began
// asks the GUI thread for one flush. On the GUI thread: writes what is queued,
// then this entry.
void log_entry(LogEntry e) {
  if (!on_gui_thread()) {
    bool first;
    {
      std::lock_guard<std::mutex> lock(g_queue_mutex);
      g_queue.push_back(std::move(e));
      first = !g_flush_queued;
      g_flush_queued = true;
    }
    if (first) run_on_gui([] { flush_queue(true); });
    return;
  }
  flush_log_queue();
  run_entry(e);
}

}  // namespace

wxColour log_kind_colour(int kind) {
  const unsigned char* c = kKindColours[kind & 0xf];
  return wxColour(c[0], c[1], c[2]);
}

void flush_log_queue() { flush_queue(false); }

void log_text(const char* text, int kind) { log_entry({LogOp::kWrite, text != nullptr ? text : "", kind}); }

void clear_log() { log_entry({LogOp::kClear, "", 0}); }

void log_not_implemented() { log_entry({LogOp::kNotImplemented, "", 0}); }
