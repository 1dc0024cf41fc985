#include "engine/model/dlx_memo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/model/dlx_bits.h"
#include "engine/model/engine_state.h"
#include "platform/memory.h"

using namespace dlx_bits;

int g_dlx_memo_nodes = DLX_MEMO_NODES;

namespace {
const EngineState kState{g_dlx_memo_nodes};
}  // namespace

namespace {

// ---- Solutions as bitsets ----------------------------------------------------------------
//
// dlx_each_bits runs the bitset search in the order of BitSearch::next, but
// hands each solution over as the bitset of its columns' bits, and keeps the
// subtrees it has finished in a memo. Below a level the search depends only on
// that level's state and on the row it branches on (the tracked row or the
// scan's), so when the same state and row come up again - other choices in
// another order led there - the subtree's solutions are handed over once more
// from the memo, each with the bits chosen above it, without taking a column.
// A matrix with millions of solutions meets few distinct states, so most
// solutions cost an OR of a few words.

constexpr uint32_t EACH_NONE = 0xffffffffu;      // no solution below the choice
constexpr uint32_t EACH_SOLVED = 0xfffffffeu;    // the choice satisfied every row
constexpr uint32_t EACH_UNSTORED = 0xfffffffdu;  // solutions, not kept (the memo is full)
constexpr uint32_t EACH_TAIL = 0x80000000u;      // | tail: the rows left take their slack columns

// The memo's limits, in elements of its arrays (the nodes' in g_dlx_memo_nodes).
constexpr size_t EACH_MAX_EDGES = size_t(1) << 22;
constexpr size_t EACH_MAX_KEY_WORDS = size_t(1) << 22;
constexpr size_t EACH_MAX_TAIL_WORDS = size_t(1) << 21;

struct EachEdge {
  uint32_t place;  // the column taken
  uint32_t child;  // a node, EACH_SOLVED or EACH_TAIL | tail
};

struct EachNode {
  uint32_t first, count;  // its edges
};

struct EachSlot {
  uint32_t stamp;  // the enumeration the slot belongs to
  uint32_t node;
};

// One thread's memo, kept from one enumeration to the next; a new stamp
// empties it.
struct EachMemo {
  std::vector<uint64_t> keys;     // per node: the level's state, then the branch row
  std::vector<EachNode> nodes;
  std::vector<EachEdge> edges;    // the finished nodes' edges, node by node
  std::vector<EachEdge> pending;  // the edges of the nodes under way
  std::vector<uint32_t> tails;    // per tail: its column count, then its bits
  std::vector<EachSlot> slots;    // hash table of the nodes
  std::vector<uint32_t> unions;   // per level: the bits chosen above it
  std::vector<int32_t> place_bit; // per column place: its bit, -1 none
  uint32_t stamp = 0;
  bool full = false;
};
thread_local EachMemo t_memo;

template <class T>
size_t held(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

size_t memo_bytes(const EachMemo& m) {
  return held(m.keys) + held(m.nodes) + held(m.edges) + held(m.pending) + held(m.tails) + held(m.slots) +
         held(m.unions) + held(m.place_bit);
}

// At the end of an enumeration: a memo that grew past DLX_MEMO_KEEP_BYTES
// gives its room back to the system (a large enumeration is rare, and its
// tens of megabytes would otherwise stay with the process); a smaller one
// keeps it for the next enumeration.
void trim_memo(EachMemo& m) {
  if (memo_bytes(m) <= DLX_MEMO_KEEP_BYTES) return;
  std::vector<uint64_t>().swap(m.keys);
  std::vector<EachNode>().swap(m.nodes);
  std::vector<EachEdge>().swap(m.edges);
  std::vector<EachEdge>().swap(m.pending);
  std::vector<uint32_t>().swap(m.tails);
  std::vector<EachSlot>().swap(m.slots);
  std::vector<uint32_t>().swap(m.unions);
  std::vector<int32_t>().swap(m.place_bit);
  platform::return_free_memory();
}

// Every bit of the key reaches the low bits, which pick the slot.
inline uint64_t key_hash(const uint64_t* key, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (size_t i = 0; i < n; i++) {
    h = (h ^ key[i]) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 29);
}

template <int W, typename Count>
struct BitEach {
  BitSearch<W, Count> s;
  DlxContext* ctx;
  EachMemo& m;
  int pw;  // words of a solution's bitset
  DlxBitsVisit visit;
  void* arg;
  int ended = 0;  // 0 a visit ended it, -1 the stop poll
  uint64_t key[W + kRowWords + 1] = {};
  size_t key_words = 0;

  uint32_t* bits_of(int level) { return m.unions.data() + size_t(level - ctx->forced) * size_t(pw); }
  uint64_t* state_of(int level) { return s.b.levels + size_t(level - ctx->forced) * s.words; }

  // The bits of `level` + 1: those of `level` and the bit of column place c.
  void choose(int level, int32_t c) {
    const uint32_t* from = bits_of(level);
    uint32_t* to = bits_of(level + 1);
    std::memcpy(to, from, sizeof(uint32_t) * size_t(pw));
    const int32_t bit = m.place_bit[size_t(c)];
    if (bit >= 0) to[bit >> 5] |= 1u << (bit & 31);
  }

  bool emit(const uint32_t* bits, int count) {
    if (--ctx->poll_left < 0 && stop_due(ctx)) {
      ended = -1;
      return false;
    }
    if (visit(arg, bits, count) == 0) return true;
    ended = 0;
    return false;
  }

  // Emits the solution of a tail: the bits of `level` with those of tail t.
  bool emit_tail(int level, uint32_t t) {
    const uint32_t* tail = m.tails.data() + t;
    uint32_t* out = bits_of(level + 1);  // free: the tail ends the branch
    const uint32_t* from = bits_of(level);
    for (int i = 0; i < pw; i++) out[i] = from[i] | tail[1 + i];
    return emit(out, level + int(tail[0]));
  }

  // Hands over the solutions of finished node `id` entered at `level`.
  bool replay(uint32_t id, int level) {
    const EachNode node = m.nodes[id];
    for (uint32_t i = node.first; i < node.first + node.count; i++) {
      const EachEdge e = m.edges[i];
      choose(level, int32_t(e.place));
      bool ok;
      if (e.child == EACH_SOLVED)
        ok = emit(bits_of(level + 1), level + 1);
      else if (e.child & EACH_TAIL)
        ok = emit_tail(level + 1, e.child & ~EACH_TAIL);
      else
        ok = replay(e.child, level + 1);
      if (!ok) return false;
    }
    return true;
  }

  // The key of a level: its columns and rows, and the branch row. The counts
  // need not be part of it: an unsatisfied row's count is the number of its
  // columns still in the set, and no later step reads a satisfied row's.
  void make_key(const uint64_t* state, int32_t r) {
    std::memcpy(key, state, sizeof(uint64_t) * (W + kRowWords));
    key[W + kRowWords] = uint64_t(uint32_t(r));
    key_words = W + kRowWords + 1;
  }

  uint32_t lookup() {
    if (m.slots.empty()) return EACH_NONE;
    const size_t mask = m.slots.size() - 1;
    for (size_t i = key_hash(key, key_words) & mask;; i = (i + 1) & mask) {
      const EachSlot& slot = m.slots[i];
      if (slot.stamp != m.stamp) return EACH_NONE;
      if (std::memcmp(m.keys.data() + size_t(slot.node) * key_words, key, sizeof(uint64_t) * key_words) == 0)
        return slot.node;
    }
  }

  void place(uint32_t id) {
    const size_t mask = m.slots.size() - 1;
    size_t i = key_hash(m.keys.data() + size_t(id) * key_words, key_words) & mask;
    while (m.slots[i].stamp == m.stamp) i = (i + 1) & mask;
    m.slots[i] = {m.stamp, id};
  }

  // Keeps the node of `key` whose edges are pending[from ..); its number, or
  // EACH_UNSTORED when the memo is full.
  uint32_t store(size_t from) {
    const size_t count = m.pending.size() - from;
    if (!m.full && (m.nodes.size() >= size_t(std::max(g_dlx_memo_nodes, 0)) || m.edges.size() + count > EACH_MAX_EDGES ||
                    m.keys.size() + key_words > EACH_MAX_KEY_WORDS))
      m.full = true;
    if (m.full) return EACH_UNSTORED;
    const uint32_t id = uint32_t(m.nodes.size());
    m.nodes.push_back({uint32_t(m.edges.size()), uint32_t(count)});
    m.edges.insert(m.edges.end(), m.pending.begin() + std::ptrdiff_t(from), m.pending.end());
    m.keys.insert(m.keys.end(), key, key + key_words);
    if (m.slots.size() < 2 * m.nodes.size()) {
      // Grown: every node of this enumeration placed anew.
      size_t size = 1024;
      while (size < 4 * m.nodes.size()) size *= 2;  // a power of two: the mask picks the slot
      m.slots.assign(size, EachSlot{0, 0});
      for (uint32_t n = 0; n < uint32_t(m.nodes.size()); n++) place(n);
    } else {
      place(id);
    }
    return id;
  }

  // Keeps a tail (its count and the bits of `bits`); its code, or
  // EACH_UNSTORED when the memo is full.
  uint32_t store_tail(const uint32_t* bits, int count) {
    if (!m.full && m.tails.size() + size_t(pw) + 1 > EACH_MAX_TAIL_WORDS) m.full = true;
    if (m.full) return EACH_UNSTORED;
    const uint32_t t = uint32_t(m.tails.size());
    m.tails.push_back(uint32_t(count));
    m.tails.insert(m.tails.end(), bits, bits + pw);
    return EACH_TAIL | t;
  }

  // The search from `level` (its state filled, entered with tracked row t) as
  // next() makes it; *code tells the caller what it found below. False when
  // the enumeration ends.
  bool explore(int level, BitTracked t, uint32_t* code) {
    const DlxBits& b = s.b;
    uint64_t* state = state_of(level);
    const uint64_t* u = state + W;
    if (s.none(u)) {
      *code = EACH_SOLVED;
      return emit(bits_of(level), level);
    }
    if (s.tail_applies(state)) {
      // The tail's own bits go to the next level's buffer, which no choice uses.
      uint32_t* own = bits_of(level + 1);
      std::memset(own, 0, sizeof(uint32_t) * size_t(pw));
      int rows = 0;
      for (int w = 0; w < kRowWords; w++)
        for (uint64_t bits = u[w]; bits; bits &= bits - 1) {
          const int32_t bit = m.place_bit[size_t(b.single[w * 64 + __builtin_ctzll(bits)])];
          if (bit >= 0) own[bit >> 5] |= 1u << (bit & 31);
          rows++;
        }
      *code = store_tail(own, rows);
      uint32_t* out = bits_of(level + 1);
      const uint32_t* from = bits_of(level);
      for (int i = 0; i < pw; i++) out[i] |= from[i];
      return emit(out, level + rows);
    }
    int32_t r = t.row;
    if (r < 0 || !has_bit(u, r)) r = s.scan(u, s.counts(state), ctx->cols_declared, ctx->scan_floor);
    *code = EACH_NONE;
    if (r < 0) return true;
    make_key(state, r);
    const uint32_t known = lookup();
    if (known != EACH_NONE) {
      if (m.nodes[known].count > 0) *code = known;
      return replay(known, level);
    }
    const size_t from = m.pending.size();
    const int32_t end = b.rstart[r] + b.rlen[r];
    uint64_t* next_state = state + s.words;
    for (int32_t n = s.next_in(state, r, b.rstart[r]); n < end; n = s.next_in(state, r, n + 1)) {
      if (--ctx->poll_left < 0 && stop_due(ctx)) {
        ended = -1;
        return false;
      }
      const int32_t col = b.row_cols[n];
      BitTracked next_t{s.counts(state)[r] + 1, -1};
      std::memcpy(next_state, state, sizeof(uint64_t) * s.words);
      if (!s.take(col, next_state, next_t)) continue;
      choose(level, col);
      uint32_t child;
      if (!explore(level + 1, next_t, &child)) return false;
      if (child != EACH_NONE) m.pending.push_back({uint32_t(col), child});
    }
    make_key(state, r);  // the levels below used the key
    const bool any = m.pending.size() > from;
    const uint32_t id = store(from);
    m.pending.resize(from);
    if (any) *code = id;
    return true;
  }

  int run() {
    uint32_t code;
    return explore(ctx->forced, BitTracked{0, -1}, &code) ? 1 : ended;
  }
};

template <typename Count>
int each_counted(DlxContext* ctx, int pw, DlxBitsVisit visit, void* arg) {
  const DlxBits& b = ctx->bits;
  const size_t words = bit_state_words(b.words, b.rows, int(sizeof(Count)));
  switch (b.words) {
    case 1:
      return BitEach<1, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
    case 2:
      return BitEach<2, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
    default:
      return BitEach<4, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
  }
}

}  // namespace

int dlx_each_bits(DlxContext* ctx, const int16_t* col_bit, int words, DlxBitsVisit visit, void* arg) {
  if (ctx->in_next || ctx->searching || words < 1 || words > DLX_EACH_WORDS) return DLX_EACH_REFUSED;
  ctx->scan_floor = scan_floor(ctx);
  if (!start_bit_search(ctx)) return DLX_EACH_REFUSED;
  ctx->in_next = 1;
  ctx->declaring = 0;
  ctx->stopped = 0;
  EachMemo& m = t_memo;
  if (++m.stamp == 0) {
    m.stamp = 1;
    m.slots.clear();
  }
  m.full = false;
  m.keys.clear();
  m.nodes.clear();
  m.edges.clear();
  m.pending.clear();
  m.tails.clear();
  const DlxBits& b = ctx->bits;
  m.unions.assign(size_t(b.rows + 3) * size_t(words), 0);
  m.place_bit.resize(size_t(std::max(b.cols, 1)));
  for (int c = 0; c < b.cols; c++) {
    const int bit = col_bit[b.col_index[c]];
    m.place_bit[size_t(c)] = bit >= 0 && bit < 32 * words ? bit : -1;
  }
  // The forced columns' bits lead every solution.
  for (int i = 0; i < ctx->forced; i++) {
    const int bit = col_bit[ctx->chosen[i]];
    if (bit >= 0 && bit < 32 * words) m.unions[size_t(bit >> 5)] |= 1u << (bit & 31);
  }
  const int r = b.count_bytes == 1 ? each_counted<uint8_t>(ctx, words, visit, arg)
                                   : each_counted<uint16_t>(ctx, words, visit, arg);
  trim_memo(m);
  search_over(ctx);
  return r == 1 ? DLX_EACH_DONE : r == 0 ? DLX_EACH_ENDED : DLX_EACH_STOPPED;
}
size_t dlx_memo_bytes() { return memo_bytes(t_memo); }
