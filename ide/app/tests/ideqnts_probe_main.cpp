// The IDE with a probe endpoint, for the tests under a private display: the
// test reads the frame's state (console, search box, tree, messages) into
// files it names, sets and presses controls of the dialog that is open, and
// answers the frame's questions; everything else is the real program.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <sstream>

#include "gui/menu_builder.h"
#include "gui/toolkit_start.h"
#include "ide/app/ide_app.h"
#include "ide/app/ide_frame.h"
#include "ide/app/search_results.h"
#include "platform/file.h"

namespace {

constexpr const char* kProbeClass = "IdeProbeClass";

// The toolkit's tool bar in or below `w`.
GtkWidget* FindGtkToolbar(GtkWidget* w) {
  // A null or a tool bar comes back as it is, so the search can start at either; a widget that
  // holds no others ends its branch with null.
  if (!w || GTK_IS_TOOLBAR(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  // The list made here belongs to the caller, the widgets in it do not. The loop stops at the
  // first find instead of returning, so that the list is freed on each path.
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindGtkToolbar(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// The dialog that the set, press, dialog, field and labels orders work on. Hidden and modeless
// dialogs are passed over; null when no modal one is shown.
wxDialog* OpenDialog() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d->IsShown() && d->IsModal()) return d;
  }
  return nullptr;
}

class ProbeFrame : public ideapp::IdeFrame {
 public:
  using IdeFrame::IdeFrame;

  // Kept apart from the constructor because ProbeApp calls it once the frame is ready: no order
  // can arrive while the frame is still being built. The callback holds `this`, which the frame
  // may outlive only because it owns the endpoint.
  void Connect() {
    endpoint_ = DesktopOf()->CreateEndpoint(
        kProbeClass, "probe", loop_,
        [this](const platform::WindowMessage& m) { return OnProbe(m); });
  }

 protected:
  // Shows no box: the question is recorded and the oldest queued answer is taken. A test therefore
  // queues its answers before the step that asks: "answer yes" and then "answer no" settle the
  // next two questions in that order. With none queued the result is cancel, or no where cancel is
  // not offered, so the program never waits for a user.
  int Ask(const std::string& text, bool with_cancel) override {
    // The buttons the question offers follow it.
    messages_.push_back("? " + text + (with_cancel ? " [yes/no/cancel]" : " [yes/no]"));
    if (answers_.empty()) return with_cancel ? wxCANCEL : wxNO;
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // The first character tells the kinds apart in the "messages" query: "!" here, "i" for Inform,
  // "?" for a question.
  void Message(const std::string& text) override { messages_.push_back("! " + text); }
  void Inform(const std::string& text) override { messages_.push_back("i " + text); }

 private:
  // The first word picks the order and the rest of the line is its argument. The result is 0 when
  // done and negative on failure: -100 for an unknown order, and for set and press -1 without a
  // dialog, -2 without the control, -3 for a kind that cannot be set. Only "ask" differs, with 1
  // or 0.
  int64_t OnProbe(const platform::WindowMessage& m) {
    // The data may end in zero bytes. Left in, they would stick to the last argument, and "yes"
    // would no longer compare equal in the answer order.
    std::string text = m.copy_data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    std::istringstream in(text);
    std::string order;
    in >> order;
    std::string rest;
    std::getline(in, rest);
    // Just one blank is the separator; further ones belong to the argument.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (order == "query") {
      // "query <what> <file>"
      const size_t blank = rest.find(' ');
      const std::string what = rest.substr(0, blank);
      // The first blank splits, so the file name may hold blanks itself: "tree /tmp/a b" asks for
      // "tree" and writes "/tmp/a b".
      const std::string file = blank == std::string::npos ? "" : rest.substr(blank + 1);
      return platform::AtomicWriteFile(file, Query(what)) ? 0 : -1;
    }
    if (order == "ask") {
      // "ask <what> <text>": 1 when the query's answer is the text, else 0;
      // no file is written, so asking often costs the window little.
      const size_t blank = rest.find(' ');
      // Without a text the answer is compared with the empty string, so "ask dialog" gives 1 while
      // no dialog is open.
      return Query(rest.substr(0, blank)) == (blank == std::string::npos ? "" : rest.substr(blank + 1)) ? 1 : 0;
    }
    if (order == "answer") {
      // Any word other than yes or no queues cancel.
      answers_.push_back(rest == "yes" ? wxYES : rest == "no" ? wxNO : wxCANCEL);
      return 0;
    }
    if (order == "select") return SelectTreeText(rest) ? 0 : -1;
    if (order == "add") return Doc().AddProjectFile(rest, 0) ? 0 : -1;
    if (order == "drop") {
      // "drop <x> <y> <path>"
      std::istringstream words(rest);
      int x = 0, y = 0;
      std::string path;
      words >> x >> y;
      // Read as the rest of the line, not as a word, so that a path with blanks stays whole.
      std::getline(words, path);
      if (!path.empty() && path[0] == ' ') path.erase(0, 1);
      DropFiles(x, y, {path});
      return 0;
    }
    if (order == "focus-console") {
      if (wxWindow* w = FindWindow(904)) w->SetFocus();
      return 0;
    }
    if (order == "setsearch") {
      SetSearchBoxText(rest);
      return 0;
    }
    if (order == "dclick-console") {
      const long line = std::stol(rest);
      // Runs from the event loop after this order has returned, so the sender does not wait for
      // what the double click sets off.
      CallAfter([this, line] { ConsoleDoubleClick(line); });
      return 0;
    }
    if (order == "dclick-results") {
      const long line = std::stol(rest);
      CallAfter([this, line] { SearchDoubleClick(line); });
      return 0;
    }
    if (order == "set" || order == "press") {
      wxDialog* d = OpenDialog();
      if (!d) return -1;
      const size_t blank = rest.find(' ');
      const int id = std::stoi(rest.substr(0, blank));
      const std::string value = blank == std::string::npos ? "" : rest.substr(blank + 1);
      wxWindow* w = d->FindWindow(id);
      if (!w) return -2;
      if (order == "press") {
        // The event goes straight to the control's handlers, with no pointer or focus involved,
        // and the order returns when they have run.
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
        return 0;
      }
      if (auto* c = dynamic_cast<wxComboBox*>(w)) {
        c->SetValue(wxString::FromUTF8(value));
      } else if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
        t->SetValue(wxString::FromUTF8(value));
      } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
        // The value is not looked at: setting a radio button means choosing it. SetValue sends no
        // event for radio buttons and check boxes, so one is sent by hand; without it the dialog
        // would not react to the change.
        r->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, id);
        r->GetEventHandler()->ProcessEvent(e);
      } else if (auto* k = dynamic_cast<wxCheckBox*>(w)) {
        k->SetValue(value == "1");
        // The event carries no checked state, so a handler has to read the box itself; the value
        // is set first for that reason.
        wxCommandEvent e(wxEVT_CHECKBOX, id);
        k->GetEventHandler()->ProcessEvent(e);
      } else {
        return -3;
      }
      return 0;
    }
    return -100;
  }

  // Gives the text that "query" writes and "ask" compares. An unknown name gives an empty text,
  // just like a known one with nothing to show. Names with a number are matched by their
  // beginning, so a new name that starts with "field", "menu" or "tool" must be tested before
  // those.
  std::string Query(const std::string& what) {
    if (what == "console") return ConsoleText();
    if (what == "searchbox") return SearchBoxText();
    if (what == "view") return ConsoleViewText();
    if (what == "results") return SearchResultsText();
    // Null when there is no results window; the results queries below then answer with an empty
    // text.
    auto* results = dynamic_cast<ideapp::SearchResults*>(FindWindow(905));
    if (what == "results-end") {
      // The last line of the results window, without reading all of it.
      for (long i = results ? results->Rows() - 1 : -1; i >= 0; --i)
        if (!results->Row(i)->empty()) return *results->Row(i);
      return "";
    }
    if (what == "results-view") {
      // The rows of the results window in view, one a line.
      std::string out;
      if (!results || results->Rows() == 0) return out;
      const long top = std::max(results->GetTopItem(), 0L);
      // With row 40 on top, 20 rows a page and 50 rows in all, rows 40 to 49 are given.
      const long end = std::min(top + results->GetCountPerPage(), results->Rows());
      for (long i = top; i < end; ++i) out += *results->Row(i) + "\n";
      return out;
    }
    if (what.rfind("results-row", 0) == 0) {
      // "results-row<n>": row n's rectangle on the screen, as much of it as
      // the window shows ("x y width height"); empty when it is out of view.
      const long row = std::stol(what.substr(11));
      wxRect r;
      if (!results || row >= results->Rows() || !results->GetItemRect(row, r)) return "";
      // Cuts off what is scrolled out, so that a click in the middle of the answer lands on the
      // row: one at y -5 with height 20 becomes y 0 with height 15.
      r.Intersect(results->GetClientRect());
      if (r.IsEmpty()) return "";
      const wxPoint at = results->ClientToScreen(r.GetTopLeft());
      return std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(r.width) + " " +
             std::to_string(r.height);
    }
    if (what == "running") return ConsoleRunning() ? "1" : "0";
    if (what == "title") return GetTitle().utf8_string();
    if (what == "status") return GetStatusBar() ? GetStatusBar()->GetStatusText(0).utf8_string() : "";
    if (what == "coloured")
      return std::to_string(ColouredLines().first) + " " + std::to_string(ColouredLines().second);
    if (what == "dialog") {
      wxDialog* d = OpenDialog();
      if (!d) return "";
      std::string out = d->GetTitle().utf8_string();
      if (wxWindow* ok = d->FindWindow(wxID_OK)) out += ok->IsEnabled() ? "\nok" : "\nno-ok";
      return out;
    }
    if (what.rfind("field", 0) == 0) {
      // "field<id>": a control of the open dialog: its value (a radio
      // button's 1 or 0) and whether it is enabled.
      wxDialog* d = OpenDialog();
      // A control of another kind than the three below, a check box included, has an empty first
      // line and only its enabled state.
      wxWindow* w = d ? d->FindWindow(std::stoi(what.substr(5))) : nullptr;
      if (!w) return "";
      std::string value;
      if (auto* c = dynamic_cast<wxComboBox*>(w)) value = c->GetValue().utf8_string();
      else if (auto* t = dynamic_cast<wxTextCtrl*>(w)) value = t->GetValue().utf8_string();
      else if (auto* r = dynamic_cast<wxRadioButton*>(w)) value = r->GetValue() ? "1" : "0";
      return value + (w->IsEnabled() ? "\nenabled" : "\ndisabled");
    }
    if (what == "labels") {
      // The labels of the open dialog's controls, one a line.
      wxDialog* d = OpenDialog();
      if (!d) return "";
      std::string out;
      // Each label comes before those of the control's own children. The dialog's title is not
      // among them.
      std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        for (wxWindow* c : w->GetChildren()) {
          const std::string label = c->GetLabel().utf8_string();
          if (!label.empty()) out += label + "\n";
          walk(c);
        }
      };
      walk(d);
      return out;
    }
    if (what == "tree") {
      std::string out;
      for (const std::string& t : TreeTexts()) out += t + "\n";
      return out;
    }
    if (what == "messages") {
      // The record is never emptied, so the answer holds everything since the program started.
      std::string out;
      for (const std::string& t : messages_) out += t + "\n";
      return out;
    }
    if (what.rfind("menu", 0) == 0) {
      // "menu<n>": the item texts of the n-th menu of the menu bar.
      std::string out;
      wxMenuBar* bar = GetMenuBar();
      // Counted from 0; a number past the last menu gives an empty text.
      const size_t n = static_cast<size_t>(std::stoul(what.substr(4)));
      if (!bar || n >= bar->GetMenuCount()) return out;
      for (wxMenuItem* item : bar->GetMenu(n)->GetMenuItems())
        out += (item->IsSeparator() ? std::string("-") : item->GetItemLabel().utf8_string()) + "\n";
      return out;
    }
    if (what.rfind("tool", 0) == 0) {
      // "tool<id>": the middle of that tool bar button, on the screen.
      wxToolBar* bar = GetToolBar();
      // A missing bar counts as a button not found, which keeps the next line from using a null
      // bar.
      const int pos = bar ? bar->GetToolPos(gui::ToolkitId(std::stoi(what.substr(4)))) : wxNOT_FOUND;
      GtkWidget* toolbar = pos == wxNOT_FOUND ? nullptr : FindGtkToolbar(bar->GetHandle());
      if (!toolbar) return "";
      GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), pos);
      if (!item || !gtk_widget_get_window(GTK_WIDGET(item))) return "";
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(item), &a);
      int x = 0, y = 0;
      // The allocation is relative to the window the item is drawn in, so that window's origin is
      // added: origin 100, offset 30 and width 24 give 100 + 30 + 12 = 142.
      gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(item)), &x, &y);
      return std::to_string(x + a.x + a.width / 2) + " " + std::to_string(y + a.y + a.height / 2);
    }
    if (what == "search-button") {
      // The Search button's middle, on the screen.
      wxWindow* button = FindWindow(901);
      if (!button) return "";
      const wxRect r = button->GetScreenRect();
      return std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2);
    }
    if (what == "rect") {
      const wxRect r = GetRect();
      return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
             std::to_string(r.height);
    }
    return "";
  }

  // Declared before the endpoint that is given it: members are destroyed in reverse order, so the
  // endpoint goes first.
  gui::WxEventLoop loop_;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;
  std::deque<int> answers_;
  std::vector<std::string> messages_;
};

class ProbeApp : public ideapp::IdeApp {
 protected:
  ideapp::IdeFrame* MakeFrame(const ideapp::StartOptions& options) override {
    // Kept under its own type, since OnFrameReady gets an IdeFrame, which has no Connect.
    // MakeFrame must have run before that call.
    frame_ = new ProbeFrame(options);
    return frame_;
  }
  void OnFrameReady(ideapp::IdeFrame&) override { frame_->Connect(); }

 private:
  ProbeFrame* frame_ = nullptr;
};

}  // namespace

QENTRA_IMPLEMENT_APP(ProbeApp)
