/*
 * Builds the text of puzzle rows and keeps list boxes showing it with little repainting. Titles
 * are copied from the global index into a shared table, so two sets of rows can often be compared
 * by pointer alone. RowList::show stores new rows as a pending refill; flush draws them at once,
 * or when the outermost ListBatch ends. draw_rows then compares old and new rows to choose what to
 * refresh. Calls such as GetSelections and SetFirstItem flush first, so that they act on the
 * newest rows.
 */
#include "gui/main/puzzle_rows.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/model/puzzle_file.h"
#include "gui/main/latin1.h"
#include "gui/tools/core/explorer_core.h"

namespace {

// The text area's left margin of a row.
constexpr int kRowMargin = 3;

// The table handed out last. It is kept so that an unchanged index yields the same pointer, which
// same_row and draw_rows take as proof of equal titles.
TitlesPtr g_last_titles;

// A null index title counts as empty, just as index_titles stores it; otherwise a file with an
// untitled puzzle would never match its own table.
bool titles_are(const PuzzleTitles& t, int count) {
  if (static_cast<int>(t.title.size()) != count) return false;
  for (int i = 0; i < count; i++) {
    const char* title = g_index_titles[i] != nullptr ? g_index_titles[i] : "";
    if (t.title[static_cast<size_t>(i)] != title || t.has_url[static_cast<size_t>(i)] != g_index_has_url[i]) return false;
  }
  return true;
}

}  // namespace

// Returns the previous table while the index still reads the same, else builds a new one. The old
// table is left unaltered because rows already shown may still hold it and are compared with the
// new ones.
TitlesPtr index_titles(int count) {
  count = std::clamp(count, 0, MAX_PUZZLES);
  if (g_last_titles != nullptr && titles_are(*g_last_titles, count)) return g_last_titles;
  auto t = std::make_shared<PuzzleTitles>();
  t->title.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) t->title.emplace_back(g_index_titles[i] != nullptr ? g_index_titles[i] : "");
  t->has_url.assign(g_index_has_url, g_index_has_url + count);
  g_last_titles = std::move(t);
  return g_last_titles;
}

// Rows 0 to count - 1 are puzzles and later ones closing rows; a row outside the list gives an
// empty string. A puzzle without an entry in the table still gets its number, with an empty title.
std::string PuzzleRows::text(int row) const {
  if (row < 0 || row >= size()) return std::string();
  if (row >= count) {
    if (closing == Closing::kNoFile) return closing_row_text(false, count);
    return closing_row_text(true, count);
  }
  const size_t i = static_cast<size_t>(row);
  const bool have = titles != nullptr && i < titles->title.size();
  const std::string title = have ? titles->title[i] : std::string();
  const bool url = urls && have && titles->has_url[i] != 0;
  if (form == Form::kExplorer) {
    const RowMark mark = starred ? ROW_NO_CURRENT : row == marked ? ROW_CURRENT : ROW_PLAIN;
    return puzzle_row_text(row, title, mark, url);
  }
  // Starred outranks marked: when it is set, no row gets the loaded form, not even the marked one.
  const char* format = starred ? kNoRecordRow : row == marked ? kLoadedRow : kOtherRow;
  char text[PFILE_TITLE_SIZE + 32];
  // Rows count from 0 and puzzles from 1, so row 4 reads as puzzle 5. snprintf cuts a text too
  // long for the buffer; the URL mark is added afterwards and so is never cut.
  std::snprintf(text, sizeof text, format, row + 1, title.c_str());
  std::string out = text;
  if (url) out += " &&";
  return out;
}

// A row that neither side has counts as the same, and one that only one side has as different. The
// texts are built and compared only when the shared fields differ.
bool PuzzleRows::same_row(const PuzzleRows& other, int row) const {
  const bool here = row >= 0 && row < size(), there = row >= 0 && row < other.size();
  if (here != there) return false;
  if (!here) return true;
  // The same titles and forms: only the marks can differ.
  if (titles == other.titles && form == other.form && count == other.count && starred == other.starred &&
      urls == other.urls && closing == other.closing)
    return (row == marked) == (row == other.marked);
  return text(row) == other.text(row);
}

ListRefills& list_refills() {
  static ListRefills refills;
  return refills;
}

// ---- Batches ------------------------------------------------------------------------------

namespace {

int g_batch_depth = 0;
// The lists whose refill a batch holds.
std::vector<RowList*> g_held_lists;

void forget_held(RowList* list) { g_held_lists.erase(std::remove(g_held_lists.begin(), g_held_lists.end(), list), g_held_lists.end()); }

}  // namespace

ListBatch::ListBatch() { g_batch_depth++; }

// Only the outermost batch shows the held lists. Each list is taken out before its flush, so the
// loop advances even if that list has nothing pending, and an after-step may change g_held_lists.
ListBatch::~ListBatch() {
  if (--g_batch_depth > 0) return;
  // A list's after-step may refill another list: each is shown in turn.
  while (!g_held_lists.empty()) {
    RowList* list = g_held_lists.front();
    g_held_lists.erase(g_held_lists.begin());
    list->flush();
  }
}

// ---- The list -------------------------------------------------------------------------------

RowList::RowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  Create(parent, id, pos, size, style);
}

// A list destroyed during a batch must leave g_held_lists, or the batch's end would flush a
// dangling pointer.
RowList::~RowList() { forget_held(this); }

bool RowList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  if (!wxVListBox::Create(parent, id, pos, size, style)) return false;
  SetItemCount(0);
  return true;
}

// The newest rows replace those still pending. In a batch, show(A, 5) and then show(B,
// kKeepSelection) draws B once and selects row 5; an explicit selection in the second call drops
// the earlier selection and after-step.
void RowList::show(PuzzleRows rows, int selected, AfterShow after) {
  // A refill that keeps the selection keeps the one an earlier refill still
  // held asks for.
  if (pending_ && selected == kKeepSelection) {
    selected = pending_->selected;
    if (!after) after = std::move(pending_->after);
  }
  pending_ = Pending{std::move(rows), selected, std::move(after)};
  if (g_batch_depth > 0) {
    if (std::find(g_held_lists.begin(), g_held_lists.end(), this) == g_held_lists.end()) g_held_lists.push_back(this);
    return;
  }
  flush();
}

void RowList::flush() {
  if (!pending_) return;
  // The refill is moved out and cleared before anything is drawn, because the after-step may call
  // methods that flush again: they then find nothing pending instead of repeating this refill.
  Pending p = std::move(*pending_);
  pending_.reset();
  forget_held(this);
  draw_rows(std::move(p.rows));
  if (p.selected != kKeepSelection) select_only(p.selected);
  if (p.after) p.after(this);
}

int RowList::shown_top() const {
  const int top = static_cast<int>(GetVisibleRowsBegin());
  return top < 0 || static_cast<int>(GetItemCount()) <= top ? 0 : top;
}

// Returns how many rows read differently, and adds to the refill counters only if some do.
int RowList::draw_rows(PuzzleRows rows) {
  const int before = rows_.size(), after = rows.size();
  int changed = 0;
  if (before != after) {
    // Rows came or went: every row after the first that differs reads
    // otherwise; the rows shown are drawn again.
    for (int i = 0; i < std::max(before, after); i++)
      if (!rows_.same_row(rows, i)) changed++;
    rows_ = std::move(rows);
    SetItemCount(static_cast<size_t>(after));
    RefreshAll();
  } else {
    std::vector<int> differ;
    // The same titles: only the two marks can have moved.
    if (rows_.titles == rows.titles && rows_.form == rows.form && rows_.count == rows.count &&
        rows_.starred == rows.starred && rows_.urls == rows.urls && rows_.closing == rows.closing) {
      // If the mark moves from row 3 to row 7, just those two are refreshed; from -1 to 7, only
      // row 7.
      if (rows_.marked != rows.marked) {
        for (const int r : {rows_.marked, rows.marked})
          if (r >= 0 && r < after) differ.push_back(r);
      }
    } else {
      for (int i = 0; i < after; i++)
        if (!rows_.same_row(rows, i)) differ.push_back(i);
    }
    rows_ = std::move(rows);
    for (const int r : differ) RefreshRow(static_cast<size_t>(r));
    changed = static_cast<int>(differ.size());
  }
  if (changed > 0) {
    for (ListRefills* r : {&list_refills(), &refills_}) {
      r->fills++;
      r->rows += changed;
    }
  }
  return changed;
}

// With multiple selection, the base SetSelection adds to what is selected, hence the clearing
// first. The base methods are named explicitly because this class's own versions flush. A row out
// of range leaves nothing selected.
void RowList::select_only(int row) {
  if (HasMultipleSelection()) wxVListBox::DeselectAll();
  if (row >= 0 && row < static_cast<int>(GetItemCount()))
    wxVListBox::SetSelection(row);
  else if (!HasMultipleSelection())
    wxVListBox::SetSelection(wxNOT_FOUND);
}

wxString RowList::GetString(unsigned row) const { return from_latin1(rows().text(static_cast<int>(row))); }

int RowList::GetSelections(wxArrayInt& out) {
  flush();
  out.clear();
  if (HasMultipleSelection()) {
    unsigned long cookie = 0;
    for (int r = GetFirstSelected(cookie); r != wxNOT_FOUND; r = GetNextSelected(cookie)) out.push_back(r);
  } else if (GetSelection() != wxNOT_FOUND) {
    out.push_back(GetSelection());
  }
  return static_cast<int>(out.size());
}

void RowList::SetSelection(int row) {
  flush();
  if (row == wxNOT_FOUND || (row >= 0 && row < static_cast<int>(GetItemCount()))) wxVListBox::SetSelection(row);
}

void RowList::Deselect(int row) {
  flush();
  if (row < 0 || row >= static_cast<int>(GetItemCount())) return;
  if (HasMultipleSelection())
    Select(static_cast<size_t>(row), false);
  else if (GetSelection() == row)
    wxVListBox::SetSelection(wxNOT_FOUND);
}

void RowList::DeselectAll() {
  flush();
  if (HasMultipleSelection())
    wxVListBox::DeselectAll();
  else
    wxVListBox::SetSelection(wxNOT_FOUND);
}

// VirtualHitTest looks only at the height, so a point beside the list must be ruled out here.
int RowList::HitTest(const wxPoint& point) {
  flush();
  if (point.x < 0 || point.x >= GetClientSize().x) return wxNOT_FOUND;
  return VirtualHitTest(point.y);
}

int RowList::GetTopItem() {
  flush();
  return static_cast<int>(GetVisibleRowsBegin());
}

void RowList::SetFirstItem(int row) {
  flush();
  // With no rows the clamp below would have an upper bound of -1, under its lower one, which
  // std::clamp does not allow.
  if (GetItemCount() == 0) return;
  ScrollToRow(static_cast<size_t>(std::clamp(row, 0, static_cast<int>(GetItemCount()) - 1)));
}

void RowList::EnsureVisible(int row) {
  flush();
  if (row < 0 || row >= static_cast<int>(GetItemCount())) return;
  if (!IsRowVisible(static_cast<size_t>(row))) ScrollToRow(static_cast<size_t>(row));
}

// Drops a pending refill together with its after-step, which then never runs.
void RowList::Clear() {
  pending_.reset();
  forget_held(this);
  rows_ = PuzzleRows();
  rows_.closing = PuzzleRows::Closing::kNone;
  SetItemCount(0);
  RefreshAll();
}

int RowList::row_height() const { return GetCharHeight() + 4; }

wxCoord RowList::OnMeasureItem(size_t /*n*/) const { return row_height(); }

// Paints from rows_ without flushing, so a repaint during a batch shows the rows that match the
// current item count.
void RowList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const bool selected = IsSelected(n);
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_LISTBOXTEXT));
  const wxString text = from_latin1(rows_.text(static_cast<int>(n)));
  dc.DrawText(text, rect.x + kRowMargin, rect.y + (rect.height - dc.GetCharHeight()) / 2);
}
