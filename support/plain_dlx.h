// A plain dancing-links solver kept beside the engine's exact-cover core as
// the yardstick of its speed and the second opinion of its answers: Knuth's
// Algorithm X in the textbook orientation (columns are the constraints, rows
// the choices), every column to be covered exactly once, branching on the
// first column of fewest rows, counting solutions up to a limit. Nothing of
// the core is shared with it. The exact-cover tests and benchmark use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plain_dlx {

class Solver {
 public:
  explicit Solver(int columns) { reset(columns); }

  // Forgets every row; the columns are 1..columns (0 is the root).
  void reset(int columns) {
    columns_ = columns;
    const int n = columns + 1;
    left_.assign(size_t(n), 0);
    right_.assign(size_t(n), 0);
    up_.resize(size_t(n));
    down_.resize(size_t(n));
    col_.resize(size_t(n));
    row_.assign(size_t(n), -1);
    size_.assign(size_t(n), 0);
    for (int i = 0; i < n; i++) {
      left_[size_t(i)] = i == 0 ? columns : i - 1;
      right_[size_t(i)] = i == columns ? 0 : i + 1;
      up_[size_t(i)] = down_[size_t(i)] = col_[size_t(i)] = i;
    }
    first_of_row_.clear();
    selected_.clear();
  }

  // Adds a row (choice) covering the given columns (1-based); returns its id.
  int add_row(const int* cols, int n) {
    int id = static_cast<int>(first_of_row_.size());
    int first = -1;
    for (int k = 0; k < n; k++) {
      int c = cols[k];
      int x = static_cast<int>(left_.size());
      left_.push_back(x);
      right_.push_back(x);
      up_.push_back(up_[size_t(c)]);
      down_.push_back(c);
      col_.push_back(c);
      row_.push_back(id);
      down_[size_t(up_[size_t(c)])] = x;
      up_[size_t(c)] = x;
      size_[size_t(c)]++;
      if (first < 0) {
        first = x;
      } else {
        left_[size_t(x)] = left_[size_t(first)];
        right_[size_t(x)] = first;
        right_[size_t(left_[size_t(first)])] = x;
        left_[size_t(first)] = x;
      }
    }
    first_of_row_.push_back(first);
    return id;
  }

  // Takes a row before the search (a given); false when one of its columns
  // is already covered.
  bool select(int id) {
    Links a = links();
    int first = first_of_row_[size_t(id)];
    int x = first;
    do {
      int c = a.C[x];
      if (a.L[a.R[c]] != c) return false;
      x = a.R[x];
    } while (x != first);
    x = first;
    do {
      cover(a, a.C[x]);
      x = a.R[x];
    } while (x != first);
    selected_.push_back(id);
    return true;
  }

  // Counts the solutions up to limit; the first one found is kept.
  int64_t count(int64_t limit) {
    limit_ = limit;
    found_ = 0;
    first_.clear();
    chosen_.assign(size_t(columns_) + 1, 0);
    search(links(), 0);
    return found_;
  }

  // Row ids of the first solution found (the selected rows first).
  const std::vector<int>& first_solution() const { return first_; }

 private:
  struct Links {
    int *L, *R, *U, *D, *C, *S;
  };
  Links links() {
    return {left_.data(), right_.data(), up_.data(), down_.data(), col_.data(), size_.data()};
  }

  static void cover(const Links& a, int c) {
    a.L[a.R[c]] = a.L[c];
    a.R[a.L[c]] = a.R[c];
    for (int i = a.D[c]; i != c; i = a.D[i])
      for (int j = a.R[i]; j != i; j = a.R[j]) {
        a.U[a.D[j]] = a.U[j];
        a.D[a.U[j]] = a.D[j];
        a.S[a.C[j]]--;
      }
  }

  static void uncover(const Links& a, int c) {
    for (int i = a.U[c]; i != c; i = a.U[i])
      for (int j = a.L[i]; j != i; j = a.L[j]) {
        a.S[a.C[j]]++;
        a.U[a.D[j]] = j;
        a.D[a.U[j]] = j;
      }
    a.L[a.R[c]] = c;
    a.R[a.L[c]] = c;
  }

  // Returns true when the limit is reached.
  bool search(const Links& a, int k) {
    if (a.R[0] == 0) {
      if (found_++ == 0) {
        first_ = selected_;
        for (int i = 0; i < k; i++) first_.push_back(row_[size_t(chosen_[size_t(i)])]);
      }
      return found_ >= limit_;
    }
    // The first column of fewest rows; the scan stops at a column of one row
    // or none, which no other column can beat but by running into a dead end.
    int c = a.R[0];
    for (int j = a.R[c]; j != 0 && a.S[c] > 1; j = a.R[j])
      if (a.S[j] < a.S[c]) c = j;
    if (a.S[c] == 0) return false;
    cover(a, c);
    bool done = false;
    for (int r = a.D[c]; r != c && !done; r = a.D[r]) {
      chosen_[size_t(k)] = r;
      for (int j = a.R[r]; j != r; j = a.R[j]) cover(a, a.C[j]);
      done = search(a, k + 1);
      for (int j = a.L[r]; j != r; j = a.L[j]) uncover(a, a.C[j]);
    }
    uncover(a, c);
    return done;
  }

  int columns_ = 0;
  std::vector<int> left_, right_, up_, down_, col_, row_, size_;
  std::vector<int> first_of_row_, selected_, chosen_, first_;
  int64_t limit_ = 0, found_ = 0;
};

// Sudoku as exact cover: the 324 constraints (row-digit, column-digit, cell,
// box-digit) are the columns; the rows are the nine candidates of each empty
// cell and the digit of each given, which is selected. count(2) tells none,
// one or many.
struct Sudoku {
  Solver solver{324};
  std::vector<int> cand_of_row;
  bool consistent = true;

  explicit Sudoku(const std::string& puzzle) {
    std::vector<int> givens;
    for (int cell = 0; cell < 81; cell++) {
      char ch = puzzle[size_t(cell)];
      int given = (ch >= '1' && ch <= '9') ? ch - '1' : -1;
      for (int d = 0; d < 9; d++) {
        if (given >= 0 && d != given) continue;
        int r = cell / 9, c = cell % 9, b = (r / 3) * 3 + c / 3;
        int cols[4] = {1 + r * 9 + d, 82 + c * 9 + d, 163 + r * 9 + c, 244 + b * 9 + d};
        int id = solver.add_row(cols, 4);
        cand_of_row.push_back(cell * 9 + d);
        if (given >= 0) givens.push_back(id);
      }
    }
    for (size_t i = 0; i < givens.size() && consistent; i++) consistent = solver.select(givens[i]);
  }

  int64_t count(int64_t limit) { return consistent ? solver.count(limit) : 0; }

  // The first solution as 81 digits '1'-'9' (empty when there was none).
  std::string grid() const {
    const std::vector<int>& rows = solver.first_solution();
    if (rows.size() != 81) return {};
    std::string out(81, '0');
    for (int id : rows) {
      int cand = cand_of_row[size_t(id)];
      out[size_t(cand / 9)] = char('1' + cand % 9);
    }
    return out;
  }
};

}  // namespace plain_dlx
