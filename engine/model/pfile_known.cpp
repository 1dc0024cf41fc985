#include "engine/model/pfile_known.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/file_handle.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "platform/entry_paths.h"
#include "platform/files.h"

namespace {

struct Known {
  std::string key;
  std::vector<uint8_t> bytes;
  // Renewed whenever the bytes known came from the file without a list of
  // it read there (first known, or another program's change found): a list
  // read before shows rows the file may no longer hold.
  uint64_t found = 0;
};
// Most recently used first.
std::list<Known> g_known;
uint64_t g_last_found = 0;
// The list shown of the current file: its file's key and the bytes' found
// mark when it was read.
std::string g_shown_key;
uint64_t g_shown_found = 0;
const EngineState kState{[] {
  g_known.clear();
  g_shown_key.clear();
  g_shown_found = 0;
}};

// Past this many bytes known, the files longest unused that no remembered
// row names are forgotten (a list of them shown again reads them anew).
constexpr size_t kKnownBytesKept = size_t{256} << 20;

Known* find_known(const std::string& key) {
  for (auto it = g_known.begin(); it != g_known.end(); ++it) {
    if (it->key != key) continue;
    if (it != g_known.begin()) g_known.splice(g_known.begin(), g_known, it);
    return &g_known.front();
  }
  return nullptr;
}

// The files whose rows the program remembers: never forgotten.
bool pinned(const std::string& key) {
  for (const std::string& path : remembered_pfiles())
    if (!path.empty() && pfile_key(path) == key) return true;
  return pfile_key(current_pfile_path()) == key;
}

void keep_within_limit() {
  size_t total = 0;
  for (const Known& k : g_known) total += k.bytes.size();
  for (auto it = g_known.end(); total > kKnownBytesKept && it != g_known.begin();) {
    --it;
    if (pinned(it->key)) continue;
    total -= it->bytes.size();
    it = g_known.erase(it);
  }
}

Known& know(const std::string& key, std::vector<uint8_t> bytes) {
  Known* k = find_known(key);
  if (k == nullptr) {
    g_known.push_front(Known{key, {}, ++g_last_found});
    k = &g_known.front();
  }
  k->bytes = std::move(bytes);
  keep_within_limit();
  return *find_known(key);
}

off_t record_at(int i) { return static_cast<off_t>(PFILE_HEADER_SIZE) + static_cast<off_t>(i) * g_record_size; }

}  // namespace

// ---- A puzzle file's bytes -------------------------------------------------------------

bool read_pfile_bytes(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FileHandle f(open_file(path, O_RDONLY));
  return f.ok() && read_pfile_bytes(f.get(), out);
}

bool read_pfile_bytes(int fd, std::vector<uint8_t>& out) {
  out.clear();
  const off_t size = platform::file_size(fd);
  if (size < 0) return false;
  // To its end, also where it grew since its size was taken.
  constexpr size_t kMore = size_t{1} << 16;
  out.resize(static_cast<size_t>(size) + kMore);
  size_t held = 0;
  for (;;) {
    const ssize_t got = platform::pread_full(fd, out.data() + held, out.size() - held, static_cast<off_t>(held));
    if (got < 0) {
      out.clear();
      return false;
    }
    held += static_cast<size_t>(got);
    if (held < out.size()) break;
    out.resize(out.size() + kMore);
  }
  out.resize(held);
  return true;
}

int pfile_bytes_count(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < static_cast<size_t>(PFILE_HEADER_SIZE)) return 0;
  PfileHeader h;
  header_from_bytes(h, bytes.data());
  const long long count = h.count < 0 ? 0 : h.count;
  const long long body = static_cast<long long>(bytes.size()) - PFILE_HEADER_SIZE;
  const long long held = (body + g_record_size - 1) / g_record_size;
  return static_cast<int>(std::min(count, held));
}

void pfile_bytes_record(const std::vector<uint8_t>& bytes, int i, uint8_t* out) {
  std::memset(out, 0, g_record_size);
  const off_t at = record_at(i);
  if (i < 0 || at >= static_cast<off_t>(bytes.size())) return;
  const size_t n = std::min(static_cast<size_t>(g_record_size), bytes.size() - static_cast<size_t>(at));
  std::memcpy(out, bytes.data() + at, n);
}

bool same_record(const std::vector<uint8_t>& a, int row_a, const std::vector<uint8_t>& b, int row_b) {
  uint8_t ra[g_record_size], rb[g_record_size];
  pfile_bytes_record(a, row_a, ra);
  pfile_bytes_record(b, row_b, rb);
  return std::memcmp(ra, rb, sizeof ra) == 0;
}

// ---- The files as known -------------------------------------------------------------------

std::string pfile_key(const std::string& path) { return platform::resolved_path(path); }

const std::vector<uint8_t>* known_pfile(const std::string& path) {
  const Known* k = find_known(pfile_key(path));
  return k != nullptr ? &k->bytes : nullptr;
}

RowMap rows_after_insert(int count, const std::vector<int>& at) {
  RowMap map(static_cast<size_t>(count) + 1);
  size_t j = 0;
  for (int i = 0; i <= count; i++) {
    // Inserted before row i: every insertion at a new row not past where i
    // lands (taken in order, each one moves i on).
    while (j < at.size() && at[j] <= i + static_cast<int>(j)) j++;
    map[static_cast<size_t>(i)] = i + static_cast<int>(j);
  }
  // The end stays the end: past every record, the inserted ones too.
  map[static_cast<size_t>(count)] = count + static_cast<int>(at.size());
  return map;
}

RowMap rows_after_removal(int count, const std::vector<uint8_t>& removed) {
  RowMap map(static_cast<size_t>(count) + 1);
  int gone = 0;
  for (int i = 0; i < count; i++) {
    const bool out = static_cast<size_t>(i) < removed.size() && removed[static_cast<size_t>(i)] != 0;
    map[static_cast<size_t>(i)] = out ? -1 : i - gone;
    gone += out ? 1 : 0;
  }
  map[static_cast<size_t>(count)] = count - gone;
  return map;
}

namespace {

size_t record_hash_of(const uint8_t* rec) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(rec), g_record_size));
}

}  // namespace

template <class Self>
auto RecordsByBytes::find(Self& self, const uint8_t* rec) {
  decltype(&self.groups_.begin()->second) found = nullptr;
  uint8_t held[g_record_size];
  const auto [from, to] = self.groups_.equal_range(record_hash_of(rec));
  for (auto it = from; it != to && found == nullptr; ++it) {
    pfile_bytes_record(self.bytes_, it->second.row, held);
    if (std::memcmp(held, rec, sizeof held) == 0) found = &it->second;
  }
  return found;
}

RecordsByBytes::RecordsByBytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
  const int n = pfile_bytes_count(bytes);
  groups_.reserve(static_cast<size_t>(n));
  uint8_t rec[g_record_size];
  for (int r = 0; r < n; r++) {
    pfile_bytes_record(bytes, r, rec);
    if (Group* g = find(*this, rec))
      g->times++;
    else
      groups_.emplace(record_hash_of(rec), Group{r, 1});
  }
}

int RecordsByBytes::times(const uint8_t* rec) const {
  const Group* g = find(*this, rec);
  return g != nullptr ? g->times : 0;
}

int RecordsByBytes::first_row(const uint8_t* rec) const {
  const Group* g = find(*this, rec);
  return g != nullptr ? g->row : -1;
}

RowMap rows_by_bytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now) {
  const int n = pfile_bytes_count(before), m = pfile_bytes_count(now);
  RowMap map(static_cast<size_t>(n) + 1, -1);
  const RecordsByBytes held(now);
  uint8_t rec[g_record_size];
  for (int i = 0; i < n; i++) {
    if (i < m && same_record(before, i, now, i)) {
      map[static_cast<size_t>(i)] = i;
      continue;
    }
    pfile_bytes_record(before, i, rec);
    map[static_cast<size_t>(i)] = held.times(rec) == 1 ? held.first_row(rec) : -1;
  }
  map[static_cast<size_t>(n)] = m;
  return map;
}

int row_through(const RowMap& map, int row) {
  if (row < 0 || map.empty()) return -1;
  const size_t end = map.size() - 1;
  return static_cast<size_t>(row) >= end ? map[end] : map[static_cast<size_t>(row)];
}

int selection_through(const RowMap& map, int row, bool outside) {
  if (row < 0 || map.empty()) return row;
  const int end = map.back();
  const int moved = row_through(map, row);
  if (moved >= 0) return moved;
  if (outside) return end;
  for (size_t r = static_cast<size_t>(row) + 1; r < map.size(); r++)
    if (map[r] >= 0) return map[r];
  return end;
}

void move_remembered_rows(const std::string& path, const RowMap& map, bool outside) {
  if (map.empty()) return;
  const std::string key = pfile_key(path);
  store_rows_moved(key, map, outside);
  undo_rows_moved(key, map);
  memory_rows_moved(key, map, outside);
  puzzle_rows_moved(path.c_str(), map.data(), static_cast<int>(map.size()), outside ? 1 : 0);
  grid_record_update();
}

// ---- Reading and checking --------------------------------------------------------------

namespace {

// The bytes known of the file at path become bytes (read from it now): where
// they differ from those known before, the rows remembered follow them.
PfileNow take_bytes(const std::string& path, std::vector<uint8_t> bytes) {
  const std::string key = pfile_key(path);
  Known* k = find_known(key);
  if (k != nullptr && k->bytes == bytes) return PfileNow::kAsKnown;
  const bool changed = k != nullptr;
  std::vector<uint8_t> before;
  if (changed) before = std::move(k->bytes);
  Known& known = know(key, std::move(bytes));
  if (!changed) return PfileNow::kAsKnown;
  known.found = ++g_last_found;
  move_remembered_rows(path, rows_by_bytes(before, known.bytes), true);
  return PfileNow::kChanged;
}

}  // namespace

PfileNow sync_pfile(const std::string& path) {
  FileHandle f(open_file(path, O_RDONLY));
  if (!f.ok()) return PfileNow::kUnreadable;
  // The file as known: compared piece by piece, nothing else read or kept.
  if (const Known* k = find_known(pfile_key(path)); k != nullptr && platform::open_file_holds(f.get(), k->bytes))
    return PfileNow::kAsKnown;
  std::vector<uint8_t> bytes;
  if (!read_pfile_bytes(f.get(), bytes)) return PfileNow::kUnreadable;
  return take_bytes(path, std::move(bytes));
}

PfileNow sync_pfile_read(const std::string& path, const std::vector<uint8_t>& read) {
  const Known* k = find_known(pfile_key(path));
  if (k != nullptr && k->bytes == read) return PfileNow::kAsKnown;
  return take_bytes(path, read);
}

void pfile_list_shown(const std::string& path) {
  const std::string key = pfile_key(path);
  const Known* k = find_known(key);
  g_shown_key = key;
  // A list of a file that could not be read shows no record of it: the
  // bytes it holds once it can be read are new to that list (no mark is 0).
  g_shown_found = k != nullptr ? k->found : 0;
}

bool pfile_holds_its_list(const std::string& path, const char* nothing, const std::vector<uint8_t>* read) {
  const int error = errno;
  const PfileNow now = read != nullptr ? sync_pfile_read(path, *read) : sync_pfile(path);
  errno = error;
  if (now == PfileNow::kUnreadable) return true;
  // The file holds the bytes known; but where they were taken from it since
  // the list shown of it was read (a change found by an append, a look at
  // the grid's record), the list shows what the file held before.
  const std::string key = pfile_key(path);
  const Known* k = find_known(key);
  const bool list_older = key == g_shown_key && k != nullptr && k->found != g_shown_found;
  if (now == PfileNow::kAsKnown && !list_older) return true;
  log_printf(3, "%s changed since its list was read: %s, the list is read again\n", path.c_str(), nothing);
  if (key == pfile_key(current_pfile_path())) {
    // The lists are read again from the bytes known now.
    refresh_puzzle_list(5);
    pfile_list_shown(path);
  }
  return false;
}

// ---- This run's own writes --------------------------------------------------------------

void pfile_written(const std::string& path, off_t offset, const void* data, size_t size) {
  Known* k = find_known(pfile_key(path));
  if (k == nullptr || offset < 0) return;
  const size_t end = static_cast<size_t>(offset) + size;
  if (size == 0) return;
  if (k->bytes.size() < end) k->bytes.resize(end, 0);
  std::memcpy(k->bytes.data() + offset, data, end - static_cast<size_t>(offset));
}

void pfile_cut_to(const std::string& path, off_t size) {
  Known* k = find_known(pfile_key(path));
  if (k != nullptr && size >= 0 && static_cast<size_t>(size) < k->bytes.size()) k->bytes.resize(static_cast<size_t>(size));
}

void pfile_replaced(const std::string& path, std::vector<uint8_t> bytes, const RowMap& map) {
  know(pfile_key(path), std::move(bytes));
  move_remembered_rows(path, map);
}

void pfile_renamed(const std::string& from, const std::string& to) {
  const std::string from_key = pfile_key(from);
  for (Known& k : g_known) {
    if (k.key != from_key && k.key.compare(0, from_key.size() + 1, from_key + "/") != 0) continue;
    std::string moved;
    if (!platform::path_after_rename(k.key, from, to, moved)) continue;
    if (g_shown_key == k.key) g_shown_key = pfile_key(moved);
    k.key = pfile_key(moved);
  }
}

void pfile_forgotten(const std::string& path) {
  const std::string key = pfile_key(path);
  g_known.remove_if([&key](const Known& k) {
    return k.key == key || k.key.compare(0, key.size() + 1, key + "/") == 0;
  });
}
