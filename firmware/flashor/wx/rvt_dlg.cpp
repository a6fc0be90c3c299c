/*
 * Connects the toolkit window to the dialog model. User actions, timer ticks and udev changes go
 * into model_, and the model drives the window back through the DialogView methods. Tree items are
 * known to the model by index, and ids_ maps that index to the toolkit's item. The constructor
 * builds the controls and event sources; OnInitDialog must follow once the window is shown, as it
 * starts the model and may take over from a running updater. Messages from other updaters arrive
 * through endpoint_, which OnClose drops before the window is destroyed.
 */
#include "firmware/flashor/wx/rvt_dlg.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/button.h>
#include <wx/utils.h>

#include "firmware/flashor/flashor_strings.h"
#include "firmware/flashor/wx/tree_images.h"
#include "gui/common_dialogs.h"
#include "gui/screen_placement.h"

namespace flashor {

namespace {

enum ControlId {
  kIdTree = 1001,
  kIdProgress = 1003,
  kIdStatus = 1004,
  kIdInstruction = 1005,
  kIdCancel = 1006,
  kIdInstall = 1007,
};

wxString Ui(const std::string& text) {
  // Texts break their lines with CR LF, LF or (the legend's) a lone CR.
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      // A CR LF pair counts as one break, so "a\r\nb\rc" becomes three lines and not four.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return wxString::FromUTF8(lines);
}

struct LegendRow {
  int image;
  int text;
};

// The last row uses an entry type as its picture number, since entry types and image states share
// one range of numbers in TreeImage.
constexpr LegendRow kLegend[] = {
    {kImageToUpdate, kStrLegendUpdate}, {kImageUpdating, kStrLegendUpdating},
    {kImageUpdated, kStrLegendSuccess}, {kImageFailed, kStrLegendFail},
    {kImageLatest, kStrLegendLatest},   {kEntryDevice, kStrLegendOther},
};

}  // namespace

// The config, tree, devices and update pointers in parts are dereferenced in the initializers, so
// they must be set. The model receives this view while the control pointers are still null; calls
// that reach the controls have to wait until BuildControls has run.
CRvtDlg::CRvtDlg(const DialogParts& parts, platform::Desktop& desktop, gui::WxEventLoop& loop)
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(parts.config->title), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX),
      parts_(parts),
      desktop_(desktop),
      loop_(loop),
      model_(*parts.config, *parts.tree, *parts.devices, *parts.update, *this),
      timer_(this) {
  // A running updater is looked for before this one's own window registers.
  running_ = desktop_.FindWindow(kWindowClass);
  // Registered before the endpoint exists, because OnWindowMessage compares incoming messages with
  // it.
  position_message_ = desktop_.RegisterWindowMessage(kPositionMessage);
  std::string error;
  endpoint_ = desktop_.CreateEndpoint(
      kWindowClass, parts.config->title, loop_,
      [this](const platform::WindowMessage& m) { return OnWindowMessage(m); }, &error);
  // Without an endpoint the dialog still runs, but it cannot receive the position and quit
  // messages of another updater.
  if (!endpoint_) fprintf(stderr, "Flashor: no window endpoint: %s\n", error.c_str());
  BuildControls();
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &CRvtDlg::OnTreeActivated, this, kIdTree);
  // Cancel (and Esc, which presses it) stops the update after the device's
  // current request; the window stays and shows how the update ended. The
  // close box closes it.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.Cancel(); }, kIdCancel);
  SetEscapeId(kIdCancel);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // installer_ stays set until CheckInstaller sees the process end, so further presses do
    // nothing while it runs.
    if (installer_) return;  // one at a time
    installer_ = std::make_unique<platform::Process>();
    platform::ProcessOptions options;
    options.argv = {parts_.installer_path};
    options.in = platform::StreamMode::kNull;
    if (!installer_->Start(options)) {
      installer_.reset();
      Beep();
    }
  }, kIdInstall);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    CheckInstaller();
    model_.OnTimer();
  });
  Bind(wxEVT_CLOSE_WINDOW, &CRvtDlg::OnClose, this);
  // fd() is -1 without a monitor, so there is nothing to watch then.
  if (monitor_.ok()) {
    monitor_watch_ = loop_.WatchReadable(monitor_.fd(), [this] {
      // Draining empties the socket, otherwise it would stay readable and wake the loop again. A
      // burst of changes read together gives the model one notice.
      if (monitor_.Drain() > 0) model_.DeviceChanged();
    });
  }
  timer_.Start(100);
}

CRvtDlg::~CRvtDlg() {
  timer_.Stop();
  // The watch has to go before monitor_ closes its descriptor, which happens when the members are
  // destroyed after this body.
  if (monitor_watch_) loop_.Unwatch(monitor_watch_);
}

void CRvtDlg::BuildControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  instruction_ = new wxTextCtrl(this, kIdInstruction, Ui(parts_.config->instruction),
                                wxDefaultPosition, wxSize(-1, 54),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxBORDER_THEME);
  top->Add(instruction_, 0, wxEXPAND | wxALL, 8);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  tree_ = new wxTreeCtrl(this, kIdTree, wxDefaultPosition, wxSize(380, 300),
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT |
                             wxTR_SINGLE | wxBORDER_THEME);
  tree_->AssignImageList(MakeTreeImages());
  middle->Add(tree_, 1, wxEXPAND | wxRIGHT, 8);
  auto* legend = new wxBoxSizer(wxVERTICAL);
  for (const LegendRow& row : kLegend) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticBitmap(this, wxID_ANY, TreeImage(row.image)), 0, wxALIGN_TOP | wxRIGHT, 6);
    line->Add(new wxStaticText(this, wxID_ANY, Ui(Text(row.text))), 0, wxALIGN_TOP);
    legend->Add(line, 0, wxBOTTOM, 8);
  }
  middle->Add(legend, 0, wxEXPAND);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, Ui(Text(kStrGroupStatus)));
  status_ = new wxStaticText(box->GetStaticBox(), kIdStatus, wxEmptyString);
  progress_ = new wxGauge(box->GetStaticBox(), kIdProgress, 100, wxDefaultPosition, wxSize(-1, 18));
  box->Add(status_, 0, wxEXPAND | wxALL, 4);
  box->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  top->Add(box, 0, wxEXPAND | wxALL, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  if (parts_.installer)
    buttons->Add(new wxButton(this, kIdInstall, Ui(Text(kStrInstallDriver))), 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, kIdCancel, Ui(Text(kStrCancelButton))), 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(top);
  // The tree gives up height on a screen too small for the whole window;
  // everything else keeps the size its content asks.
  const wxSize full = GetSize();
  const int tree_least = tree_->FromDIP(96);
  // Only the tree's spare height is given up: with a window 600 high, a tree of 300 and a least
  // height of 96, the window may shrink to 600 - (300 - 96) = 396.
  const wxSize least(full.x, full.y - (tree_->GetSize().y - tree_least));
  tree_->SetMinSize(wxSize(tree_->GetSize().x, tree_least));
  // Replaces the larger minimum that SetSizerAndFit set from the full content.
  SetMinSize(least);
  const gui::Rect first = gui::FirstFrameRect({0, 0, full.x, full.y}, {least.x, least.y});
  first_size_ = wxSize(first.w, first.h);
}

void CRvtDlg::OnInitDialog() {
  // Given once shown: before, the toolkit sizes the window afresh from the
  // tree's least height when it shows it.
  SetSize(first_size_);
  model_.InitDialog();
  if (parts_.config->replace_running) TakeOverRunningWindow();
}

void CRvtDlg::TakeOverRunningWindow() {
  // The handle was found in the constructor, and that updater may have ended since.
  if (!running_ || !desktop_.IsWindow(running_)) return;
  // The window endpoints take messages only from this user's programs.
  const std::optional<int64_t> where =
      desktop_.SendMessage(running_, position_message_, 0, 0, 2000);
  if (where) {
    // Undoes the packing in OnWindowMessage. The casts to int32_t bring back the sign, so a high
    // half of 0xFFFFF880 gives x = -1920 on a screen left of the main one.
    const auto packed = static_cast<uint64_t>(*where);
    Move(static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFF));
  }
  // Sent even when no position came back; the new window then just stays where it is.
  desktop_.PostMessage(running_, kWmQuit, 0, 0);
}

int64_t CRvtDlg::OnWindowMessage(const platform::WindowMessage& message) {
  if (message.message == kWmQuit) {
    // Closing drops endpoint_, which is still delivering this message, so it waits until the
    // handler has returned.
    CallAfter([this] { Close(); });
    return 0;
  }
  // The check against 0 keeps a message numbered 0 from matching when no number was registered.
  if (message.message == position_message_ && position_message_ != 0) {
    const wxPoint p = GetScreenPosition();
    // Both halves pass through uint32_t so that a negative y does not spread its sign bits over x.
    return static_cast<int64_t>(uint64_t{static_cast<uint32_t>(p.x)} << 32 |
                                static_cast<uint32_t>(p.y));
  }
  return 0;
}

void CRvtDlg::OnClose(wxCloseEvent&) {
  timer_.Stop();
  endpoint_.reset();
  Destroy();
}

void CRvtDlg::OnTreeActivated(wxTreeEvent& event) {
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == event.GetItem()) {
      model_.DoubleClick(static_cast<int>(i));
      return;
    }
  }
}

// Rebuilds the whole tree, after which earlier item ids are void. ids_ grows in step with items,
// so a parent must come before its children; a parent index of -1, or one not yet added, puts the
// item under the hidden root. Scrolling waits until the items are expanded, and a negative
// selected leaves the selection alone.
void CRvtDlg::ShowTree(const std::vector<TreeItem>& items, int first_visible, int selected) {
  tree_->Freeze();
  tree_->DeleteAllItems();
  ids_.clear();
  const wxTreeItemId root = tree_->AddRoot(wxEmptyString);
  for (const TreeItem& item : items) {
    const wxTreeItemId parent =
        item.parent >= 0 && static_cast<size_t>(item.parent) < ids_.size() ? ids_[item.parent] : root;
    ids_.push_back(tree_->AppendItem(parent, wxString::FromUTF8(item.text), item.image, item.image));
  }
  tree_->ExpandAll();
  tree_->Thaw();
  ScrollTo(first_visible);
  if (selected >= 0) Select(selected);
}

// Sets both the normal and the selected picture, or a selected item would keep showing its old
// state.
void CRvtDlg::SetImage(int item, int image) {
  if (item < 0 || static_cast<size_t>(item) >= ids_.size()) return;
  tree_->SetItemImage(ids_[item], image, wxTreeItemIcon_Normal);
  tree_->SetItemImage(ids_[item], image, wxTreeItemIcon_Selected);
}

// Falls back to 0 when no item matches, as in an empty tree; ScrollTo ignores an index outside
// ids_.
int CRvtDlg::FirstVisible() const {
  const wxTreeItemId first = tree_->GetFirstVisibleItem();
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == first) return static_cast<int>(i);
  }
  return 0;
}

void CRvtDlg::ScrollTo(int first_visible) {
  if (first_visible >= 0 && static_cast<size_t>(first_visible) < ids_.size())
    tree_->ScrollTo(ids_[first_visible]);
}

void CRvtDlg::Select(int item) {
  if (item >= 0 && static_cast<size_t>(item) < ids_.size()) tree_->SelectItem(ids_[item]);
}

void CRvtDlg::SetStatusText(const std::string& text) { status_->SetLabel(Ui(text)); }

// The gauge was made with a range of 100, so percent goes in unscaled.
void CRvtDlg::SetProgress(int percent) { progress_->SetValue(percent); }

void CRvtDlg::Beep() { wxBell(); }

void CRvtDlg::ShowMessage(const std::string& text) {
  gui::ShowMessageBox(this, text, parts_.config->title, gui::kMbOk | gui::kMbIconExclamation);
}

void CRvtDlg::Quit() { Close(); }

// Polled from the timer. installer_ is cleared before the message, so a tick that arrives while
// the box is open does not report the same end again. An installer without an exit code counts as
// -1, a failure.
void CRvtDlg::CheckInstaller() {
  if (!installer_ || installer_->Running()) return;
  const int code = installer_->ExitCode().value_or(-1);
  installer_.reset();
  if (code != 0) ShowMessage(Text(kStrInstallFailed) + std::to_string(code));
}

// False means there was no program to name or it did not start. A started process moves into
// helpers_, which keeps its object alive after this returns.
bool CRvtDlg::StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  auto process = std::make_unique<platform::Process>();
  platform::ProcessOptions options;
  options.argv = argv;
  options.in = platform::StreamMode::kNull;
  if (!process->Start(options)) return false;
  helpers_.push_back(std::move(process));  // reaped when it ends
  return true;
}

}  // namespace flashor
