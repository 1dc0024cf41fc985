// The rows of the puzzle lists (the main window's drop-down and the
// explorer's two lists), made when they are drawn: a list holds the titles of
// its file as one shared snapshot and the marks of its rows, never a text per
// puzzle. A refill hands a list its new rows; only the rows whose text
// changed are drawn again (a load moves a mark: two rows).
//
// Threads: the snapshot of the titles is taken where the store's index may be
// read (the engine thread, or the GUI thread with the engine parked); the
// rows and the lists belong to the GUI thread.
#pragma once

#include <wx/vlbox.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The main window's forms of a row: the loaded puzzle's, another puzzle's,
// any puzzle's while the grid is no record of the file.
inline constexpr char kLoadedRow[] = "%-3d--> %s";
inline constexpr char kOtherRow[] = "%-3d %s";
inline constexpr char kNoRecordRow[] = "%-3d*%s";

// One file's titles (Latin-1) and whether each puzzle has a web address.
struct PuzzleTitles {
  std::vector<std::string> title;
  std::vector<uint8_t> has_url;
};
using TitlesPtr = std::shared_ptr<const PuzzleTitles>;

// The titles of the current file's first count puzzles from the store's
// index: the object of the last call while they are the same. The caller may
// read the index (it holds the engine's model).
TitlesPtr index_titles(int count);

// The rows of one list: count puzzle rows, then the closing row.
struct PuzzleRows {
  // The main window's forms ("%-3d--> %s", "%-3d %s", "%-3d*%s") or the
  // explorer's ("%-3d==>%s", ...).
  enum class Form : uint8_t { kMain, kExplorer };
  enum class Closing : uint8_t { kNone, kNewCase, kNoFile };

  Form form = Form::kMain;
  TitlesPtr titles;
  int count = 0;
  // The current puzzle's row, -1 none.
  int marked = -1;
  // Every puzzle row starred (no current puzzle in its own file).
  bool starred = false;
  // " &&" after a row whose puzzle has a web address.
  bool urls = true;
  Closing closing = Closing::kNewCase;

  // Rows in all, the closing row among them.
  int size() const { return count + (closing == Closing::kNone ? 0 : 1); }
  // The text of a row (Latin-1); empty past the rows.
  std::string text(int row) const;
  // The row reads the same in both.
  bool same_row(const PuzzleRows& other, int row) const;
};

// What the lists' refills drew again, for the tests and the benchmark: the
// refills that changed a row, and the rows they changed (of every list, and
// of each).
struct ListRefills {
  long fills = 0;
  long rows = 0;
};
ListRefills& list_refills();

// The lists' refills within one handler (a command, the engine's calls handed
// over in one go): each list shows the rows and the selection of the last of
// them, drawn once, when the outermost batch ends (or as soon as something
// asks the list for its selection or its rows on the screen). GUI thread.
class ListBatch {
 public:
  ListBatch();
  ~ListBatch();
  ListBatch(const ListBatch&) = delete;
  ListBatch& operator=(const ListBatch&) = delete;
};

// A virtual list of puzzle rows, with wxListBox's words for what the program
// and its tests ask of a list (the count, a row's text, the selected rows).
// Single selection, or with wxLB_MULTIPLE in its style extended selection
// (Shift and Control with a click).
class RowList : public wxVListBox {
 public:
  // What show() keeps of the selection: the one the list has.
  static constexpr int kKeepSelection = -2;
  // Runs after a refill is shown.
  using AfterShow = std::function<void(RowList* list)>;

  RowList() = default;
  RowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  ~RowList() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  // The rows from now on, with row alone selected (none where it is no row;
  // kKeepSelection: the selection stays), then after. The rows whose text
  // changed are drawn again (every row shown, when their number changed).
  // Within a batch the last refill is shown when it ends.
  void show(PuzzleRows rows, int selected = kKeepSelection, AfterShow after = nullptr);
  void show_rows(PuzzleRows rows) { show(std::move(rows)); }
  // The rows as the last refill gave them.
  const PuzzleRows& rows() const { return pending_ ? pending_->rows : rows_; }
  // A refill held by a batch is shown now.
  void flush();

  unsigned GetCount() const { return static_cast<unsigned>(rows().size()); }
  wxString GetString(unsigned row) const;
  // The selected rows, in order; their number.
  int GetSelections(wxArrayInt& out);
  void SetSelection(int row);
  void Deselect(int row);
  void DeselectAll();
  // The row at a point of the list, wxNOT_FOUND where none.
  int HitTest(const wxPoint& point);
  // The first row shown.
  int GetTopItem();
  // The first row the list shows now, 0 where it shows no rows there (a
  // refill held by a batch not yet shown).
  int shown_top() const;
  void SetFirstItem(int row);
  void EnsureVisible(int row);
  // No rows (a test's blank slate).
  void Clear();
  int row_height() const;
  const ListRefills& refills() const { return refills_; }

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  struct Pending {
    PuzzleRows rows;
    int selected = kKeepSelection;
    AfterShow after;
  };
  // The rows drawn; the number of rows that changed.
  int draw_rows(PuzzleRows rows);
  void select_only(int row);

  PuzzleRows rows_;
  std::optional<Pending> pending_;
  ListRefills refills_;
};
