#include "gui/main/control_fit.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The extent of a text of one or more lines in the window's font.
wxSize extent(const wxWindow* w, const wxString& text) {
  wxSize all(0, 0);
  wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
  do {
    const wxString line = lines.HasMoreTokens() ? lines.GetNextToken() : wxString();
    int x = 0, y = 0;
    w->GetTextExtent(line.empty() ? wxString("Ag") : line, &x, &y);
    all.x = std::max(all.x, line.empty() ? 0 : x);
    all.y += y;
  } while (lines.HasMoreTokens());
  return all;
}

wxSize widest(const wxWindow* w, const wxString& now, const std::vector<wxString>& alternatives) {
  wxSize e = extent(w, now);
  for (const wxString& t : alternatives) {
    const wxSize a = extent(w, t);
    e.x = std::max(e.x, a.x);
    e.y = std::max(e.y, a.y);
  }
  return e;
}

// Controls that show a label beside what GTK draws for them: the best size
// for the present label, widened by as much as the widest text is wider.
wxSize labelled_need(wxWindow* w, const std::vector<wxString>& alternatives) {
  const wxSize best = w->GetBestSize();
  const int now = extent(w, w->GetLabel()).x;
  return wxSize(best.x + std::max(0, widest(w, w->GetLabel(), alternatives).x - now), best.y);
}

constexpr int kMaxGap = 6;      // the most of a designed gap kept between neighbours
constexpr int kTouchGap = 4;    // between neighbours designed touching or overlapping
constexpr int kMaxMargin = 24;  // the most margin kept to the window's edge

// The gap kept between neighbours: what they were designed with, at most
// kMaxGap; designed touching or overlapping (a label's box wider than its
// text in the font it was designed for), a few pixels.
int gap(int designed) { return designed <= 0 ? kTouchGap : std::min(designed, kMaxGap); }

// One row: the designed heights overlap by half the smaller one or more.
bool rows_meet(const wxRect& a, const wxRect& b) {
  const int overlap = std::min(a.GetBottom(), b.GetBottom()) + 1 - std::max(a.y, b.y);
  return overlap > 0 && 2 * overlap >= std::min(a.height, b.height);
}
// One line of text: side by side in one row, heights alike (a tall control
// beside several lines, a list or a group, belongs to none).
bool one_line(const wxRect& a, const wxRect& b) {
  const int low = std::min(a.height, b.height), high = std::max(a.height, b.height);
  const bool side_by_side = a.GetRight() < b.x || b.GetRight() < a.x;
  return side_by_side && rows_meet(a, b) && high <= 2 * low;
}

bool columns_meet(int ax, int aw, int bx, int bw) { return ax < bx + bw && bx < ax + aw; }

}  // namespace

wxSize ControlFit::text_need(wxWindow* w, const std::vector<wxString>& alternatives) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
    if (t->IsMultiLine()) return wxSize(0, 0);
    // The width the library gives for the text, and a pixel for the extent's
    // rounding, which differs by one between a field on the screen and one
    // not yet there. The height the library gives with it grows with the
    // field's present height under GTK, so the height is the field's best
    // one, which does not.
    return wxSize(t->GetSizeFromTextSize(widest(w, t->GetValue(), alternatives).x + 1).x, t->GetBestSize().y);
  }
  if (dynamic_cast<wxStaticText*>(w) != nullptr) {
    // GTK reports a label's best width as at least the width it was given;
    // the text's own extent is what it needs, rounded up as GTK's layout
    // rounds it (one pixel more than the library's extent at most).
    const wxSize e = widest(w, w->GetLabel(), alternatives);
    return wxSize(e.x + 1, std::max(e.y, w->GetBestSize().y));
  }
  if (dynamic_cast<wxButton*>(w) != nullptr || dynamic_cast<wxCheckBox*>(w) != nullptr ||
      dynamic_cast<wxRadioButton*>(w) != nullptr)
    return labelled_need(w, alternatives);
  if (dynamic_cast<wxRadioBox*>(w) != nullptr || dynamic_cast<wxStaticBox*>(w) != nullptr) return w->GetBestSize();
  return wxSize(0, 0);
}

void ControlFit::capture(wxWindow* window) {
  window_ = window;
  client_ = window->GetClientSize();
  items_.clear();
  for (wxWindow* c : window->GetChildren())
    if (!c->IsTopLevel()) items_.push_back({c, c->GetRect(), {}, {}, 0, 0});
  // GTK gives a text field's margins their final width only once the field
  // has been laid out on the screen: the fit runs again then, until it
  // changes nothing.
  window->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    if (refits_left_ <= 0 || !window_->IsShownOnScreen()) return;
    refits_left_ = fit() ? refits_left_ - 1 : 0;
  });
  // A resizable window gives its growing children what the user gave it.
  window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (!resizable()) return;
    for (const Item& i : items_)
      if (i.grow_x != 0 || i.grow_y != 0) {
        fit();
        return;
      }
  });
}

bool ControlFit::apply() {
  // Controls shown now may be laid out on the screen for the first time.
  refits_left_ = 4;
  return fit();
}

ControlFit::Item* ControlFit::find(wxWindow* child) {
  for (Item& i : items_)
    if (i.window == child) return &i;
  return nullptr;
}

void ControlFit::place(wxWindow* child, int x, int y, int width, int height) {
  Item* i = find(child);
  if (i == nullptr) {
    child->SetSize(x, y, width, height);
    return;
  }
  i->design = wxRect(x, y, width >= 0 ? width : i->design.width, height >= 0 ? height : i->design.height);
}

void ControlFit::texts(wxWindow* child, const std::vector<wxString>& alternatives) {
  if (Item* i = find(child)) i->texts = alternatives;
}

void ControlFit::least(wxWindow* child, std::function<wxSize()> need) {
  if (Item* i = find(child)) i->least = std::move(need);
}

void ControlFit::grow(wxWindow* child, int width_percent, int height_percent) {
  if (Item* i = find(child)) {
    i->grow_x = width_percent;
    i->grow_y = height_percent;
  }
}

bool ControlFit::resizable() const {
  return window_ != nullptr && window_->IsTopLevel() && window_->HasFlag(wxRESIZE_BORDER);
}

namespace {

// The places that the column and row rules give the controls for their
// needs: the fitted x of each designed x, the fitted y of each designed y,
// and the size of each control (a static box reaching around what it holds).
struct Solution {
  std::map<int, int> nx, ny;
  std::vector<wxSize> size;
};

struct Live {
  wxRect design;
  wxSize need;
  bool box;
};

Solution solve(const std::vector<Live>& live) {
  const auto holds = [](const Live& box, const Live& c) {
    return box.box && &box != &c && box.design.Contains(c.design);
  };
  const auto related = [&holds](const Live& a, const Live& b) { return !holds(a, b) && !holds(b, a); };

  Solution s;
  std::map<int, int>& nx = s.nx;
  std::map<int, int>& ny = s.ny;
  for (const Live& l : live) {
    nx[l.design.x] = l.design.x;
    ny[l.design.y] = l.design.y;
  }
  std::vector<wxSize> box_need(live.size());
  for (size_t i = 0; i < live.size(); i++) box_need[i] = live[i].need;
  const auto need_of = [&](size_t i) { return live[i].box ? box_need[i] : live[i].need; };

  for (int round = 0; round < 12; round++) {
    bool changed = false;
    // Columns, left to right: a control starts right of every row mate that
    // starts left of it.
    for (auto& [x, fitted] : nx) {
      int v = x;
      for (size_t d = 0; d < live.size(); d++) {
        const wxRect& dd = live[d].design;
        if (dd.x != x) continue;
        for (size_t c = 0; c < live.size(); c++) {
          const wxRect& cd = live[c].design;
          // What a box holds keeps its designed offset from the box's edge.
          if (holds(live[c], live[d])) v = std::max(v, nx[cd.x] + (dd.x - cd.x));
          if (cd.x >= x || !rows_meet(cd, dd) || !related(live[c], live[d])) continue;
          v = std::max(v, nx[cd.x] + need_of(c).x + gap(dd.x - cd.GetRight() - 1));
        }
      }
      if (v != fitted) changed = true;
      fitted = v;
    }
    // Rows, top to bottom: a control starts below every control above it
    // whose fitted width meets its own.
    for (auto& [y, fitted] : ny) {
      int v = y;
      for (size_t d = 0; d < live.size(); d++) {
        const wxRect& dd = live[d].design;
        if (dd.y != y) continue;
        for (size_t c = 0; c < live.size(); c++) {
          const wxRect& cd = live[c].design;
          if (holds(live[c], live[d])) v = std::max(v, ny[cd.y] + (dd.y - cd.y));
          // Controls of one line keep their designed offsets: the line moves
          // down as far as its lowest pushed member needs.
          if (cd.y != y && one_line(cd, dd) && related(live[c], live[d])) v = std::max(v, ny[cd.y] + (y - cd.y));
          if (cd.y >= y || rows_meet(cd, dd) || !related(live[c], live[d])) continue;
          if (!columns_meet(nx[cd.x], need_of(c).x, nx[dd.x], need_of(d).x)) continue;
          v = std::max(v, ny[cd.y] + need_of(c).y + gap(dd.y - cd.GetBottom() - 1));
        }
      }
      if (v != fitted) changed = true;
      fitted = v;
    }
    // A static box reaches around what it holds, with the margins it was
    // designed with.
    for (size_t b = 0; b < live.size(); b++) {
      if (!live[b].box) continue;
      const wxRect& bd = live[b].design;
      wxSize n = live[b].need;
      for (size_t c = 0; c < live.size(); c++) {
        if (!holds(live[b], live[c])) continue;
        const wxRect& cd = live[c].design;
        n.x = std::max(n.x, nx[cd.x] + need_of(c).x + (bd.GetRight() - cd.GetRight()) - nx[bd.x]);
        n.y = std::max(n.y, ny[cd.y] + need_of(c).y + (bd.GetBottom() - cd.GetBottom()) - ny[bd.y]);
      }
      if (n != box_need[b]) changed = true;
      box_need[b] = n;
    }
    if (!changed) break;
  }
  for (size_t i = 0; i < live.size(); i++) s.size.push_back(need_of(i));
  return s;
}

// The client area that holds the solved controls, with the margins they were
// designed with to the edges of the designed client area (at most kMaxMargin).
wxSize client_for(const std::vector<Live>& live, const Solution& s, const wxSize& designed) {
  wxSize client = designed;
  for (size_t i = 0; i < live.size(); i++) {
    const wxRect& d = live[i].design;
    const wxRect r(s.nx.at(d.x), s.ny.at(d.y), s.size[i].x, s.size[i].y);
    client.x = std::max(client.x, r.GetRight() + 1 + std::clamp(designed.x - d.GetRight() - 1, 0, kMaxMargin));
    client.y = std::max(client.y, r.GetBottom() + 1 + std::clamp(designed.y - d.GetBottom() - 1, 0, kMaxMargin));
  }
  return client;
}

}  // namespace

bool ControlFit::fit() {
  if (window_ == nullptr) return false;
  bool moved = false;
  std::vector<Live> live;
  std::vector<const Item*> of;
  const wxWindowList& children = window_->GetChildren();
  const auto need_of = [](const Item& i) {
    wxSize need = text_need(i.window, i.texts);
    if (i.least) need.IncTo(i.least());
    need.IncTo(i.design.GetSize());
    return need;
  };
  for (const Item& i : items_) {
    if (children.Find(i.window) == nullptr || !i.window->IsShown()) continue;
    live.push_back({i.design, need_of(i), dynamic_cast<wxStaticBox*>(i.window) != nullptr});
    of.push_back(&i);
  }
  Solution s = solve(live);
  const wxSize least = client_for(live, s, client_);
  wxSize client = least;

  // What a resizable window has beyond the fit goes to the growing children.
  if (resizable()) {
    const wxSize now = window_->GetClientSize();
    const wxSize extra(std::max(0, now.x - least.x), std::max(0, now.y - least.y));
    bool grows = false;
    for (size_t i = 0; i < live.size(); i++) {
      const wxSize by(extra.x * of[i]->grow_x / 100, extra.y * of[i]->grow_y / 100);
      if (by == wxSize(0, 0)) continue;
      live[i].need += by;
      grows = true;
    }
    if (grows) s = solve(live);
    client.IncTo(now);
    if (window_->GetMinClientSize() != least) window_->SetMinClientSize(least);
  }

  // A hidden control in a column and a row in use moves with them, so that
  // showing it later finds it where its neighbours went.
  for (const Item& i : items_) {
    if (children.Find(i.window) == nullptr || i.window->IsShown()) continue;
    const auto x = s.nx.find(i.design.x), y = s.ny.find(i.design.y);
    if (x == s.nx.end() || y == s.ny.end()) continue;
    const wxRect r(x->second, y->second, need_of(i).x, need_of(i).y);
    if (i.window->GetRect() != r) {
      i.window->SetSize(r);
      moved = true;
    }
  }

  for (size_t i = 0; i < live.size(); i++) {
    const wxRect& d = live[i].design;
    const wxRect r(s.nx[d.x], s.ny[d.y], s.size[i].x, s.size[i].y);
    if (of[i]->window->GetRect() != r) {
      of[i]->window->SetSize(r);
      moved = true;
    }
  }
  if (window_->IsTopLevel() && window_->GetClientSize() != client) {
    window_->SetClientSize(client);
    moved = true;
  }
  return moved;
}
