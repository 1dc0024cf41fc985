#include "engine/model/chain_recorder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"

char g_chain_text[CHAIN_TEXT_SIZE];
char* g_chain_store = nullptr;
int g_chain_entries[CHAIN_MAX_ENTRIES];
int g_chain_index = 0;
int g_chain_count = 0;
int g_chain_write = 0;
void* (*g_chain_store_alloc)(std::size_t size) = std::malloc;
int g_chain_last_row = -1;
int g_chain_last_col = -1;
int g_chain_last_digit = -1;
int g_chain_started = 0;

namespace {
const EngineState kState{g_chain_text,       g_chain_entries,   g_chain_index,      g_chain_count,
                         g_chain_write,      g_chain_store_alloc, g_chain_last_row, g_chain_last_col,
                         g_chain_last_digit, g_chain_started};
// The store is released on a reset, as when the recorder goes off.
const EngineState kStore{[] {
  std::free(g_chain_store);
  g_chain_store = nullptr;
}};

// Working copy of the text while a click or key changes it: room for the
// longest text plus one node, so that a change is built whole and checked
// before it replaces the text.
constexpr int kWorkSize = CHAIN_TEXT_SIZE + 32;

void restart_history() {
  g_chain_index = 0;
  g_chain_count = 0;
  if (g_chain_store == nullptr) {
    g_chain_write = 0;
    return;
  }
  g_chain_store[0] = 0;
  g_chain_entries[0] = 0;
  g_chain_write = 1;
}

// Whether text can be stored as the entry above the shown one.
bool history_has_room(const char* text) {
  if (g_chain_store == nullptr) return false;
  if (g_chain_index + 1 >= CHAIN_MAX_ENTRIES) return false;
  const size_t need = std::strlen(text) + 1;
  return static_cast<size_t>(g_chain_write) + need <= static_cast<size_t>(CHAIN_STORE_SIZE);
}

// Stores the text as the entry above the shown one; the entries above that
// are dropped. The caller checked the room.
void record_history(const char* text) {
  const size_t len = std::strlen(text) + 1;
  std::memcpy(g_chain_store + g_chain_write, text, len);
  g_chain_index++;
  g_chain_entries[g_chain_index] = g_chain_write;
  g_chain_count = g_chain_index;
  g_chain_write += static_cast<int>(len);
}

void show_entry(int index) {
  g_chain_index = index;
  const char* entry = g_chain_store + g_chain_entries[index];
  std::snprintf(g_chain_text, sizeof g_chain_text, "%s", entry);
}

char link_char(int set) {
  if (setbits_test(*g_cur_truths, set)) return '=';
  if (setbits_test(*g_cur_links, set)) return '-';
  return '*';
}

void insert_at(char* text, int pos, char ch) {
  const int len = static_cast<int>(std::strlen(text));
  std::memmove(text + pos + 1, text + pos, static_cast<size_t>(len - pos + 1));
  text[pos] = ch;
}

// Puts ch at pos; a copy of ch among the digits directly in front of pos (at
// most 9 looked at) goes first, so that the character stands once and last.
void group_insert(char* text, int pos, char ch) {
  for (int i = pos - 1, seen = 0; i >= 0 && seen < 9 && std::isdigit(static_cast<unsigned char>(text[i])); i--, seen++) {
    if (text[i] == ch) {
      std::memmove(text + i, text + i + 1, std::strlen(text + i + 1) + 1);
      pos--;
      break;
    }
  }
  insert_at(text, pos, ch);
}

int last_of(const char* text, char ch) {
  const char* p = std::strrchr(text, ch);
  return p == nullptr ? -1 : static_cast<int>(p - text);
}

// Whether ch stands in the run of digits directly in front of the last ')'.
bool in_digit_run(const char* text, char ch) {
  const int close = last_of(text, ')');
  if (close < 0) return false;
  for (int i = close - 1; i >= 0 && std::isdigit(static_cast<unsigned char>(text[i])); i--)
    if (text[i] == ch) return true;
  return false;
}

void append_node(char* text, char link, int r, int c, int d, bool bracket) {
  const size_t len = std::strlen(text);
  std::snprintf(text + len, kWorkSize - len, bracket ? "[%c(%d)r%dc%d]" : "%c(%d)r%dc%d", link, d + 1, r + 1,
                c + 1);
}

void clear_node_mark() {
  if (g_chain_last_row < 0 || g_chain_last_col < 0 || g_chain_last_digit < 0) return;
  g_cube[cand_index(g_chain_last_row, g_chain_last_col, g_chain_last_digit)] &= static_cast<uint8_t>(~CHAIN_NODE_MARK);
}

// Writes the chain, ending in "." and an empty line, to the dump file.
void write_chain() {
  char line[CHAIN_TEXT_SIZE + 2];
  std::snprintf(line, sizeof line, "%s.\n", g_chain_text);
  write_dumpfile(line, 1);
}

}  // namespace

void chain_mode(int key) {
  if (g_chain_mode == 0) {
    // Enter switches the recorder off without giving the store back: it is
    // used again rather than obtained a second time.
    if (g_chain_store == nullptr) g_chain_store = static_cast<char*>(g_chain_store_alloc(CHAIN_STORE_SIZE));
    if (g_chain_store == nullptr) {
      log_text("chain malloc = 0\n", 3);
      return;
    }
    log_text("Chaining on\n", 1);
    g_chain_text[0] = 0;
    restart_history();
    g_chain_mode = 1;
  } else {
    if (key == 27) {
      log_text("Chaining off\n", 1);
    } else {
      write_chain();
      g_chain_text[0] = 0;
      g_chain_last_row = g_chain_last_col = g_chain_last_digit = -1;
      restart_history();
      g_chain_mode = 0;
      update_cursor(0);
      log_text("Chain saved in vdump.txt\n", 1);
    }
    g_chain_mode = 0;
    g_chain_started = 0;
    g_chain_index = 0;
    std::free(g_chain_store);
    g_chain_store = nullptr;
  }
  update_cursor(0);
  g_redraw = 1;
}

void chain_add(int cand) {
  if (cand < 0 || cand >= NCANDS || g_chain_store == nullptr) return;
  const int can = g_can_index[cand];
  const bool in_logic = can >= 0 && can < MAX_CANS && can_has(g_logic_cans, can);
  const bool eliminated = (g_result_flags[cand] & (RESULT_ELIM | RESULT_INNER_ELIM)) != 0;
  if (!in_logic && !eliminated) return;
  if (!(g_cube[cand] & 0x02)) return;

  const int r = cand / 81, c = cand / 9 % 9, d = cand % 9;
  char text[kWorkSize];

  if (g_chain_started == 0) {
    g_chain_text[0] = 0;
    restart_history();
    std::snprintf(text, sizeof text, "(%d)r%dc%d", d + 1, r + 1, c + 1);
  } else {
    std::snprintf(text, sizeof text, "%s", g_chain_text);
    if (!eliminated) {
      const char kR = link_char(r * 9 + d);
      const char kC = link_char(81 + c * 9 + d);
      const char kN = link_char(162 + r * 9 + c);
      const char kB = link_char(243 + (r / 3 * 3 + c / 3) * 9 + d);
      const int pr = g_chain_last_row, pc = g_chain_last_col, pd = g_chain_last_digit;
      const bool shift = (g_modifiers & MOD_SHIFT) != 0;
      const char rch = static_cast<char>('1' + r), cch = static_cast<char>('1' + c), dch = static_cast<char>('1' + d);
      const bool same_box = pr >= 0 && pc >= 0 && r / 3 == pr / 3 && c / 3 == pc / 3;
      auto column_into_group = [&] { group_insert(text, static_cast<int>(std::strlen(text)), cch); };
      auto row_into_group = [&] {
        const int len = static_cast<int>(std::strlen(text));
        if (len >= 2) group_insert(text, len - 2, rch);
      };

      if (r == pr && c == pc && kN != '*') {
        const int close = last_of(text, ')');
        if (!shift) {
          if (close >= 0) {
            insert_at(text, close, dch);
            insert_at(text, close, kN);
          }
        } else if (close >= 0) {
          // Digit group: the clicked digit joins the digits of the last node.
          int found = -1;
          for (int i = close - 1, seen = 0; i >= 0 && seen < 12 && text[i] != '('; i--, seen++) {
            if (text[i] == dch) {
              found = i;
              break;
            }
          }
          if (found >= 0 && !in_digit_run(text, dch)) return;  // a digit further back: ignored
          group_insert(text, close, dch);
        }
      } else if (r == pr && d == pd && kR != '*') {
        if (!shift)
          append_node(text, kR, r, c, d, false);
        else
          column_into_group();
      } else if (c == pc && d == pd && kC != '*') {
        if (!shift)
          append_node(text, kC, r, c, d, false);
        else
          row_into_group();
      } else if (same_box && d == pd && kB != '*') {
        if (!shift)
          append_node(text, kB, r, c, d, false);
        else if (r == pr)
          column_into_group();
        else if (c == pc)
          row_into_group();
        else
          append_node(text, kB, r, c, d, true);
      } else if (r == pr && in_digit_run(text, dch)) {
        if (shift) column_into_group();
      } else if (c == pc && in_digit_run(text, dch)) {
        if (shift) {
          const int at = last_of(text, 'c');
          if (at >= 0) group_insert(text, at, rch);
        }
      }
    }
  }

  // A node that would not fit the text or the history is refused whole.
  if (std::strlen(text) >= static_cast<size_t>(CHAIN_TEXT_SIZE)) {
    log_text("Chain text full: node refused\n", 3);
    return;
  }
  if (!history_has_room(text)) {
    log_text("Chain history full: node refused\n", 3);
    return;
  }
  std::memcpy(g_chain_text, text, std::strlen(text) + 1);
  record_history(g_chain_text);
  clear_node_mark();
  g_chain_last_row = r;
  g_chain_last_col = c;
  g_chain_last_digit = d;
  g_cube[cand] |= CHAIN_NODE_MARK;
  g_chain_started = 1;
}

int chain_key(int key) {
  static constexpr char kTyped[] = ":[]{}=-+_*&!@#$%^|<>,.;";
  if (key == 27) {
    chain_mode(27);
  } else if (key == 13) {
    log_text("Chain sent to vdump.txt\n", 4);
    write_chain();
    clear_node_mark();
    g_chain_last_row = g_chain_last_col = g_chain_last_digit = -1;
    g_chain_text[0] = 0;
    restart_history();
    g_chain_mode = 0;
    update_cursor(0);
    g_chain_started = 0;
  } else if (key == KEY_RIGHT) {
    if (g_chain_store != nullptr && g_chain_index < g_chain_count) show_entry(g_chain_index + 1);
  } else if (key == KEY_LEFT) {
    if (g_chain_store != nullptr && g_chain_index > 0) show_entry(g_chain_index - 1);
  } else if (key > 0 && key < 128 && (std::isalpha(key) || std::strchr(kTyped, key) != nullptr)) {
    const size_t len = std::strlen(g_chain_text);
    if (len + 1 >= static_cast<size_t>(CHAIN_TEXT_SIZE)) {
      log_text("Chain text full: character refused\n", 3);
    } else {
      g_chain_text[len] = static_cast<char>(std::tolower(key));
      g_chain_text[len + 1] = 0;
    }
  } else {
    return 0;
  }
  g_redraw = 1;
  return 1;
}
