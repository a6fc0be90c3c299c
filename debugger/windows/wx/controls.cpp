#include "debugger/windows/wx/controls.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <algorithm>

#include "debugger/windows/clipboard.h"
#include "gui/gtk_stacking.h"

namespace dbgwin_wx {

namespace {

wxString Shown(const std::string& ansi) {
  const std::string utf8 = dbgwin::AnsiToUtf8(ansi);
  return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::string Ansi(const wxString& shown) { return dbgwin::Utf8ToAnsi(shown.utf8_string()); }

}  // namespace

long AnsiOffsetToPosition(const std::string& ansi, size_t offset) {
  return static_cast<long>(Shown(ansi.substr(0, std::min(offset, ansi.size()))).length());
}

size_t PositionToAnsiOffset(const wxString& shown, long position) {
  if (position <= 0) return 0;
  return Ansi(shown.Left(static_cast<size_t>(position))).size();
}

// --- buttons ---

ButtonAdapter::ButtonAdapter(wxWindow* parent, dbgwin::CButtonBas& model)
    : wxButton(parent, model.Spec().id, wxString::FromUTF8(model.Spec().caption)), m_model(model) {
  // The toolkit's click is the release over the button, by mouse or Space.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OnLButtonUp(true); });
}

CheckAdapter::CheckAdapter(wxWindow* parent, dbgwin::CCheckBas& model)
    : wxCheckBox(parent, model.Spec().id, wxString::FromUTF8(model.Spec().caption)), m_model(model) {
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    // The toolkit toggled the box; it shows the host's state instead.
    RefreshFromModel();
    m_model.OnLButtonUp();
  });
  RefreshFromModel();
}

void CheckAdapter::RefreshFromModel() {
  const dbgwin::CheckDisplay d = m_model.Display();
  Enable(d.enabled);
  SetValue(d.checked);
}

// --- combo boxes ---

ComboAdapter::ComboAdapter(wxWindow* parent, dbgwin::CComboBas& model,
                           dbgwin::ClipboardBridge* clipboard, wxWindowID id)
    : wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                 model.Editable() ? wxTE_PROCESS_ENTER : wxCB_READONLY),
      m_model(model),
      m_clipboard(clipboard) {
  m_model.SetHost(this);
  Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    if (m_bMirroring || !m_model.Editable()) return;
    const std::string typed = Ansi(GetValue());
    m_model.OnEditUpdate(typed);
    // A filtering field may have kept less than was typed.
    if (m_model.m_strText != typed) Changed();
  });
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) {
    SyncSelection();
    if (!m_model.TakesEnter()) return e.Skip();
    // The line may close the window this field sits in (WINDOW CLOSE, a
    // RELOAD): it runs after the toolkit's handler for this key has
    // returned, and not at all when the field went meanwhile.
    // Shift as it was with the Return: it may be let go before the enter
    // event is handled.
    const bool shift = m_enterShift ? *m_enterShift : wxGetKeyState(WXK_SHIFT);
    m_enterShift.reset();
    wxWeakRef<ComboAdapter> self(this);
    wxTheApp->CallAfter([self, shift] {
      if (self) self->m_model.OnEnter(shift);
    });
  });
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    if (m_bMirroring) return;
    m_model.OnPick(GetSelection());
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    m_model.OnFocus();
  });
  Bind(wxEVT_KEY_DOWN, &ComboAdapter::OnKeyDown, this);
  Changed();
}

ComboAdapter::~ComboAdapter() { m_model.SetHost(nullptr); }

void ComboAdapter::Changed() {
  m_bMirroring = true;
  if (m_shownItems != m_model.m_items) {
    m_shownItems = m_model.m_items;
    wxArrayString items;
    for (const std::string& item : m_shownItems) items.Add(Shown(item));
    Set(items);
  }
  if (!m_model.Editable()) {
    if (m_model.m_nSelection != GetSelection()) SetSelection(m_model.m_nSelection);
  } else {
    const wxString text = Shown(m_model.m_strText);
    if (GetValue() != text) ChangeValue(text);
    const long from = AnsiOffsetToPosition(m_model.m_strText, m_model.m_nEditStart);
    const long to = AnsiOffsetToPosition(m_model.m_strText, m_model.m_nEditEnd);
    wxComboBox::SetSelection(from, to);
    if (from == to) SetInsertionPoint(from);
  }
  m_bMirroring = false;
}

void ComboAdapter::FocusParent() {
  if (GetParent() != nullptr) GetParent()->SetFocus();
}

void ComboAdapter::FocusForm() {
  // The toolkit gives the field the focus back (its text selected) as the
  // list closes, after the choice's handler: this follows it.
  wxWeakRef<ComboAdapter> self(this);
  wxTheApp->CallAfter([self] {
    if (!self) return;
    if (self->m_model.Editable()) self->SetInsertionPointEnd();
    // The form window, not the child that had the focus last.
    if (auto* form = dynamic_cast<wxPanel*>(self->GetParent())) {
      form->SetFocusIgnoringChildren();
    } else if (self->GetParent() != nullptr) {
      self->GetParent()->SetFocus();
    }
  });
}

void ComboAdapter::CommandToParent(int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(this);
  if (GetParent() != nullptr) GetParent()->GetEventHandler()->AddPendingEvent(event);
}

void ComboAdapter::SyncSelection() {
  if (!m_model.Editable()) return;
  const wxString shown = GetValue();
  m_model.m_strText = Ansi(shown);
  long from = 0, to = 0;
  wxComboBox::GetSelection(&from, &to);
  if (from == to) from = to = GetInsertionPoint();
  m_model.m_nEditStart = PositionToAnsiOffset(shown, std::min(from, to));
  m_model.m_nEditEnd = PositionToAnsiOffset(shown, std::max(from, to));
}

void ComboAdapter::Paste() {
  SyncSelection();
  if (m_clipboard != nullptr) m_clipboard->Intake();
  m_model.ClipPaste();
}

bool ComboAdapter::ClipboardKey(const wxKeyEvent& event) {
  if (!m_model.Editable()) return false;
  switch (ClipboardKeyOf(event)) {
    case ClipboardOp::kCopy: SyncSelection(); m_model.ClipCopy(); return true;
    case ClipboardOp::kCut: SyncSelection(); m_model.ClipCut(); return true;
    case ClipboardOp::kPaste: Paste(); return true;
    default: return false;
  }
}

void ComboAdapter::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
    m_enterShift = event.ShiftDown();
  // The Edit keys go through the application clipboard item, so what a
  // pane copied keeps its formats and a paste is checked by the model.
  if (!ClipboardKey(event)) event.Skip();
}

ClipboardOp ClipboardKeyOf(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  switch (event.GetModifiers()) {
    case wxMOD_CONTROL:
      if (key == 'C' || key == WXK_INSERT) return ClipboardOp::kCopy;
      if (key == 'X') return ClipboardOp::kCut;
      if (key == 'V') return ClipboardOp::kPaste;
      break;
    case wxMOD_SHIFT:
      if (key == WXK_DELETE) return ClipboardOp::kCut;
      if (key == WXK_INSERT) return ClipboardOp::kPaste;
      break;
    default: break;
  }
  return ClipboardOp::kNone;
}

// --- the USER window's output ---

RichOutput::RichOutput(wxWindow* parent, dbgwin::CRichUsr& model, const wxFont& font, wxWindowID id)
    : wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP),
      m_model(model) {
  SetFont(font);
  // The font is the view's own. Kept as the default style too, it would be
  // put on every piece of text appended as a tag named from the font's
  // description, which is made anew for each append.
  SetDefaultStyle(wxTextAttr());
  // The output's cream background (colour letter 'S').
  SetBackgroundColour(wxColour(255, 251, 240));
  // The text's own pointer shape, given as the window's: when a command's
  // wait cursor goes, the toolkit hands a control with none of its own a
  // state change so that it sets its shape again, and the text view draws
  // all of itself anew for it, once for every command line.
  SetCursor(wxCursor(wxCURSOR_IBEAM));
  m_model.SetHost(this);
  Bind(wxEVT_LEFT_DOWN, &RichOutput::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetModifiers() == wxMOD_CONTROL && e.GetKeyCode() == 'C') SyncSelection();
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    CallAfter([this] { SyncSelection(); });
  });
}

RichOutput::~RichOutput() { m_model.SetHost(nullptr); }

void RichOutput::RemoveLeading(size_t chars) {
  Flush();
  long remove = 0;
  size_t bytes = 0;
  while (bytes < chars && m_lines.size() > 1) {
    bytes += m_lines.front().bytes + 1;
    remove += m_lines.front().chars + 1;
    m_lines.pop_front();
  }
  Remove(0, remove);
}

void RichOutput::Append(const std::string& text) {
  const wxString shown = Shown(text);
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    const size_t end = nl == std::string::npos ? text.size() : nl;
    m_lines.back().bytes += end - start;
    m_lines.back().chars += static_cast<long>(Shown(text.substr(start, end - start)).length());
    if (nl == std::string::npos) break;
    m_lines.emplace_back();
    start = nl + 1;
  }
  // Text arriving in one turn of the loop goes into the control at once:
  // a long command's output costs one layout, not one a line.
  m_pending += shown;
  Schedule();
}

void RichOutput::ScrollToLine(int32_t) {
  m_bFollow = true;
  Schedule();
}

void RichOutput::Schedule() {
  if (m_bFlushPending) return;
  m_bFlushPending = true;
  CallAfter([this] {
    m_bFlushPending = false;
    Flush();
  });
}

void RichOutput::Flush() {
  if (!m_pending.empty()) {
    AppendText(m_pending);
    m_pending.clear();
  }
  if (m_bFollow) {
    m_bFollow = false;
    ShowPosition(GetLastPosition());
    gui::ScrollTextInTheComingFrame(this);
  }
}

void RichOutput::WheelScrollLine(bool up) { gui::ScrollTextBy(this, up ? -1 : 1, true); }

void RichOutput::WheelScrollColumn(bool left) { gui::ScrollTextBy(this, left ? -1 : 1, false); }

void RichOutput::SyncSelection() {
  Flush();
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from == to) {
    m_model.SetSelection(0, 0);
    return;
  }
  const wxString shown = GetValue();
  m_model.SetSelection(PositionToAnsiOffset(shown, from), PositionToAnsiOffset(shown, to));
}

void RichOutput::OnLeftDown(wxMouseEvent& event) {
  SyncSelection();
  if (m_model.HasSelection()) {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    long hit = -1;
    const bool over = HitTest(event.GetPosition(), &hit) == wxTE_HT_ON_TEXT;
    if (over && hit >= from && hit < to) {
      const wxPoint screen = ClientToScreen(event.GetPosition());
      // Not skipped: the text view starts no drag of its own.
      if (m_model.OnLButtonDown(true, screen.x, screen.y)) return;
    }
  }
  event.Skip();
}

}  // namespace dbgwin_wx
