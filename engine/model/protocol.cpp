#include "engine/model/protocol.h"
#include "engine/model/engine_state.h"

#include <algorithm>
#include <atomic>

SharedWord<int> g_request{0};
SharedWord<int> g_command{0};
SharedWord<int> g_stop{0};
SharedWord<int> g_stop_request{0};
SharedWord<int> g_frame_evaluating{0};
SharedWord<int> g_new_puzzle_run{0};
SharedWord<uint32_t> g_logic_mode{MODE_TRUTHS};
SharedWord<int> g_redraw{0};
SharedWord<int> g_key{0};
SharedWord<int> g_modifiers{0};
SharedWord<int> g_mouse_x{0};
SharedWord<int> g_mouse_y{0};
SharedWord<int> g_mouse_buttons{0};
SharedWord<uint32_t> g_mouse_presses{0};
SharedWord<uint64_t> g_mouse_press_ring[MOUSE_PRESS_RING];
SharedWord<int> g_reload{0};
SharedWord<int> g_reload_index{0};
// The start-up load is a load of the current puzzle from its file, with its
// settings block, as every later load from the file.
SharedWord<int> g_load_kind{LOAD_PFILE};
SharedWord<int> g_puzzle_index{0};
SharedWord<int> g_board_pending{0};
SharedWord<int> g_panel_dirty{0};
SharedWord<int> g_clear_mark_bits{0};
SharedWord<int> g_select_mode{0};
SharedWord<int> g_select_command{0};
SharedWord<int> g_engine_running{0};

SharedWord<int> g_solver_window_open{0};
SharedWord<int> g_step_selection_pending{0};
SharedWord<int> g_interface_level{2};
SharedWord<int> g_batch_mode{0};
SharedWord<int> g_cand_edit_on{0};
SharedWord<int> g_chain_mode{0};

SharedWord<int> g_style_flags{0};
SharedWord<int> g_filter_digits{0};
SharedWord<float> g_opacity{0.9f};

namespace {
const EngineState kState{g_batch_mode, g_board_pending, g_cand_edit_on, g_chain_mode,
                          g_clear_mark_bits, g_command, g_engine_running, g_filter_digits,
                          g_interface_level, g_key, g_load_kind, g_logic_mode, g_modifiers,
                          g_mouse_buttons, g_mouse_presses, g_mouse_x, g_mouse_y, g_opacity, g_panel_dirty,
                          g_puzzle_index, g_redraw, g_reload, g_reload_index, g_request, g_select_command,
                          g_select_mode, g_solver_window_open, g_step_selection_pending, g_stop,
                          g_stop_request, g_style_flags, g_new_puzzle_run, g_frame_evaluating,
                          g_mouse_press_ring};

// A press in one word: x and y (each kept within 16 bits), the buttons, and
// the low 24 bits of its number, which tell whether the ring's slot still
// holds it.
constexpr uint64_t kPressTagMask = 0xffffff;
uint64_t press_word(uint32_t number, int x, int y, int buttons) {
  const auto bits16 = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(std::clamp(v, -32768, 32767))); };
  return bits16(x) | bits16(y) << 16 | static_cast<uint64_t>(static_cast<uint8_t>(buttons)) << 32 |
         (number & kPressTagMask) << 40;
}
}  // namespace

void post_press(int x, int y, int buttons) {
  const uint32_t n = g_mouse_presses.load(std::memory_order_relaxed) + 1;
  g_mouse_press_ring[n % MOUSE_PRESS_RING].store(press_word(n, x, y, buttons), std::memory_order_relaxed);
  g_mouse_presses.store(n, std::memory_order_release);
}

bool take_press(uint32_t* seen, int* x, int* y, int* buttons) {
  for (;;) {
    const uint32_t count = g_mouse_presses.load(std::memory_order_acquire);
    if (count == *seen) return false;
    // The oldest press the ring still holds, when more came since.
    const uint32_t n = count - *seen >= MOUSE_PRESS_RING ? count - (MOUSE_PRESS_RING - 1) : *seen + 1;
    const uint64_t word = g_mouse_press_ring[n % MOUSE_PRESS_RING].load(std::memory_order_relaxed);
    *seen = n;
    // A later press has taken the slot meanwhile: this one is passed over.
    if ((word >> 40) != (n & kPressTagMask)) continue;
    *x = static_cast<int16_t>(static_cast<uint16_t>(word));
    *y = static_cast<int16_t>(static_cast<uint16_t>(word >> 16));
    *buttons = static_cast<int>((word >> 32) & 0xff);
    return true;
  }
}

void post_reload(int puzzle_index, int load_kind) {
  g_reload_index = puzzle_index;
  g_load_kind = load_kind;
  g_reload.store(1, std::memory_order_release);
}

// The request and the stop word are written and read in sequentially
// consistent order on both sides: the GUI raises the request and then reads
// g_stop, the engine lowers g_stop and then reads the request. Whichever comes
// first, one side sees the other's store, so a stop is never lost between
// them.

void post_user_command(int command) {
  g_stop_request.store(0, std::memory_order_seq_cst);
  g_command.store(command, std::memory_order_release);
}

void post_user_request(int request) {
  g_stop_request.store(0, std::memory_order_seq_cst);
  g_request.store(request, std::memory_order_release);
}

bool request_stop() {
  g_stop_request.store(1, std::memory_order_seq_cst);
  return g_stop.load(std::memory_order_seq_cst) == 0;
}

bool user_operation_asked() {
  // The engine marks a new puzzle's run as it takes the request, before it
  // clears the request word with release order: a request seen taken here
  // shows the mark.
  return (g_command & CMD_USER_OPERATIONS) != 0 ||
         (g_request.load(std::memory_order_acquire) & (REQ_BATCH | REQ_NEW_PUZZLE)) != 0 ||
         g_new_puzzle_run != 0 || g_batch_mode != 0;
}

void begin_user_operation() {
  g_stop.store(0, std::memory_order_seq_cst);
  if (g_stop_request.load(std::memory_order_seq_cst) != 0) g_stop = 1;
}
